// The content description and the cover picture of ASF (WMA) files. The header object is held
// in memory; every size and length read from it is held against the bytes that remain in its
// enclosing object.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "consel_debug.h"
#include "consel_id3_util.h"

namespace {

using Guid = unsigned char[16];
constexpr Guid guid_ASF_Header_Object_ = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid guid_ASF_Content_Description_Object_ = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid guid_ASF_Extended_Content_Description_Object_ = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                                0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid guid_ASF_Header_Extension_Object_ = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                                    0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

constexpr uint32_t conAsfHeaderLimit = 0x200000;
constexpr uint32_t conAsfHeaderStart = 30;
constexpr uint32_t conAsfObjectHead = 24;  // GUID and 64-bit size
constexpr uint32_t conMimeAt = 5;          // picture type and data length before the MIME type
constexpr uint32_t conExtensionMimeAt = 27;

// UTF-16LE texts without terminator.
constexpr char conWmPicture[] = "W\0M\0/\0P\0i\0c\0t\0u\0r\0e\0";
constexpr size_t conWmPictureBytes = sizeof conWmPicture - 1;
struct AsfPicture {
  const char* mime;
  size_t mime_bytes;
  const char* signature;
  int kind;
};
constexpr char conJpeg[] = "i\0m\0a\0g\0e\0/\0j\0p\0e\0g\0";
constexpr char conJpg[] = "i\0m\0a\0g\0e\0/\0j\0p\0g\0";
constexpr char conBmp[] = "i\0m\0a\0g\0e\0/\0b\0m\0p\0";
constexpr AsfPicture conAsfPictures[] = {
    {conJpeg, sizeof conJpeg - 1, "\xFF\xD8", CONSEL_ID3_PIC_JPEG},
    {conJpg, sizeof conJpg - 1, "\xFF\xD8", CONSEL_ID3_PIC_JPEG},
    {conBmp, sizeof conBmp - 1, "BM", CONSEL_ID3_PIC_BMP},
};

int asf_refused() {
  xobj_debug_linux_trylog("consel_id3_load_asf:invalide asf file format\n");
  return 2;
}

// The picture whose MIME type starts at mime, searched for its signature up to end; whether
// one was recorded. hdr is the header's first byte, whose offset is the file's.
bool picture_at(ConselId3Info* info, const unsigned char* hdr, const unsigned char* mime, const unsigned char* end) {
  if (mime >= end) return false;
  for (const AsfPicture& t : conAsfPictures) {
    if (!consel_id3_starts(mime, (size_t)(end - mime), t.mime, t.mime_bytes)) continue;
    const unsigned char* from = mime + t.mime_bytes;
    const unsigned char* sig = consel_id3_find(from, (size_t)(end - from), t.signature, 2);
    if (!sig) return false;
    info->pic_kind = t.kind;
    info->pic_offset = (int32_t)(sig - hdr);
    return true;
  }
  return false;
}

// Five lengths and five UTF-16 texts; 2 when one runs beyond the object.
int content_description(ConselId3Info* info, const unsigned char* p, uint32_t n) {
  if (n < 10) return asf_refused();
  uint32_t at = 10;
  unsigned char texts[5][conId3TextBytes];
  int bytes[5];
  for (int i = 0; i < 5; ++i) {
    uint32_t len = consel_le16(p + 2 * i);
    if (len > n - at) return asf_refused();
    bytes[i] = consel_id3_trim(p + at, (int)(len / 2), 2, texts[i]);
    at += len;
  }
  consel_id3_set_text(info, CONSEL_ID3_TITLE, texts[0], bytes[0], 1);
  consel_id3_set_text(info, CONSEL_ID3_ARTIST, texts[1], bytes[1], 1);
  unsigned char comment[2 * conId3TextBytes];
  memcpy(comment, texts[2], (size_t)bytes[2]);
  memcpy(comment + bytes[2], texts[3], (size_t)bytes[3]);
  consel_id3_set_text(info, CONSEL_ID3_COMMENT, comment, bytes[2] + bytes[3], 1);
  for (int f = 0; f < conId3Texts; ++f) info->wide[f] = 1;
  return 0;
}

// The descriptors of an extended content description: 2 when one runs beyond the object; *found
// when a picture was recorded.
int extended_description(ConselId3Info* info, const unsigned char* hdr, const unsigned char* p, uint32_t n,
                         bool* found) {
  if (n < 2) return asf_refused();
  uint32_t count = consel_le16(p), at = 2;
  for (uint32_t i = 0; i < count; ++i) {
    if (n - at < 2) return asf_refused();
    uint32_t name_len = consel_le16(p + at);
    if (n - at - 2 < name_len + 4u) return asf_refused();
    const unsigned char* name = p + at + 2;
    uint32_t value_len = consel_le16(name + name_len + 2);
    const unsigned char* value = name + name_len + 4;
    if ((uint32_t)(p + n - value) < value_len) return asf_refused();
    if (name_len >= conWmPictureBytes && memcmp(name, conWmPicture, conWmPictureBytes) == 0 &&
        (name_len == conWmPictureBytes || consel_le16(name + conWmPictureBytes) == 0) && value_len > conMimeAt &&
        picture_at(info, hdr, value + conMimeAt, value + value_len)) {
      *found = true;
      return 0;
    }
    at = (uint32_t)(value + value_len - p);
  }
  return 0;
}

// "WM/Picture" anywhere in a header extension, its MIME type 27 bytes behind its start.
bool extension_picture(ConselId3Info* info, const unsigned char* hdr, const unsigned char* p, uint32_t n) {
  const unsigned char* end = p + n;
  for (const unsigned char* at = p; (at = consel_id3_find(at, (size_t)(end - at), conWmPicture, conWmPictureBytes));
       ++at)
    if ((size_t)(end - at) > conExtensionMimeAt && picture_at(info, hdr, at + conExtensionMimeAt, end)) return true;
  return false;
}

}  // namespace

int consel_id3_load_asf(HANDLE file, ConselId3Info* info, int mask) {
  unsigned char h[conAsfHeaderStart];
  if (!consel_id3_read_at(file, 0, h, (int)conAsfHeaderStart) || memcmp(h, guid_ASF_Header_Object_, 16) != 0)
    return asf_refused();
  uint32_t size = consel_le32(h + 16);
  uint32_t objects = consel_le32(h + 24);
  if (size <= conAsfHeaderStart || size > conAsfHeaderLimit || h[28] != 1 || h[29] != 2) return asf_refused();
  std::unique_ptr<unsigned char, decltype(&free)> hdr(static_cast<unsigned char*>(malloc(size)), free);
  if (!hdr || !consel_id3_read_at(file, 0, hdr.get(), (int)size)) return asf_refused();
  bool described = false;
  bool pictured = !(mask & CONSEL_ID3_MASK_PICTURE);
  uint32_t at = conAsfHeaderStart;
  for (uint32_t i = 0; i < objects && !(described && pictured) && size - at >= conAsfObjectHead; ++i) {
    const unsigned char* o = hdr.get() + at;
    uint32_t osize = consel_le32(o + 16);
    if (osize < conAsfObjectHead || osize > size - at) return asf_refused();
    const unsigned char* body = o + conAsfObjectHead;
    uint32_t n = osize - conAsfObjectHead;
    if (!described && memcmp(o, guid_ASF_Content_Description_Object_, 16) == 0) {
      if (content_description(info, body, n) != 0) return 2;
      described = true;
    } else if (!pictured && memcmp(o, guid_ASF_Extended_Content_Description_Object_, 16) == 0) {
      if (extended_description(info, hdr.get(), body, n, &pictured) != 0) return 2;
    } else if (!pictured && memcmp(o, guid_ASF_Header_Extension_Object_, 16) == 0) {
      pictured = extension_picture(info, hdr.get(), body, n);
    }
    at += osize;
  }
  return 0;
}
