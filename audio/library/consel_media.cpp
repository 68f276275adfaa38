// The media library: songs and their title, artist and album records in four lists, loaded
// from "D:\MEDIA.BIN" whole and written back whole.
#include "consel_media.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "consel_bytes.h"
#include "consel_debug.h"
#include "consel_file.h"
#include "consel_string.h"

namespace {

// Keeps songs and their title, artist and album records in four in-memory lists and ties a song to
// its groups by list position, with 0xFFFF for no group. A handle is opened, given its tag
// callback, pointed at a file by consel_media_play, then browsed and changed; flush and close
// write it back through the shared database helpers when dirty is set. Because songs hold
// positions, new group records go to the end and deleting a song leaves them in place. New records
// are assembled in the handle's one work buffer before a list takes them.
constexpr char conMediaName[12] = "MEDIA_INFO";
constexpr int conMediaId3Mask = CONSEL_ID3_MASK_PICTURE | (1 << CONSEL_ID3_TITLE) | (1 << CONSEL_ID3_ARTIST) |
                                (1 << CONSEL_ID3_ALBUM);
static_assert(conMediaId3Mask == 135);

// A group kind: its list, the record field holding an index of it, the tag field naming it.
struct Group {
  ConselList* ConselMedia::*list;
  // Byte offset into the raw record (6, 8 or 10), so the same code can read the field with
  // consel_le16 and patch it with consel_put16.
  int index_at;
  int tag;
};
constexpr Group conTitle = {&ConselMedia::titles, offsetof(ConselMediaRecord, title), CONSEL_ID3_TITLE};
constexpr Group conArtist = {&ConselMedia::artists, offsetof(ConselMediaRecord, artist), CONSEL_ID3_ARTIST};
constexpr Group conAlbum = {&ConselMedia::albums, offsetof(ConselMediaRecord, album), CONSEL_ID3_ALBUM};

// Kinds 0 and 3 have no group and give null, which callers must test before they use the result.
const Group* group_of(int kind) {
  switch (kind) {
    case CONSEL_MEDIA_TITLE: return &conTitle;
    case CONSEL_MEDIA_ARTIST: return &conArtist;
    case CONSEL_MEDIA_ALBUM: return &conAlbum;
    default: return nullptr;
  }
}

// Lists in file order.
constexpr ConselList* ConselMedia::*conSections[] = {&ConselMedia::titles, &ConselMedia::artists,
                                                      &ConselMedia::albums, &ConselMedia::songs};

int media_error(const char* message, int result) {
  xobj_debug_linux_tryerr(message);
  return result;
}

// The length test stands before the subtraction in the text test, because len is unsigned and a
// value below 12 would wrap to a huge room. A 20-byte record has room for 8 text bytes, so a text
// length of 10 is refused.
bool record_valid(const unsigned char* r, uint32_t len) {
  uint32_t text = consel_le16(r + 2);
  return len >= conMediaRecordHead && text != 0 && text <= len - conMediaRecordHead && consel_le16(r + 4) <= 4;
}

// Accepts sections that follow one another without a gap from byte 68 on and add up to the stored
// file size. Section sizes 20, 0, 0 and 28 need offsets 68, 88, 88, 88 and a file size of 116. The
// sums are 64-bit so that large sizes cannot wrap round to a matching value. The record counts are
// not compared.
bool header_valid(const void* header) {
  ConselMediaHeader hd;
  memcpy(&hd, header, sizeof hd);
  if (hd.version != conMediaVersion || memcmp(hd.name, conMediaName, sizeof hd.name) != 0 ||
      hd.header_size != conMediaHeaderBytes || hd.offsets[0] != conMediaHeaderBytes)
    return false;
  uint64_t total = conMediaHeaderBytes;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (uint64_t)hd.offsets[i] != (uint64_t)hd.offsets[i - 1] + hd.sizes[i - 1]) return false;
    total += hd.sizes[i];
  }
  return total == hd.file_size;
}

// The sections are read one after another with no offset passed, which relies on header_valid
// having proved that they are contiguous and in conSections order. A failure part-way leaves the
// earlier lists filled, and clear is what empties them.
bool read_records(HANDLE file, const void* header, void* handle) {
  auto* h = static_cast<ConselMedia*>(handle);
  const auto* hd = static_cast<const ConselMediaHeader*>(header);
  for (int i = 0; i < 4; ++i)
    if (!consel_db_read_section(file, h->*conSections[i], hd->sizes[i], record_valid)) return false;
  h->dirty = 0;
  return true;
}

// All four lists go together, since songs without their groups would hold positions that name
// nothing.
void clear(void* handle) {
  auto* h = static_cast<ConselMedia*>(handle);
  for (auto list : conSections) consel_list_delall(h->*list);
}

constexpr ConselDbFormat conMediaFormat = {
    conMediaHeaderBytes,        "consel_media_play:open file error\n", "consel_media_play:read file error\n",
    "consel_media_play:check file head error\n", header_valid, read_records, clear,
};

// consel_media_flushex
bool write_file(HANDLE file, void* ctx) {
  constexpr const char* conSectionErrors[] = {
      "consel_media_flushex:write file error 2\n", "consel_media_flushex:write file error 3\n",
      "consel_media_flushex:write file error 4\n", "consel_media_flushex:write file error 5\n"};
  auto* h = static_cast<ConselMedia*>(ctx);
  ConselMediaHeader hd{};
  hd.header_size = conMediaHeaderBytes;
  hd.version = conMediaVersion;
  memcpy(hd.name, conMediaName, sizeof hd.name);
  hd.file_size = conMediaHeaderBytes;
  for (int i = 0; i < 4; ++i) {
    hd.sizes[i] = consel_db_list_bytes(h->*conSections[i]);
    // Uses the size stored by the previous round, so the sizes must be filled in ascending order.
    hd.offsets[i] = i == 0 ? conMediaHeaderBytes : hd.offsets[i - 1] + hd.sizes[i - 1];
    hd.file_size += hd.sizes[i];
    // Songs have no count in the header: counts has three elements, and a fourth would land on
    // offsets[0].
    if (i < 3) hd.counts[i] = (uint32_t)consel_list_getcount(h->*conSections[i]);
  }
  if (consel_fwrite(&hd, 1, sizeof hd, file) != (int)sizeof hd) {
    xobj_debug_linux_tryerr("consel_media_flushex:write file error 1\n");
    return false;
  }
  for (int i = 0; i < 4; ++i)
    if (!consel_db_write_list(file, h->*conSections[i])) {
      xobj_debug_linux_tryerr(conSectionErrors[i]);
      return false;
    }
  return true;
}

int flush(ConselMedia* h) {
  return consel_db_flush(&h->dirty, h->path, write_file, h, xobj_debug_linux_tryerr,
                         "consel_media_flushex:open file error\n");
}

// A record of text (bytes) with the three indexes into the work record; its length.
int make_record(ConselMedia* h, const void* text, int bytes, uint16_t title, uint16_t album, uint16_t artist) {
  ConselMediaRecord r{(uint16_t)(bytes + conMediaRecordHead), (uint16_t)bytes, 0, title, album, artist};
  memcpy(h->work, &r, sizeof r);
  memcpy(h->work + conMediaRecordHead, text, (size_t)bytes);
  return bytes + conMediaRecordHead;
}

// The index of the group record named by the tag, made when missing; conMediaNone without a
// name or when no further record can be made.
uint16_t group_index(ConselMedia* h, const Group& g) {
  int bytes = h->id3.length[g.tag];
  if (bytes <= 0) return conMediaNone;
  ConselList* list = h->*g.list;
  int i = consel_db_find_text(list, conMediaRecordHead, reinterpret_cast<const char16_t*>(h->id3.text[g.tag]), bytes);
  if (i >= 0) return (uint16_t)i;
  int count = consel_list_getcount(list);
  if (count >= conMediaMaxGroups) {
    xobj_debug_linux_trylog("consel_media_addfile:too many groups, song filed without one\n");
    return conMediaNone;
  }
  int len = make_record(h, h->id3.text[g.tag], bytes, conMediaNone, conMediaNone, conMediaNone);
  // A group record carries its own index in the field of its kind and 0xFFFF in the other two: the
  // second title gets title 1.
  consel_put16(h->work + g.index_at, (uint16_t)count);
  // The count taken before the insertion is the new record's index, which holds because position
  // -2 appends at the end.
  return consel_list_addnode(list, -2, h->work, len) ? (uint16_t)count : conMediaNone;
}

// The list position of the song that enumfileex names, or -1.
int song_at(ConselMedia* h, int kind, int index, int subindex) {
  if (kind == CONSEL_MEDIA_ALL) return subindex < consel_list_getcount(h->songs) ? subindex : -1;
  const Group* g = group_of(kind);
  if (!g || index >= consel_list_getcount(h->*g->list)) return -1;  // 0xFFFF, "none", names no group
  ConselListCursor at = 0;
  int size = 0;
  for (int i = 0, n = consel_list_getcount(h->songs), seen = 0; i < n; ++i) {
    const auto* r = static_cast<const unsigned char*>(consel_list_enumnodeptrex(h->songs, &at, &size));
    // seen++ is reached only when the index matches, so songs of other groups are not counted.
    if (r && consel_le16(r + g->index_at) == index && seen++ == subindex) return i;
  }
  return -1;
}

// The song of kind, index and subindex for the function named by prefix; -1 with its message.
int checked_song(ConselMedia* h, int kind, int index, int subindex, const char* handle_msg, const char* path_msg,
                 const char* index_msg) {
  if (!h) return media_error(handle_msg, -1);
  if (kind > 4) return media_error(path_msg, -1);
  if (kind < 0 || index < 0 || subindex < 0) return media_error(index_msg, -1);
  return song_at(h, kind, index, subindex);
}

}  // namespace

// header_valid and write_file take 12 bytes from this array, the width of the header's name field.
static_assert(sizeof conMediaName == 12);

// calloc leaves the lists null and ok stops the opening at the first failure, so the cleanup can
// hand all four to consel_list_close, null ones included.
ConselMedia* consel_media_open() {
  auto* h = static_cast<ConselMedia*>(calloc(1, sizeof(ConselMedia)));
  bool ok = h != nullptr;
  for (auto list : conSections)
    if (ok && !(h->*list = consel_list_open(0))) ok = false;
  if (!ok) {
    if (h)
      for (auto list : conSections) consel_list_close(h->*list);
    free(h);
    xobj_debug_linux_tryerr("consel_media_open:memory overflow\n");
    return nullptr;
  }
  return h;
}

void consel_media_setid3cb(ConselMedia* h, MEDIA_ID3_CBF cb) {
  if (!h) {
    media_error("consel_media_setid3cb:invalide handle h\n", 0);
    return;
  }
  h->id3cb = cb;
}

// The path is stored before the load and stays when the load fails. A first run with no file on
// the storage therefore returns 1 but can still add songs and flush them to that path.
int consel_media_play(ConselMedia* h, const char16_t* path) {
  if (!h) return media_error("consel_media_play:invalide handle h\n", 2);
  if (!consel_db_store_path(h->path, conDbPathUnits, path)) return media_error("consel_media_play:invalide pathname\n", 2);
  return consel_db_load(h->path, conMediaFormat, h);
}

int consel_media_addfile(ConselMedia* h, const char16_t* path, int check) {
  if (!h || !path) return media_error("consel_media_addfile:invalide handle or pathanme\n", 2);
  if (!h->id3cb) return media_error("consel_media_addfile:please set the callback function MEDIA_ID3_CBF\n", 2);
  int bytes = consel_uni_strlen(path);
  // consel_uni_strlen counts bytes, hence the halving: 500 bytes are 250 units and still pass.
  if (bytes == 0 || bytes / 2 > conMediaTextUnits)
    return media_error("consel_media_addfile:pathname is empty or too long\n", 2);
  // With check zero the search is skipped and the same path can be filed twice.
  if (check && consel_db_find_text(h->songs, conMediaRecordHead, path, bytes) >= 0) return 0;
  // Fields the callback leaves alone then have length 0, which group_index turns into
  // conMediaNone.
  memset(&h->id3, 0, sizeof h->id3);
  if (h->id3cb(path, &h->id3, conMediaId3Mask, -1) != 0) {
    xobj_debug_linux_trylog("consel_media_addfile:load id3 function error\n");
    return 2;
  }
  // The lengths come from the callback and later size a copy into the work buffer, so they are
  // checked before a group is made.
  for (int f : {CONSEL_ID3_TITLE, CONSEL_ID3_ARTIST, CONSEL_ID3_ALBUM})
    if (h->id3.length[f] < 0 || h->id3.length[f] > conId3TextBytes) {
      xobj_debug_linux_trylog("consel_media_addfile:load id3 function error\n");
      return 2;
    }
  uint16_t artist = group_index(h, conArtist);
  uint16_t album = group_index(h, conAlbum);
  uint16_t title = group_index(h, conTitle);
  // The song record must be built after the three group lookups, because making a group reuses the
  // same work buffer.
  int len = make_record(h, path, bytes, title, album, artist);
  if (!consel_list_addnode(h->songs, -2, h->work, len)) return 2;
  h->dirty = 1;
  return 0;
}

int consel_media_enumfileex(ConselMedia* h, int kind, int index, int subindex, const char16_t** path) {
  int i = checked_song(h, kind, index, subindex, "consel_media_enumfileex:invalide handle\n",
                       "consel_media_enumfileex:invalide path\n", "consel_media_enumfileex:invalide subindex or index\n");
  const auto* r = i >= 0 ? static_cast<const unsigned char*>(consel_list_getnodeptr(h->songs, i)) : nullptr;
  return r ? consel_db_record_text(r, conMediaRecordHead, path) : 0;
}

int consel_media_enumfile(ConselMedia* h, int kind, int index, int subindex, char16_t* buffer) {
  int i = checked_song(h, kind, index, subindex, "consel_media_enumfile:invalide handle\n",
                       "consel_media_enumfile:invalide path\n", "consel_media_enumfile:invalide subindex or index\n");
  if (!buffer) return 0;
  const char16_t* text = nullptr;
  const auto* r = i >= 0 ? static_cast<const unsigned char*>(consel_list_getnodeptr(h->songs, i)) : nullptr;
  int bytes = r ? consel_db_record_text(r, conMediaRecordHead, &text) : 0;
  if (bytes > 0) memcpy(buffer, text, (size_t)bytes);
  // When no song was found bytes is 0, so the buffer becomes an empty string.
  buffer[bytes / 2] = 0;
  return bytes;
}

int consel_media_enumdir(ConselMedia* h, int kind, int index, char16_t* buffer) {
  if (!h) return media_error("consel_media_enumdir:invalide handle\n", 0);
  // Kind 0 is refused here, as songs are not a group; kind 3 gets past this test and returns 0
  // without a message.
  if (kind < 1 || kind > 4) return media_error("consel_media_enumdir:invalide path\n", 0);
  const Group* g = group_of(kind);
  if (!g) return 0;
  ConselList* list = h->*g->list;
  if (index < 0 || index >= consel_list_getcount(list) || !buffer)
    return media_error("consel_media_enumdir:invalide subindex\n", 0);
  const char16_t* text = nullptr;
  int bytes = consel_db_record_text(static_cast<const unsigned char*>(consel_list_getnodeptr(list, index)),
                                    conMediaRecordHead, &text);
  memcpy(buffer, text, (size_t)bytes);
  buffer[bytes / 2] = 0;
  return bytes;
}

// Removes one song, the one the search finds, even if the path was added twice. Its group records
// stay, since taking one out would shift the positions that other songs hold.
int consel_media_delfile(ConselMedia* h, const char16_t* path) {
  if (!h || !path) return media_error("consel_media_delfile:invalide handle\n", 2);
  int i = consel_db_find_text(h->songs, conMediaRecordHead, path, consel_uni_strlen(path));
  if (i < 0 || !consel_list_delnode(h->songs, i)) return 2;
  h->dirty = 1;
  return 0;
}

// The songs behind the deleted one move up, so repeating the call with the same subindex deletes
// the next match.
int consel_media_delfileex(ConselMedia* h, int kind, int index, int subindex) {
  int i = checked_song(h, kind, index, subindex, "consel_media_delfileex:invalide handle\n",
                       "consel_media_delfileex:invalide path\n", "consel_media_delfileex:invalide subindex or index\n");
  if (i < 0 || !consel_list_delnode(h->songs, i)) return 2;
  h->dirty = 1;
  return 0;
}

// Empties the songs alone; group names remain and are reused by songs added later.
int consel_media_delfileall(ConselMedia* h) {
  if (!h) return media_error("consel_media_delfileall:invalide handle\n", 2);
  consel_list_delall(h->songs);
  h->dirty = 1;
  return 0;
}

int consel_media_flush(ConselMedia* h) { return h ? flush(h) : media_error("consel_media_flush:invalide handle\n", 2); }

void consel_media_close(ConselMedia* h) {
  if (!h) {
    media_error("consel_media_close:invalide handle h\n", 0);
    return;
  }
  // The lists must still be open here, because write_file reads them.
  flush(h);
  for (auto list : conSections) consel_list_close(h->*list);
  free(h);
}
