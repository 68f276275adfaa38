/*
 * Walks the marker segments of a JPEG stream to find the picture's size and an embedded thumbnail.
 * read_sections drives the walk and passes whole segments to process_exif, which recurses through
 * directories with exif_dir, or to process_photo; all of them fill the record they are given.
 * Read_Jpeg_Head_Info walks the main picture into g_JpegInfo and then, if a thumbnail was found,
 * walks that into g_ThumbInfo. Some getters rewind and parse again, while the others answer from
 * the two records and need an earlier parse of the same stream.
 */
#include "soc_exif.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "soc_log.h"

SOC_JPEG_INFO g_JpegInfo;
SOC_JPEG_INFO g_ThumbInfo;

namespace {

constexpr int conMaxLevel = 4;
// Directories one EXIF segment may walk: links and sub-directories can point back.
constexpr int conMaxDirectories = 64;
// Bytes per element, indexed by the format code 0 to 12; exif_dir drops larger codes before it
// indexes.
constexpr int conBytesPerFormat[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Kept for comparison with a getter's argument; nothing is read through it.
FILE* g_last_stream;

// One EXIF segment's TIFF data, in its byte order.
struct tiff_view {
  const uint8_t* p;
  int64_t len;
  bool motorola;
  int directories;
  // No bounds check here or in u32: the caller must know the bytes lie inside len. The bytes 01 12
  // read as 0x0112 when motorola is set, else as 0x1201.
  uint16_t u16(int64_t at) const {
    return motorola ? uint16_t(p[at] << 8 | p[at + 1]) : uint16_t(p[at] | p[at + 1] << 8);
  }
  uint32_t u32(int64_t at) const {
    return motorola ? uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3]
                    : uint32_t(p[at + 3]) << 24 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 1]) << 8 | p[at];
  }
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A value converted to an integer by its format (rationals as numerator / denominator).
int64_t value_of(const tiff_view& t, int64_t at, int format, int* num = nullptr, int* den = nullptr) {
  // The position is not checked here. exif_dir has already bounded count times element size and
  // dropped count 0, so at least one whole element is present.
  switch (format) {
    case 1: case 7: return t.p[at];
    case 6: return int8_t(t.p[at]);
    case 3: return t.u16(at);
    case 8: return int16_t(t.u16(at));
    case 4: return t.u32(at);
    case 9: return int32_t(t.u32(at));
    case 5: case 10: {
      int64_t n = format == 5 ? int64_t(t.u32(at)) : int64_t(int32_t(t.u32(at)));
      int64_t d = format == 5 ? int64_t(t.u32(at + 4)) : int64_t(int32_t(t.u32(at + 4)));
      if (num) *num = int(n);
      if (den) *den = int(d);
      // A zero denominator gives 0 instead of a division fault; otherwise the quotient is cut
      // towards zero, so 7/2 gives 3.
      return d == 0 ? 0 : n / d;
    }
    case 11: {
      uint32_t bits = t.u32(at);
      float f;
      memcpy(&f, &bits, 4);
      // Converting a float outside the integer's range is undefined, hence the limits. NaN fails
      // both comparisons and also gives 0.
      return f > -2e9f && f < 2e9f ? int64_t(f) : 0;
    }
    case 12: {
      // u32 orders the bytes within each word, but the order of the two words also depends on the
      // byte order: the high word comes first in Motorola data.
      uint64_t lo = t.u32(t.motorola ? at + 4 : at), hi = t.u32(t.motorola ? at : at + 4);
      uint64_t bits = hi << 32 | lo;
      double d;
      memcpy(&d, &bits, 8);
      return d > -2e9 && d < 2e9 ? int64_t(d) : 0;
    }
    default: return 0;
  }
}

void record_tag(SOC_JPEG_INFO* rec, const tiff_view& t, int tag, int format, int count, int64_t at) {
  int64_t v = value_of(t, at, format);
  auto side = [](int64_t s, int* out) {
    // A side outside 1 to 65535 leaves the value already in the record.
    if (s > 0 && s <= 65535) *out = int(s);
  };
  switch (tag) {
    case 0xA002: side(v, &rec->width); break;
    case 0xA003: side(v, &rec->height); break;
    // For the four text tags just the element count is stored.
    case 0x010F: rec->text_length[0] = count; break;
    case 0x0110: rec->text_length[1] = count; break;
    case 0x9003: rec->text_length[2] = count; break;
    case 0x0132: rec->text_length[3] = count; break;
    case 0x011A: value_of(t, at, format, &rec->x_resolution[0], &rec->x_resolution[1]); break;
    case 0x011B: value_of(t, at, format, &rec->y_resolution[0], &rec->y_resolution[1]); break;
    case 0x0128: rec->resolution_unit = int(v); break;
    case 0x829A: value_of(t, at, format, &rec->exposure_time[0], &rec->exposure_time[1]); break;
    case 0xA40A: rec->sharpness[0] = int(v); rec->sharpness[1] = 0; break;
    // Both tags write the same field, so the one met later in the walk stays.
    case 0x0112: case 0x9209: rec->orientation_or_flash = int(v); break;
    case 0xA402: rec->exposure_mode = uint16_t(v); break;
    case 0x9208: rec->light_source = uint16_t(v); break;
    case 0xA406: rec->scene_capture_type = uint16_t(v); break;
    case 0xA40C: rec->subject_distance_range = uint16_t(v); break;
    default: break;
  }
}

// Walks one directory; false when the whole walk stops.
bool exif_dir(SOC_JPEG_INFO* rec, tiff_view& t, int64_t dir, int level, bool* thumb_seen) {
  // The first directory is level 0, so levels 0 to 4 are read. Going deeper skips that branch and
  // returns true, so the rest of the walk goes on.
  if (level > conMaxLevel) return true;
  // t is passed by reference, so the count covers the whole recursion. The level limit alone would
  // still let directories that point at each other fan out into a huge number of visits.
  if (++t.directories > conMaxDirectories) return false;
  if (dir < 0 || dir + 2 > t.len) return true;
  int64_t count = t.u16(dir);
  // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link. At offset 8 with 3
  // entries, end is 8 + 2 + 36 = 46. Exactly 0 or 2 bytes left over are accepted as a directory
  // without a link.
  int64_t end = dir + 2 + 12 * count, rest = t.len - end;
  if (rest < 0 || rest == 1 || rest == 3) return true;
  int64_t thumb_off = -1, thumb_len = 0;
  for (int64_t i = 0; i < count; ++i) {
    int64_t e = dir + 2 + 12 * i;
    int tag = t.u16(e), format = t.u16(e + 2);
    uint32_t n = t.u32(e + 4);
    // Capping the count at 65536 keeps size at or below 524288. A bad entry is skipped and the
    // directory continues.
    if (format > 12 || n > 65536) continue;
    int64_t size = int64_t(conBytesPerFormat[format]) * n, at = e + 8;
    // A value of up to 4 bytes sits in the entry itself; a larger one is replaced there by its
    // offset from the TIFF start. Two 2-byte values stay inline, while one 8-byte rational does
    // not.
    if (size > 4) {
      at = t.u32(e + 8);
      if (at + size > t.len) continue;
      // Tracks the end of the farthest value stored outside its entry; process_exif compares the
      // thumbnail's start with it.
      rec->largest_offset = int(std::max<int64_t>(rec->largest_offset, at + size));
    }
    if (n == 0 || format == 0) continue;
    if (tag == 0x8769 || tag == 0xA005) {
      int64_t sub = t.u32(at);
      // A sub-directory offset beyond the data ends the whole walk, unlike an out-of-range value,
      // which costs just its entry.
      if (sub >= t.len) return false;
      if (!exif_dir(rec, t, sub, level + 1, thumb_seen)) return false;
    } else if (tag == 0x0201) {
      thumb_off = value_of(t, at, format);
    } else if (tag == 0x0202) {
      thumb_len = value_of(t, at, format);
    } else {
      record_tag(rec, t, tag, format, int(n), at);
    }
  }
  if (end + 4 <= t.len) {
    int64_t link = t.u32(end);
    if (link != 0) {
      if (link >= t.len) return false;
      if (!exif_dir(rec, t, link, level + 1, thumb_seen)) return false;
      rec->largest_offset = int(std::max<int64_t>(rec->largest_offset, link));
    }
  }
  // Offset and length are separate entries in either order, so they are combined after the loop.
  // This also runs after the linked directories, so a thumbnail given here replaces one found
  // through the link.
  if (thumb_off >= 0) {
    rec->thumb_flag = 0;
    if (thumb_off > t.len) return false;
    rec->thumb_offset = int(thumb_off);
    // The length is cut to the data present: with 1000 bytes, offset 900 and length 500, it
    // becomes 100.
    rec->thumb_length = int(std::clamp<int64_t>(thumb_len, 0, t.len - thumb_off));
    *thumb_seen = rec->thumb_length > 0;
  }
  return true;
}

// An APP1 payload that begins "Exif": false when malformed; *thumb when it gave a thumbnail.
bool process_exif(SOC_JPEG_INFO* rec, const uint8_t* p, int64_t n, bool* thumb) {
  // 6 bytes of prefix and 8 of TIFF header make 14, which covers the fixed reads at offsets 0, 2
  // and 4 below.
  if (n < 14 || memcmp(p, "Exif\0\0", 6) != 0) return false;
  // EXIF offsets count from the TIFF header, 6 bytes into the payload; read_sections adds this
  // when it forms the file offset.
  rec->header_adjust = 6;
  tiff_view t{p + 6, n - 6, false, 0};
  if (memcmp(t.p, "II", 2) == 0) t.motorola = false;
  else if (memcmp(t.p, "MM", 2) == 0) t.motorola = true;
  else return false;
  if (t.u16(2) != 42) return false;
  int64_t first = t.u32(4);
  // A first directory outside the data is not an error: the segment simply contributes nothing and
  // the marker walk continues.
  if (first + 2 > t.len) return true;
  bool seen = false;
  // The result is ignored, so fields recorded before the walk stopped are kept.
  exif_dir(rec, t, first, 0, &seen);
  *thumb = seen && rec->thumb_offset >= rec->largest_offset;
  // The thumbnail counts only when it starts at or after every recorded offset: if the largest is
  // 300, a start of 300 passes and 299 does not.
  if (*thumb) rec->thumb_flag = 1;
  return true;
}

// An APP13 payload that begins "Photoshop": the first thumbnail resource block, every step
// bounded by the segment.
bool process_photo(SOC_JPEG_INFO* rec, const uint8_t* p, int64_t n, bool* thumb) {
  if (n < 15 || memcmp(p, "Photoshop 3.0\0", 14) != 0) return false;
  int64_t q = 14;
  for (;;) {
    if (q + 7 > n || memcmp(p + q, "8BIM", 4) != 0) return false;
    int id = p[q + 4] << 8 | p[q + 5];
    // The name is a length byte plus its text, padded to an even total. An empty name takes 1 + 1
    // bytes, so size_at is q + 8; a 3-letter name takes 4, so it is q + 10.
    int64_t name = 1 + p[q + 6];
    int64_t size_at = q + 6 + name + (name & 1);
    if (size_at + 4 > n) return false;
    int64_t size = be32(p + size_at), data = size_at + 4;
    if (id == 1036 || id == 1033) {
      // The image follows a 28-byte header whose length field is at byte 20; that length is
      // limited to what is left of the segment.
      if (data + 28 > n) return false;
      rec->header_adjust = 0;
      rec->thumb_offset = int(data + 28);
      rec->thumb_length = int(std::min<int64_t>(be32(p + data + 20), n - (data + 28)));
      rec->thumb_flag = 1;
      *thumb = true;
      return true;
    }
    if (data + size > n) return false;
    // Block data is padded to an even size, so a size of 5 advances by 6. If that passes the end,
    // the check at the top of the loop stops it.
    q = data + size + (size & 1);
  }
}

int read_byte(FILE* f, int64_t* pos) {
  int c = fgetc(f);
  if (c != EOF) ++*pos;
  return c;
}

// The marker walk into rec: 1 when it reached the scan or the end of the picture.
int read_sections(FILE* f, SOC_JPEG_INFO* rec) {
  int64_t pos = 0;
  if (read_byte(f, &pos) != 0xFF || read_byte(f, &pos) != 0xD8) return 0;
  std::vector<uint8_t> section;
  for (;;) {
    int marker = -1;
    // Looks at up to 7 bytes and takes the first that is not 0xFF, so FF FF E1 gives marker E1,
    // and seven 0xFF bytes fail the walk.
    for (int i = 0; i < 7; ++i) {
      int c = read_byte(f, &pos);
      if (c == EOF) return 0;
      if (c < 0xFF) {
        marker = c;
        break;
      }
    }
    if (marker < 0) return 0;
    if (marker == 0xD9 || marker == 0xDA) return 1;
    int hi = read_byte(f, &pos), lo = read_byte(f, &pos);
    if (hi == EOF || lo == EOF) return 0;
    // The stored length includes its own two bytes: 00 10 means 16, which leaves a payload of 14.
    int64_t length = hi << 8 | lo, n = length - 2;
    if (length < 2) return 0;
    int64_t payload_at = pos;
    if (marker == 0xE1 || marker == 0xC0 || marker == 0xED) {
      // Exactly the segment: a read past it is a read outside the buffer.
      section.assign(size_t(length), 0);
      section[0] = uint8_t(hi);
      section[1] = uint8_t(lo);
      if (n > 0 && fread(section.data() + 2, 1, size_t(n), f) != size_t(n)) return 0;
      const uint8_t* p = section.data() + 2;
      bool thumb = false, parsed = false;
      if (marker == 0xC0) {
        // The payload holds the precision, then height, then width: 08 01 E0 02 80 gives height
        // 480 and width 640. If either side is zero, both values from EXIF stay.
        if (n >= 5 && (p[0] == 8 || p[0] == 12)) {
          int h = p[1] << 8 | p[2], w = p[3] << 8 | p[4];
          if (h && w) rec->height = h, rec->width = w;
        }
      } else if (marker == 0xE1 && n >= 4 && memcmp(p, "Exif", 4) == 0) {
        if (!process_exif(rec, p, n, &thumb)) return 0;
        parsed = true;
      } else if (marker == 0xED && n >= 9 && memcmp(p, "Photoshop", 9) == 0) {
        if (!process_photo(rec, p, n, &thumb)) return 0;
        parsed = true;
      }
      // Turns the segment's offset into one from the walk's start. With the payload at 6, an
      // adjustment of 6 and an EXIF offset of 500, the thumbnail lies at 512.
      if (parsed && thumb) rec->thumb_offset = int(rec->thumb_offset + payload_at + rec->header_adjust);
    } else if (n > 0 && fseek(f, long(n), SEEK_CUR) != 0) {
      return 0;
    }
    // fread and fseek bypass read_byte, so their bytes are counted here; otherwise later payload
    // positions would be too small.
    pos += n;
  }
}

void seek_start(FILE* f) { fseek(f, 0, SEEK_SET); }

}  // namespace

void Clear_JPEG_Info() { g_JpegInfo = SOC_JPEG_INFO{}; }
void Clear_Thumbnail_Info() { g_ThumbInfo = SOC_JPEG_INFO{}; }

// The walk starts at the stream's current position, but the thumbnail is sought from the start of
// the file, so the stream must be at 0 on entry.
int Read_Jpeg_Head_Info(FILE* stream) {
  Clear_JPEG_Info();
  Clear_Thumbnail_Info();
  g_last_stream = stream;
  if (!stream) return 0;
  g_JpegInfo.valid = read_sections(stream, &g_JpegInfo);
  if (!g_JpegInfo.valid) {
    Clear_JPEG_Info();
    return 0;
  }
  if (!g_JpegInfo.thumb_flag) return 1;
  // A thumbnail that cannot be walked makes the result 0 but leaves the main record valid, so 0
  // does not always mean that the main size is missing.
  if (fseek(stream, g_JpegInfo.thumb_offset, SEEK_SET) != 0 || !(g_ThumbInfo.valid = read_sections(stream, &g_ThumbInfo))) {
    Clear_Thumbnail_Info();
    return 0;
  }
  return 1;
}

int Get_Exif_MainImgSize(FILE* stream, int* width, int* height) {
  *width = *height = 0;
  if (!stream) return 0;
  seek_start(stream);
  Read_Jpeg_Head_Info(stream);
  seek_start(stream);
  // Tests the record and not the parse's result, because a failed thumbnail walk also returns 0.
  if (!g_JpegInfo.valid) return 0;
  *width = g_JpegInfo.width;
  *height = g_JpegInfo.height;
  return 1;
}

int Get_Thumbnail(FILE* stream) {
  if (!stream) return 0;
  seek_start(stream);
  Read_Jpeg_Head_Info(stream);
  seek_start(stream);
  return g_JpegInfo.valid && g_JpegInfo.thumb_flag ? g_JpegInfo.thumb_offset : 0;
}

int Get_Exif_ThumbImgSize(FILE* stream, int* width, int* height) {
  soc_log_info("Get_Exif_ThumbImgSize\n");
  *width = *height = 0;
  if (!stream) return 0;
  seek_start(stream);
  Read_Jpeg_Head_Info(stream);
  seek_start(stream);
  if (!g_JpegInfo.valid || !g_JpegInfo.thumb_flag || !g_ThumbInfo.valid) return 0;
  *width = g_ThumbInfo.width;
  *height = g_ThumbInfo.height;
  return 1;
}

int Get_Jpeg_Flag(FILE* stream) { return stream == g_last_stream ? g_JpegInfo.valid : 0; }

int Get_Jpeg_Image_Size(FILE* stream, int* width, int* height) {
  // For another stream the outputs are left untouched; for the same stream after a failed walk
  // they become 0, from the cleared record.
  if (stream != g_last_stream) return 0;
  *width = g_JpegInfo.width;
  *height = g_JpegInfo.height;
  return g_JpegInfo.valid ? 1 : 0;
}

// Needs no test of valid, since a failed main walk clears the flag with the record. It can be 1
// although the thumbnail's own walk failed.
int Get_Thumbnail_Flag(FILE* stream) { return stream == g_last_stream ? g_JpegInfo.thumb_flag : 0; }
int Get_Thumbnail_Offset(FILE* stream) {
  return stream == g_last_stream && g_JpegInfo.valid ? g_JpegInfo.thumb_offset : 0;
}
int Get_Thumbnail_Data_Size(FILE* stream) {
  return stream == g_last_stream && g_JpegInfo.valid ? g_JpegInfo.thumb_length : 0;
}

int Get_Thumbnail_Image_Size(FILE* stream, int* width, int* height) {
  if (stream != g_last_stream) return 0;
  *width = g_ThumbInfo.width;
  *height = g_ThumbInfo.height;
  return g_ThumbInfo.valid ? 1 : 0;
}
