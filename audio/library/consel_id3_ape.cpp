// APEv2 tags (with a header) at the end of APE files. The tag must lie within the file and
// every item within the tag before it is read.
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>

#include "consel_debug.h"
#include "consel_id3_util.h"

namespace {

// Works backwards from the end of the file: the last 32 bytes give the tag's size, that size gives
// the header's place, and the items behind the header are read into memory in one piece. A walk
// then takes item after item from this copy, each step advancing by the size the item reported.
// The first damaged item ends the load with 2, but fields filled before it stay in the record.
constexpr int conApeFooter = 32;
constexpr int conApeKeyMax = 16;
constexpr int conApeItemHead = 8;  // value size and flags

constexpr const char* conApeKeys[] = {"Title", "Artist", "Album", "Track", "Year", "Comment", "Genre"};
// Entry i is the field of key i, so both arrays must change together; the assert below compares
// their lengths, not their order.
constexpr int conApeFields[] = {CONSEL_ID3_TITLE, CONSEL_ID3_ARTIST, CONSEL_ID3_ALBUM, CONSEL_ID3_TRACK,
                                CONSEL_ID3_YEAR,  CONSEL_ID3_COMMENT, CONSEL_ID3_GENRE};
static_assert(std::size(conApeKeys) == std::size(conApeFields));

int ape_refused() {
  xobj_debug_linux_trylog("id3:invalide ape file format\n");
  return 2;
}

// One item at p of left bytes; its whole size, or 0 when it is damaged.
uint32_t load_item(ConselId3Info* info, int mask, const unsigned char* p, uint32_t left) {
  if (left < conApeItemHead + 2) return 0;
  uint32_t value = consel_le32(p);
  const unsigned char* key = p + conApeItemHead;
  uint32_t room = left - conApeItemHead;
  // A key of 16 characters has its zero at the 17th byte, so a longer key counts as damage.
  const void* end = memchr(key, 0, room < conApeKeyMax + 1 ? room : conApeKeyMax + 1);
  if (value == 0 || !end) return 0;
  uint32_t klen = (uint32_t)(static_cast<const unsigned char*>(end) - key);
  // The sum is 64-bit because a value size near the 32-bit maximum would wrap and pass. Key
  // "Title" with 10 value bytes gives 8 + 5 + 1 + 10 = 24.
  if (klen == 0 || (uint64_t)conApeItemHead + klen + 1 + value > left) return 0;
  consel_id3_set_named(info, mask, reinterpret_cast<const char*>(key), (int)klen, conApeKeys, conApeFields,
                       (int)std::size(conApeKeys), key + klen + 1, (int)value);
  return conApeItemHead + klen + 1 + value;
}

}  // namespace

int consel_id3_load_ape(HANDLE file, ConselId3Info* info, int mask) {
  unsigned char foot[conApeFooter];
  long size = consel_id3_file_size(file);
  if (size < conApeFooter || !consel_id3_read_at(file, size - conApeFooter, foot, conApeFooter)) {
    xobj_debug_linux_trylog("id3:read file error\n");
    return 2;
  }
  uint32_t tag = consel_le32(foot + 12);
  if (memcmp(foot, "APETAGEX", 8) != 0 || tag <= conApeFooter || (uint64_t)tag + conApeFooter > (uint64_t)size)
    return ape_refused();
  // The size in the footer counts the items and the footer, not the header. With a file of 5000
  // bytes and a size of 232, the header is at 4736 and the items start at 4768.
  long head_pos = size - conApeFooter - (long)tag;
  unsigned char head[conApeFooter];
  if (!consel_id3_read_at(file, head_pos, head, conApeFooter) || memcmp(head, "APETAGEX", 8) != 0) return ape_refused();
  uint32_t items_size = consel_le32(head + 12);
  if (items_size <= conApeFooter || (uint64_t)items_size - conApeFooter > (uint64_t)(size - head_pos - conApeFooter))
    return ape_refused();
  items_size -= conApeFooter;
  std::unique_ptr<unsigned char, decltype(&free)> items(static_cast<unsigned char*>(malloc(items_size)), free);
  // Continues at the position the header read left, so no other read or seek may come between
  // them.
  if (!items || !consel_id3_read(file, items.get(), (int)items_size)) return ape_refused();
  uint32_t left = items_size;
  const unsigned char* p = items.get();
  for (int i = 0, count = head[16]; i < count; ++i) {
    uint32_t n = load_item(info, mask, p, left);
    if (n == 0) return ape_refused();
    p += n;
    left -= n;
  }
  return 0;
}
