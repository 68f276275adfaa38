// Vorbis comments of FLAC files. Every length read from the file is held against the bytes left
// in its metadata block before anything is allocated or read.
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>

#include "consel_debug.h"
#include "consel_file.h"
#include "consel_id3_util.h"

namespace {

// Walks the chain of metadata blocks from byte 4, just behind the signature, and hands the first
// comment block to a parser that reads one length and one text at a time. The parser counts down
// the bytes left in the block, so a length that would leave the block is refused. A matching name
// sends its UTF-8 value to the shared helper, which converts it into the record. A damaged comment
// ends the load with 2, and what was filled before it stays.
constexpr int conVorbisNameMax = 16;
constexpr int conFlacPictureRead = 256;
constexpr int conFlacComment = 4;
constexpr int conFlacPicture = 6;

constexpr const char* conVorbisNames[] = {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "DATE", "DESCRIPTION", "GENRE"};
// Parallel to the names above: a name's index selects its field here.
constexpr int conVorbisFields[] = {CONSEL_ID3_TITLE, CONSEL_ID3_ARTIST, CONSEL_ID3_ALBUM, CONSEL_ID3_TRACK,
                                   CONSEL_ID3_YEAR,  CONSEL_ID3_COMMENT, CONSEL_ID3_GENRE};
static_assert(std::size(conVorbisNames) == std::size(conVorbisFields));

int comment_error() {
  xobj_debug_linux_trylog("consel_id3_load_flac_id3info:read file error\n");
  return 2;
}

// A 32-bit little-endian length of the block, taken from what is left of it.
bool read_length(HANDLE file, uint32_t* left, uint32_t* value) {
  unsigned char b[4];
  // The count of bytes left drops only after the four bytes were read.
  if (*left < 4 || !consel_id3_read(file, b, 4)) return false;
  *left -= 4;
  *value = consel_le32(b);
  return true;
}

// One comment "NAME=value": its value into the first field of a matching name in the mask.
int parse_comment(ConselId3Info* info, int mask, const unsigned char* c, uint32_t len) {
  const void* eq = memchr(c, '=', len < conVorbisNameMax + 1 ? len : conVorbisNameMax + 1);
  int n = eq ? (int)(static_cast<const unsigned char*>(eq) - c) : 0;
  // Covers both a text without '=' in its first 17 bytes and one that starts with it; either ends
  // the whole load.
  if (n == 0) return comment_error();
  char name[conVorbisNameMax];
  // Names in the file may have either case, while the table is upper case and compared byte for
  // byte.
  for (int i = 0; i < n; ++i) name[i] = (char)(c[i] >= 'a' && c[i] <= 'z' ? c[i] - 32 : c[i]);
  // For "title=Abc", len is 9 and n is 5, so the value starts at c + 6 and has 9 - 5 - 1 = 3
  // bytes.
  consel_id3_set_named(info, mask, name, n, conVorbisNames, conVorbisFields, (int)std::size(conVorbisNames), c + n + 1,
                       (int)(len - (uint32_t)n - 1));
  return 0;
}

// consel_id3_load_flac_id3info: the comments of a block of left bytes at the file position.
int load_comments(HANDLE file, ConselId3Info* info, int mask, uint32_t left) {
  uint32_t vendor = 0, count = 0;
  if (!read_length(file, &left, &vendor) || vendor > left) return comment_error();
  left -= vendor;
  // The vendor text is skipped, not read; the comment count follows directly behind it.
  if (consel_fseek(file, vendor, CONSEL_SEEK_CUR) < 0 || !read_length(file, &left, &count)) return comment_error();
  // The count is compared as signed, so one with its top bit set reads no comments.
  for (int32_t i = 0; i < (int32_t)count; ++i) {
    uint32_t len = 0;
    if (!read_length(file, &left, &len)) return comment_error();
    if (len == 0) return 0;
    if (len > left) return comment_error();
    std::unique_ptr<unsigned char, decltype(&free)> c(static_cast<unsigned char*>(malloc((size_t)len + 2)), free);
    if (!c) {
      xobj_debug_linux_trylog("consel_id3_load_flac_id3info:memory overflow\n");
      return 2;
    }
    if (!consel_id3_read(file, c.get(), (int)len)) return comment_error();
    c.get()[len] = c.get()[len + 1] = 0;
    left -= len;
    if (parse_comment(info, mask, c.get(), len) != 0) return 2;
  }
  return 0;
}

int flac_error(const char* text) {
  xobj_debug_linux_trylog(text);
  return 2;
}

}  // namespace

int consel_id3_load_flac(HANDLE file, ConselId3Info* info, int mask) {
  unsigned char magic[4];
  if (!consel_id3_read_at(file, 0, magic, 4) || memcmp(magic, "fLaC", 4) != 0)
    return flac_error("consel_id3_load_flac:invalide file format flac\n");
  bool comments = false;
  // Counts as done from the start when the mask asks for no picture, so the walk can stop right
  // after the comments.
  bool picture = !(mask & CONSEL_ID3_MASK_PICTURE);
  for (long pos = 4;;) {
    unsigned char h[4];
    if (!consel_id3_read_at(file, pos, h, 4)) return flac_error("consel_id3_load_flac:read file error\n");
    // The length is 24-bit big-endian and leaves out the four header bytes: 00 00 22 is 34, so a
    // first block has its data at 8 and the next header is at 42.
    uint32_t len = (uint32_t)h[1] << 16 | h[2] << 8 | h[3];
    if (len == 0) return flac_error("consel_id3_load_flac:read file error\n");
    pos += 4;
    int type = h[0] & 0x7F;
    if (type == conFlacComment && !comments) {
      if (load_comments(file, info, mask, len) != 0) return 2;
      comments = true;
    } else if (type == conFlacPicture && !picture) {
      unsigned char body[conFlacPictureRead];
      if (!consel_id3_read(file, body, conFlacPictureRead)) return flac_error("consel_id3_load_flac:read file error\n");
      picture = true;
    }
    if ((h[0] & 0x80) || (comments && picture)) return 0;
    // Every header is read at an absolute position, so it does not matter how far a block's reader
    // moved the file.
    pos += len;
  }
}
