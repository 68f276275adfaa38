// Byte generators of tagged files for the tag reader tests: ID3v2 and ID3v1, FLAC metadata
// blocks, APEv2 tags and ASF header objects, each as the reader expects it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds tagged audio files in memory as byte strings, from the inside out: frames, items,
// comments or objects are made first, then joined by the builder of their tag or file. The integer
// helpers set the byte order, little-endian for Vorbis comments, APE and ASF, big-endian for ID3
// frames. An optional size, length or count of -1 means the true one; another value from 0 up
// changes only the announced number, never the bytes that follow, so a test can make the two
// disagree.
inline std::string tag_le32(uint32_t v) { return {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }
inline std::string tag_le16(uint32_t v) { return {(char)v, (char)(v >> 8)}; }
inline std::string tag_be32(uint32_t v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }
// Takes 32 bits only; the upper four bytes are zero.
inline std::string tag_le64(uint32_t v) { return tag_le32(v) + tag_le32(0); }
// UTF-16LE bytes of an ASCII text.
inline std::string tag_u16(const std::string& ascii) {
  std::string s;
  // The braces matter: they make a two-byte string of c and a zero, where parentheses would mean c
  // copies of a zero byte. No terminator is added, so callers append their own two zero bytes.
  for (char c : ascii) s += std::string{c, 0};
  return s;
}

// Reads exactly four bytes of id. The size is a plain big-endian number covering the data without
// the ten header bytes. It is 64 bits wide here so that 0xFFFFFFFF can still be announced beside
// the -1 default.
inline std::string id3_frame(const char* id, const std::string& data, int64_t size = -1) {
  return std::string(id, 4) + tag_be32(size < 0 ? (uint32_t)data.size() : (uint32_t)size) + std::string(2, 0) + data;
}
// A tag of the frames; size overrides the announced body size.
inline std::string id3_v2(const std::string& frames, int major = 3, int64_t size = -1) {
  uint32_t n = size < 0 ? (uint32_t)frames.size() : (uint32_t)size;
  std::string s = std::string("ID3") + (char)major + std::string(2, 0);
  // Seven bits to a byte, high bits first: 300 becomes 00 00 02 2C, as 2 x 128 + 44. Bits above
  // the 28th are dropped. The ten header bytes are not counted.
  for (int shift : {21, 14, 7, 0}) s += (char)((n >> shift) & 0x7F);
  return s + frames;
}
// Cuts or zero-pads to exactly width bytes; a text that fills the field has no terminator.
inline std::string id3_field(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  return s + std::string(width - s.size(), 0);
}
inline std::string id3_v1(const std::string& title, const std::string& artist, const std::string& album,
                          const std::string& year, const std::string& comment) {
  // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes whatever the texts are, the fixed size of an ID3v1
  // tag.
  return "TAG" + id3_field(title, 30) + id3_field(artist, 30) + id3_field(album, 30) + id3_field(year, 4) +
         id3_field(comment, 30) + std::string(1, 0);
}

inline std::string flac_block(int type, const std::string& body, bool last, int64_t len = -1) {
  uint32_t n = len < 0 ? (uint32_t)body.size() : (uint32_t)len;
  // The top bit of the first byte marks the last block, so type 4 as the last gives 0x84. The
  // length has only 24 bits; higher ones are lost.
  return std::string{(char)(type | (last ? 0x80 : 0)), (char)(n >> 16), (char)(n >> 8), (char)n} + body;
}
// A Vorbis comment body; a length of -1 is the comment's own.
inline std::string flac_comments(const std::vector<std::string>& comments, const std::vector<int64_t>& lengths = {}) {
  std::string s = tag_le32(6) + "vendor" + tag_le32((uint32_t)comments.size());
  for (size_t i = 0; i < comments.size(); ++i) {
    // The list may be shorter than the comments: {-1, 1000} falsifies only the second length.
    int64_t len = i < lengths.size() ? lengths[i] : -1;
    s += tag_le32(len < 0 ? (uint32_t)comments[i].size() : (uint32_t)len) + comments[i];
  }
  return s;
}
inline std::string flac_file(const std::string& blocks) {
  // The leading 34-byte block is never marked last, so the caller must set last on the final one
  // of its blocks.
  return "fLaC" + flac_block(0, std::string(34, 0), false) + blocks + std::string(64, '\x55');
}

inline std::string ape_item(const std::string& key, const std::string& value, int64_t size = -1) {
  // The size counts the value alone, not the key or its zero byte.
  return tag_le32(size < 0 ? (uint32_t)value.size() : (uint32_t)size) + tag_le32(0) + key + std::string(1, 0) + value;
}
// "APETAGEX" with the tag size (items + footer) and the item count.
inline std::string ape_frame(uint32_t tag_size, uint32_t count, bool header) {
  // 32 bytes in all; header and footer differ only in bit 29 of the flags.
  return "APETAGEX" + tag_le32(2000) + tag_le32(tag_size) + tag_le32(count) +
         tag_le32(header ? 0xA0000000u : 0x80000000u) + std::string(8, 0);
}
inline std::string ape_file(const std::vector<std::string>& items, bool header = true, int64_t tag_size = -1) {
  std::string body;
  for (auto& i : items) body += i;
  // The footer's 32 bytes count but the header's do not: one item with key "Title" and value "abc"
  // takes 8 + 5 + 1 + 3 = 17 bytes, so the size is 49.
  uint32_t size = tag_size < 0 ? (uint32_t)body.size() + 32 : (uint32_t)tag_size;
  return std::string(100, '\x11') + (header ? ape_frame(size, (uint32_t)items.size(), true) : "") + body +
         ape_frame(size, (uint32_t)items.size(), false);
}

// The explicit 16 is needed because the GUIDs contain zero bytes, at which a plain literal would
// end.
inline const std::string conAsfHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
inline const std::string conAsfDescGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
inline const std::string conAsfExtDescGuid("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
inline const std::string conAsfExtensionGuid("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);

inline std::string asf_object(const std::string& guid, const std::string& body, int64_t size = -1) {
  // The size includes the 16 GUID bytes and its own 8, so a 10-byte body announces 34.
  return guid + tag_le64(size < 0 ? (uint32_t)body.size() + 24 : (uint32_t)size) + body;
}
// Five UTF-16 texts with terminators: title, author, rights, description, rating.
inline std::string asf_description(const std::vector<std::string>& texts) {
  std::string lens, data;
  for (auto& t : texts) {
    std::string u = tag_u16(t) + std::string(2, 0);
    // The lengths stand together ahead of the texts and count bytes with the terminator: "ab"
    // gives 6.
    lens += tag_le16((uint32_t)u.size());
    data += u;
  }
  return asf_object(conAsfDescGuid, lens + data);
}
// An extended content description with one "WM/Picture" descriptor of the MIME type and data.
inline std::string asf_picture(const std::string& mime, const std::string& data) {
  std::string name = tag_u16("WM/Picture") + std::string(2, 0);
  // Picture type, data size, MIME type, an empty description, then the data. The descriptor's own
  // length has 16 bits: with "image/png" the part before the data is 27 bytes, so data above 65508
  // bytes wraps it.
  std::string value = std::string(1, 3) + tag_le32((uint32_t)data.size()) + tag_u16(mime) + std::string(2, 0) +
                      std::string(2, 0) + data;
  return asf_object(conAsfExtDescGuid, tag_le16(1) + tag_le16((uint32_t)name.size()) + name + tag_le16(1) +
                                           tag_le16((uint32_t)value.size()) + value);
}
inline std::string asf_file(const std::vector<std::string>& objects, int64_t count = -1) {
  std::string body;
  for (auto& o : objects) body += o;
  // 30 is GUID 16, size 8, count 4 and the two fixed bytes; the 50 trailing zeros lie outside the
  // object.
  return conAsfHeaderGuid + tag_le64((uint32_t)body.size() + 30) +
         tag_le32(count < 0 ? (uint32_t)objects.size() : (uint32_t)count) + "\x01\x02" + body + std::string(50, 0);
}
