// ID3v2.3 and ID3v1 tags of MP3 and MP2 files.
#include <algorithm>
#include <cstring>

#include "consel_debug.h"
#include "consel_file.h"
#include "consel_id3_util.h"

namespace {

// Reads a tag at the start of the file by walking its frames, or a fixed 128-byte tag at its end,
// and copies the texts the mask asks for. The mask also decides the order: a request for a picture
// begins with the front tag, the only one of the two that can hold it, and other requests begin
// with the one at the end. The second tag is a fallback, and fields filled by a failed first
// attempt are not cleared before it runs.
constexpr long conV2TagLimit = 0xFFFFFF;
constexpr int conV2TextRead = 3 + conId3TextBytes;  // encoding, byte-order mark, the field's text
constexpr int conV2PictureRead = 1024;
constexpr int conV2Picture = 7;

// _v23_tag_frame: frame id and the field it fills (index 7, APIC, the picture).
struct V23Frame {
  char id[5];
  int field;
};
// APIC must stay at index 7, which the frame walk tests by number; its field of -1 must not be
// used as a shift count.
constexpr V23Frame conV23Frames[] = {
    {"TIT2", CONSEL_ID3_TITLE}, {"TPE1", CONSEL_ID3_ARTIST}, {"TALB", CONSEL_ID3_ALBUM}, {"TRCK", CONSEL_ID3_TRACK},
    {"TYER", CONSEL_ID3_YEAR},  {"TCON", CONSEL_ID3_GENRE},  {"COMM", CONSEL_ID3_COMMENT}, {"APIC", -1},
};
static_assert(sizeof conV23Frames / sizeof conV23Frames[0] == 8);

struct PictureType {
  const char* mime;
  const char* signature;
  int kind;
};
constexpr PictureType conPictureTypes[] = {
    {"image/jpeg", "\xFF\xD8", CONSEL_ID3_PIC_JPEG},
    {"image/jpg", "\xFF\xD8", CONSEL_ID3_PIC_JPEG},
    {"image/bmp", "BM", CONSEL_ID3_PIC_BMP},
    {"image/png", "\x89PNG", CONSEL_ID3_PIC_PNG},
};

int frame_index(const unsigned char* id) {
  for (int i = 0; i < 8; ++i)
    if (memcmp(id, conV23Frames[i].id, 4) == 0) return i;
  return -1;
}

int v2_refused() {
  xobj_debug_linux_trylog("consel_id3_LoadV2_:invalide file format mp3\n");
  return 2;
}

// The first min(size, cap) bytes of a frame's data into buf: their count, or -1.
int read_frame(HANDLE file, unsigned char* buf, uint32_t size, int cap) {
  // The cap limits the copy, not the frame: the caller moves on by the full size.
  int n = (int)std::min<uint32_t>(size, (uint32_t)cap);
  if (consel_id3_read(file, buf, n)) return n;
  xobj_debug_linux_trylog("consel_id3_LoadV2_:read file error\n");
  return -1;
}

// A text frame of size bytes at the file position: only the bytes the field can hold are read.
int v2_text(HANDLE file, ConselId3Info* info, int field, uint32_t size) {
  unsigned char buf[conV2TextRead];
  int n = read_frame(file, buf, size, conV2TextRead);
  if (n < 0) return 2;
  int e = buf[0];
  bool utf16 = e == 1 || e == 2;
  // Keeps the subtraction below from going under zero; an 8-bit text needs only its encoding byte,
  // as empty frames were skipped before.
  if (utf16 && size < 3) return 0;
  int start = utf16 ? 3 : 1;
  // A UTF-16 frame of 21 bytes gives 18 text bytes. An 8-bit frame of 200 bytes is read up to 129
  // and cut to 126.
  int len = std::min((int)std::min<uint32_t>(size - (uint32_t)start, conId3TextBytes), n - start);
  // The record holds UTF-16LE, so the two bytes of each unit are exchanged; an odd last byte is
  // left alone.
  if (e == 2)
    for (int i = start; i + 1 < start + len; i += 2) std::swap(buf[i], buf[i + 1]);
  consel_id3_set_text(info, field, buf + start, len, utf16 ? 1 : 0);
  return 0;
}

// The APIC frame at data_pos: the picture's kind and the position of its signature when both
// lie within the first bytes of the frame.
int v2_picture(HANDLE file, ConselId3Info* info, long data_pos, uint32_t size) {
  unsigned char buf[conV2PictureRead];
  int n = read_frame(file, buf, size, conV2PictureRead);
  if (n < 0) return 2;
  if (n < 1) return 0;
  for (const PictureType& t : conPictureTypes) {
    // The MIME type follows the one encoding byte of the frame.
    if (!consel_id3_starts(buf + 1, (size_t)n - 1, t.mime, strlen(t.mime))) continue;
    const unsigned char* sig = consel_id3_find(buf, (size_t)n, t.signature, strlen(t.signature));
    if (sig) {
      info->pic_kind = t.kind;
      // With the frame's data at 20 and an encoding byte, "image/jpeg" with its zero, a type byte
      // and an empty description in front, the signature is at 1 + 11 + 1 + 1 = 14, so the offset
      // is 34.
      info->pic_offset = (int32_t)(data_pos + (sig - buf));
    }
    break;
  }
  return 0;
}

int load_v2(HANDLE file, ConselId3Info* info, int mask) {
  unsigned char h[10];
  if (!consel_id3_read_at(file, 0, h, 10) || memcmp(h, "ID3", 3) != 0 || h[3] != 3 || h[4] != 0) return v2_refused();
  // Seven bits of each byte count: 00 00 02 01 is 2 * 128 + 1 = 257. The ten header bytes are not
  // included.
  long body = (long)(h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
  if (body + 10 > conV2TagLimit) return v2_refused();
  long left = body;
  long pos = 10;
  while (left > 0) {
    unsigned char f[10];
    if (!consel_id3_read_at(file, pos, f, 10)) return v2_refused();
    left -= 10;
    pos += 10;
    uint32_t size = consel_be32(f + 4);
    // Padding or a size beyond the tag ends the walk without an error, so earlier frames still
    // count. It also catches a rest shorter than a frame header, where left is negative.
    if ((int64_t)size > left || memcmp(f, "\0\0\0\0", 4) == 0) break;
    if (size == 0) continue;
    int index = frame_index(f);
    if (index == conV2Picture && (mask & CONSEL_ID3_MASK_PICTURE)) {
      if (v2_picture(file, info, pos, size) != 0) return 2;
    } else if (index >= 0 && index != conV2Picture && (mask & (1 << conV23Frames[index].field))) {
      if (v2_text(file, info, conV23Frames[index].field, size) != 0) return 2;
    }
    pos += size;
    left -= size;
  }
  return 0;
}

int load_v1(HANDLE file, ConselId3Info* info, int mask) {
  struct V1Field {
    int field, at, bytes;
  };
  // Track and genre are not taken from this tag.
  constexpr V1Field conV1Fields[] = {{CONSEL_ID3_TITLE, 3, 30},   {CONSEL_ID3_ARTIST, 33, 30},
                                     {CONSEL_ID3_ALBUM, 63, 30},  {CONSEL_ID3_YEAR, 93, 4},
                                     {CONSEL_ID3_COMMENT, 97, 30}};
  unsigned char tag[128];
  long size = consel_id3_file_size(file);
  if (size < 128 || !consel_id3_read_at(file, size - 128, tag, 128) || memcmp(tag, "TAG", 3) != 0) {
    xobj_debug_linux_trylog("consel_id3_LoadV1_:invalide file format mp3\n");
    return 2;
  }
  for (const V1Field& v : conV1Fields) {
    if (!(mask & (1 << v.field))) continue;
    unsigned char text[conId3TextBytes];
    int n = consel_id3_trim(tag + v.at, v.bytes, 1, text);
    consel_id3_set_text(info, v.field, text, n, 0);
  }
  return 0;
}

bool any_text(const ConselId3Info* info) {
  for (int f = 0; f < conId3Texts; ++f)
    if (info->length[f] > 0) return true;
  return false;
}

}  // namespace

int consel_id3_load_mp3(HANDLE file, ConselId3Info* info, int mask) {
  if (mask & CONSEL_ID3_MASK_PICTURE) {
    int r = load_v2(file, info, mask);
    if (r != 0) return load_v1(file, info, mask);
    // The result is ignored because the front tag was readable and may have given a picture; the
    // tag at the end only adds texts.
    if (!any_text(info)) load_v1(file, info, mask);
    return 0;
  }
  int r = load_v1(file, info, mask);
  // An end tag that is present settles the matter even when its texts are empty.
  return r != 0 ? load_v2(file, info, mask) : 0;
}
