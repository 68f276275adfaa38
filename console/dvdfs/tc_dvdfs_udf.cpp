// Finding a file on the disc: volume, partition, file set, then the path's directories.
// Every length from the disc is checked against the bytes read.
#include <strings.h>

#include <cstring>
#include <memory>

#include "sys/soc_mem.h"
#include "tc_dvdfs.h"
#include "tc_dvdfs_cache.h"
#include "tc_dvdfs_layout.h"

namespace {

constexpr uint32_t conDirMax = 4u << 20;  // a directory read whole
constexpr size_t conNameMax = 256;

struct block_buf {
  uint8_t bytes[2 * conDvdBlock];
};

struct heap_free {
  void operator()(void* p) const { SOC_free(p); }
};
using heap_bytes = std::unique_ptr<uint8_t, heap_free>;

bool read_block(tc_dvdfs_reader* r, uint32_t block, uint8_t* out) {
  return tc_dvdfs_eccblock_read(r, block, 1, out) == conDvdBlock;
}

struct volume_info {
  tc_dvdfs_partition partition;
  char volume_id[32];
  uint8_t volume_set[128];
  bool has_ids;
};

// One descriptor sequence: the partition 0 descriptor, a 2048-byte logical volume and the
// primary volume's identifiers.
void search_sequence(tc_dvdfs_reader* r, uint32_t location, uint32_t length, volume_info* v, bool* lvd_ok) {
  uint8_t b[conDvdBlock];
  uint32_t blocks = length / conDvdBlock;
  for (uint32_t i = 0; i < blocks; ++i) {
    if (!read_block(r, location + i, b)) return;
    if (udf_tag_is(b, UDF_TAG_TERMINATING)) return;
    if (udf_tag_is(b, UDF_TAG_PARTITION) && !v->partition.valid && udf_le16(b + conUdfPdNumber) == 0) {
      v->partition.valid = 1;
      v->partition.number = 0;
      v->partition.access = udf_le32(b + conUdfPdAccess);
      v->partition.start = udf_le32(b + conUdfPdStart);
      v->partition.length = udf_le32(b + conUdfPdLength);
    } else if (udf_tag_is(b, UDF_TAG_LOGICAL_VOLUME) && !*lvd_ok &&
               udf_le32(b + conUdfLvdBlockSize) == conDvdBlock) {
      *lvd_ok = true;
      memcpy(v->partition.volume, b + conUdfLvdIdentifier, sizeof v->partition.volume);
    } else if (udf_tag_is(b, UDF_TAG_PRIMARY_VOLUME) && !v->has_ids) {
      v->has_ids = true;
      memcpy(v->volume_id, b + conUdfPvdVolumeId, sizeof v->volume_id);
      memcpy(v->volume_set, b + conUdfPvdVolumeSet, sizeof v->volume_set);
    }
  }
}

bool sequences(tc_dvdfs_reader* r, uint32_t seq[4]) {
  if (const tc_dvdfs_cache* c = tc_dvdfs_cache_get(r); c && c->has_sequences) {
    seq[0] = c->main_location, seq[1] = c->main_length, seq[2] = c->reserve_location, seq[3] = c->reserve_length;
    return true;
  }
  uint8_t b[conDvdBlock];
  if (!read_block(r, conUdfAnchorBlock, b) || !udf_tag_is(b, UDF_TAG_ANCHOR)) return false;
  seq[1] = udf_le32(b + conUdfAnchorMain);
  seq[0] = udf_le32(b + conUdfAnchorMain + 4);
  seq[3] = udf_le32(b + conUdfAnchorReserve);
  seq[2] = udf_le32(b + conUdfAnchorReserve + 4);
  if (tc_dvdfs_cache* c = tc_dvdfs_cache_put(r)) {
    c->has_sequences = 1;
    c->main_location = seq[0], c->main_length = seq[1], c->reserve_location = seq[2], c->reserve_length = seq[3];
  }
  return true;
}

bool volume(tc_dvdfs_reader* r, volume_info* v) {
  if (const tc_dvdfs_cache* c = tc_dvdfs_cache_get(r); c && c->has_partition) {
    v->partition = c->partition;
    v->has_ids = c->has_ids;
    memcpy(v->volume_id, c->volume_id, sizeof v->volume_id);
    memcpy(v->volume_set, c->volume_set, sizeof v->volume_set);
    return true;
  }
  *v = volume_info{};
  uint32_t seq[4];
  if (!sequences(r, seq)) return false;
  bool lvd_ok = false;
  search_sequence(r, seq[0], seq[1], v, &lvd_ok);
  if (!v->partition.valid || !lvd_ok) {
    lvd_ok = false;
    v->partition = tc_dvdfs_partition{};
    search_sequence(r, seq[2], seq[3], v, &lvd_ok);
  }
  if (!v->partition.valid || !lvd_ok) return false;
  if (tc_dvdfs_cache* c = tc_dvdfs_cache_put(r)) {
    c->has_partition = 1;
    c->partition = v->partition;
    c->has_ids = v->has_ids;
    memcpy(c->volume_id, v->volume_id, sizeof c->volume_id);
    memcpy(c->volume_set, v->volume_set, sizeof c->volume_set);
  }
  return true;
}

tc_dvdfs_extent long_ad(const uint8_t* p) {
  return tc_dvdfs_extent{udf_le32(p + 4), udf_le32(p) & conUdfExtentLengthMask, udf_le16(p + 8)};
}

bool root_icb(tc_dvdfs_reader* r, const tc_dvdfs_partition& part, tc_dvdfs_extent* root) {
  if (const tc_dvdfs_cache* c = tc_dvdfs_cache_get(r); c && c->has_root) {
    *root = c->root;
    return true;
  }
  uint8_t b[conDvdBlock];
  for (uint32_t i = 0; i < part.length; ++i) {
    if (!read_block(r, part.start + i, b)) return false;
    if (!udf_tag_is(b, UDF_TAG_FILE_SET)) continue;
    *root = long_ad(b + conUdfFsdRoot);
    if (root->partition != 0) return false;
    if (tc_dvdfs_cache* c = tc_dvdfs_cache_put(r)) {
      c->has_root = 1;
      c->root = *root;
    }
    return true;
  }
  return false;
}

// A file entry's type and first allocation descriptor; false for a damaged entry.
bool parse_entry(const uint8_t* b, const tc_dvdfs_extent& icb, tc_dvdfs_map_entry* out) {
  uint64_t ea = udf_le32(b + conUdfFeEaLength);
  uint64_t ad = udf_le32(b + conUdfFeAdLength);
  if (conUdfFeFixed + ea + ad > conDvdBlock) return false;
  const uint8_t* p = b + conUdfFeFixed + ea;
  out->file_type = b[conUdfFeFileType];
  switch (udf_le16(b + conUdfFeIcbFlags) & 7) {
    case 0:
      if (ad < conUdfShortAd) return false;
      out->length = udf_le32(p) & conUdfExtentLengthMask;
      out->location = udf_le32(p + 4);
      out->partition = icb.partition;
      return true;
    case 1:
      if (ad < conUdfLongAd) return false;
      out->length = udf_le32(p) & conUdfExtentLengthMask;
      out->location = udf_le32(p + 4);
      out->partition = udf_le16(p + 8);
      return true;
    case 2:
      if (ad < conUdfExtAd) return false;
      out->length = udf_le32(p) & conUdfExtentLengthMask;
      out->location = udf_le32(p + 12);
      out->partition = udf_le16(p + 16);
      return true;
    default: return false;  // data inside the entry: not a file of a DVD
  }
}

// An ICB to its file entry, reading no further than the ICB's extent.
bool map_icb(tc_dvdfs_reader* r, const tc_dvdfs_partition& part, const tc_dvdfs_extent& icb,
             tc_dvdfs_map_entry* out) {
  if (const tc_dvdfs_map_entry* hit = tc_dvdfs_cache_map(r, icb.location)) {
    *out = *hit;
    return true;
  }
  if (icb.partition != 0) return false;
  uint32_t blocks = icb.length ? (icb.length + conDvdBlock - 1) / conDvdBlock : 1;
  uint8_t b[conDvdBlock];
  for (uint32_t i = 0; i < blocks; ++i) {
    if (!read_block(r, part.start + icb.location + i, b)) return false;
    if (udf_tag_is(b, UDF_TAG_EXTENDED_FILE_ENTRY)) return false;
    if (!udf_tag_is(b, UDF_TAG_FILE_ENTRY)) continue;
    out->block = icb.location;
    if (!parse_entry(b, icb, out)) return false;
    tc_dvdfs_cache_store_map(r, *out);
    return true;
  }
  return false;
}

struct fid {
  uint8_t characteristics;
  tc_dvdfs_extent icb;
  char name[conNameMax];
};

// A compressed-Unicode name: 8-bit copied, 16-bit by its low bytes, anything else empty.
void decode_name(const uint8_t* p, size_t len, char* out, size_t out_size) {
  size_t n = 0;
  if (len > 0 && p[0] == 8) {
    for (size_t i = 1; i < len && n + 1 < out_size; ++i) out[n++] = (char)p[i];
  } else if (len > 0 && p[0] == 16) {
    for (size_t i = 2; i < len && n + 1 < out_size; i += 2) out[n++] = (char)p[i];
  }
  out[n] = '\0';
}

// One file identifier at p with avail bytes: its padded length, or 0 when damaged.
size_t parse_fid(const uint8_t* p, size_t avail, fid* out) {
  if (avail < conUdfFidFixed || !udf_tag_is(p, UDF_TAG_FILE_IDENTIFIER)) return 0;
  size_t name_len = p[conUdfFidNameLength];
  size_t impl_len = udf_le16(p + conUdfFidImplLength);
  size_t used = conUdfFidFixed + impl_len + name_len;
  if (used > avail) return 0;
  out->characteristics = p[conUdfFidCharacteristics];
  out->icb = long_ad(p + conUdfFidIcb);
  decode_name(p + conUdfFidFixed + impl_len, name_len, out->name, sizeof out->name);
  return (used + 3) & ~(size_t)3;
}

bool fid_matches(const fid& f, const char* name) {
  return !(f.characteristics & (conUdfFidDeleted | conUdfFidParent)) && strcasecmp(f.name, name) == 0;
}

// A directory read whole (cached, mapping every entry on the way).
bool scan_whole(tc_dvdfs_reader* r, const tc_dvdfs_partition& part, const tc_dvdfs_map_entry& dir, const char* name,
                tc_dvdfs_extent* found) {
  uint32_t block = part.start + dir.location;
  uint32_t len = 0;
  const uint8_t* data = tc_dvdfs_cache_dir(r, block, &len);
  if (!data) {
    if (dir.length > conDirMax) return false;
    uint32_t blocks = (dir.length + conDvdBlock - 1) / conDvdBlock;
    heap_bytes raw(static_cast<uint8_t*>(SOC_malloc((size_t)blocks * conDvdBlock + 1)));
    if (!raw || tc_dvdfs_eccblock_read(r, block, blocks, raw.get()) != (int64_t)blocks * conDvdBlock) return false;
    len = dir.length;
    data = tc_dvdfs_cache_store_dir(r, block, raw.get(), len);
    if (!data) return false;
  }
  bool hit = false;
  for (size_t at = 0; at < len;) {
    fid f;
    size_t n = parse_fid(data + at, len - at, &f);
    if (n == 0) return false;
    at += n;
    if (f.characteristics & conUdfFidParent) continue;
    tc_dvdfs_map_entry mapped;
    map_icb(r, part, f.icb, &mapped);
    if (!hit && fid_matches(f, name)) {
      *found = f.icb;
      hit = true;
    }
  }
  return hit;
}

// A directory read two blocks at a time, the window sliding over block borders.
bool scan_window(tc_dvdfs_reader* r, const tc_dvdfs_partition& part, const tc_dvdfs_map_entry& dir,
                 const char* name, tc_dvdfs_extent* found) {
  uint32_t blocks = (dir.length + conDvdBlock - 1) / conDvdBlock;
  block_buf w;
  uint32_t first = 0;
  int64_t have = -1;
  size_t off = 0;
  while ((uint64_t)first * conDvdBlock + off < dir.length) {
    if (off >= conDvdBlock) {
      off -= conDvdBlock;
      ++first;
      have = -1;
    }
    if (have < 0) {
      uint32_t count = blocks - first < 2 ? blocks - first : 2;
      have = tc_dvdfs_eccblock_read(r, part.start + dir.location + first, count, w.bytes);
      if (have != (int64_t)count * conDvdBlock) return false;
    }
    uint64_t left = dir.length - ((uint64_t)first * conDvdBlock + off);
    size_t avail = (size_t)have - off;
    if (left < avail) avail = (size_t)left;
    fid f;
    size_t n = parse_fid(w.bytes + off, avail, &f);
    if (n == 0) return false;
    if (fid_matches(f, name)) {
      *found = f.icb;
      return true;
    }
    off += n;
  }
  return false;
}

// The path's file entry: 0, or -1 when not found.
int findfile(tc_dvdfs_reader* r, const char* path, tc_dvdfs_partition* part, tc_dvdfs_map_entry* file) {
  volume_info v;
  tc_dvdfs_extent root;
  if (!path || !volume(r, &v) || !root_icb(r, v.partition, &root)) return -1;
  *part = v.partition;
  if (!map_icb(r, *part, root, file) || file->file_type != conUdfFileDirectory) return -1;
  bool whole = false;
  for (const char* p = path; *p;) {
    while (*p == '/') ++p;
    if (!*p) break;
    size_t n = strcspn(p, "/");
    if (n >= conNameMax) return -1;
    char component[conNameMax];
    memcpy(component, p, n);
    component[n] = '\0';
    p += n;
    if (file->file_type != conUdfFileDirectory) return -1;
    tc_dvdfs_extent icb;
    bool hit = whole ? scan_whole(r, *part, *file, component, &icb) : scan_window(r, *part, *file, component, &icb);
    if (!hit || !map_icb(r, *part, icb, file)) return -1;
    if (strcmp(component, "VIDEO_TS") == 0 && r->cache_level > 0) whole = true;
  }
  return file->partition == 0 && file->location != 0 ? 0 : -1;
}

// A volume's identifiers, found as the partition is.
bool identifiers(tc_dvdfs_reader* r, volume_info* v) { return r && volume(r, v) && v->has_ids; }

}  // namespace

int tc_dvdfs_file_stat(tc_dvdfs_reader* reader, const char* path, uint32_t result[2]) {
  if (!reader || !result) return -1;
  tc_dvdfs_partition part;
  tc_dvdfs_map_entry file;
  if (findfile(reader, path, &part, &file) != 0) return -1;
  result[0] = part.start + file.location;
  result[1] = file.length;
  return 0;
}

int tc_dvdfs_udf_get_volumeIdentifier(tc_dvdfs_reader* reader, char* buffer, size_t size) {
  volume_info v;
  if (!buffer || size == 0 || !identifiers(reader, &v)) return 0;
  // A dstring: the compression first, the used length last.
  size_t used = (uint8_t)v.volume_id[sizeof v.volume_id - 1];
  if (used > sizeof v.volume_id - 1) used = sizeof v.volume_id - 1;
  char name[conNameMax];
  decode_name(reinterpret_cast<const uint8_t*>(v.volume_id), used, name, sizeof name);
  size_t n = strnlen(name, 31);
  if (n > size - 1) n = size - 1;
  memcpy(buffer, name, n);
  buffer[n] = '\0';
  return (int)n;
}

int tc_dvdfs_udf_get_volumesetIdentifier(tc_dvdfs_reader* reader, uint8_t* buffer, size_t size) {
  volume_info v;
  if (!buffer || !identifiers(reader, &v)) return 0;
  memcpy(buffer, v.volume_set, size < sizeof v.volume_set ? size : sizeof v.volume_set);
  return (int)sizeof v.volume_set;
}
