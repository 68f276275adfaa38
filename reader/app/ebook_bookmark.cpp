// The bookmark rules over the record's 30 slots and the existence test through the folder
// listing.
#include "ebook_bookmark.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "consel_string.h"
#include "soc_log.h"
#include "zarnof/zarnof_codepage.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_string.h"

namespace {

// Keeps the bookmark table of a caller's settings record packed, with used slots in front, and
// answers whether a book's file is still there. Adding takes the first slot whose namelen is 0,
// and deleting shifts the later slots down, which the sweep for vanished books relies on as it
// walks. The existence test splits a path at its last backslash and looks for the name in the
// folder's listing. Changes stay in memory until the caller saves the record.
bool same_path(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < conEbookPathUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  // Reached when all 260 units match without a terminator, which still counts as the same path.
  return true;
}

int units(const char16_t* s, int max) {
  int n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

}  // namespace

int BookMark_Find(const Ebook_SaveFile* rec, const char16_t* path, int namelen, int kind, int page) {
  for (const Ebook_BookMark& m : rec->marks)
    if (m.namelen == namelen && m.kind == kind && m.page == page && same_path(m.path, path)) return 1;
  return 0;
}

int BookMark_AddBookMark(Ebook_SaveFile* rec, const char16_t* path, int namelen, int kind, int page) {
  if (!path) return 0;
  // Looking for a duplicate before a free slot lets a stored bookmark report success even when the
  // table is full.
  if (BookMark_Find(rec, path, namelen, kind, page)) return 1;
  for (Ebook_BookMark& m : rec->marks) {
    if (m.namelen != 0) continue;
    // Clears the reserved word and the path's tail as well, so nothing of a former entry gets
    // saved.
    memset(&m, 0, sizeof m);
    // The capacity is given in bytes: 520 for the 260 units.
    consel_uni_strlcpy(m.path, (int)sizeof m.path, path);
    m.page = page;
    // namelen is taken from the caller, not from path, and must be at least 1, since 0 would leave
    // the slot counting as empty.
    m.namelen = namelen;
    m.kind = kind;
    return 1;
  }
  return 0;
}

int BookMark_GetBkMarkNum(const Ebook_SaveFile* rec) {
  int n = 0;
  for (const Ebook_BookMark& m : rec->marks)
    if (m.namelen >= 1) ++n;
  return n;
}

int BookMark_BkMarkFull(const Ebook_SaveFile* rec) { return BookMark_GetBkMarkNum(rec) == conEbookBookmarks; }

int BookMark_DelOneMark(Ebook_SaveFile* rec, int slot) {
  if (slot < 0 || slot >= conEbookBookmarks || rec->marks[slot].namelen == 0) return 0;
  // Deleting slot 27 moves two entries, 28 and 29. For slot 29 the size is 0 and nothing moves.
  memmove(&rec->marks[slot], &rec->marks[slot + 1], sizeof(Ebook_BookMark) * (size_t)(conEbookBookmarks - 1 - slot));
  // The last entry has just been copied down, so its old slot must be emptied or it would appear
  // twice.
  memset(&rec->marks[conEbookBookmarks - 1], 0, sizeof(Ebook_BookMark));
  return 1;
}

void BookMark_DelAllMark(Ebook_SaveFile* rec) { memset(rec->marks, 0, sizeof rec->marks); }

void BookMark_DelNoFileNode(Ebook_SaveFile* rec) {
  if (rec->marks[0].namelen == 0) return;
  int slot = 0;
  // After a deletion slot stays put, because the next bookmark has moved into it and needs its own
  // check. The loop ends since a pass either advances or shortens the table.
  while (slot < conEbookBookmarks && rec->marks[slot].namelen != 0) {
    if (BookMark_FileExist(rec->marks[slot].path))
      ++slot;
    else
      BookMark_DelOneMark(rec, slot);
  }
}

int BookMark_getDirpathName(const char16_t* path, char16_t* dir, char16_t* name) {
  int n = units(path, conEbookPathUnits - 1);
  // For "d:\\books\\a.txt", n is 14 and cut stops at 8: dir gets the 8 units "d:\\books" and name
  // the remaining 5, "a.txt". For "d:\\a.txt" dir is just "d:".
  int cut = n - 1;
  while (cut >= 0 && path[cut] != u'\\') --cut;
  if (cut < 0) return 0;
  if (dir) {
    memcpy(dir, path, sizeof(char16_t) * (size_t)cut);
    dir[cut] = 0;
  }
  if (name) {
    memcpy(name, path + cut + 1, sizeof(char16_t) * (size_t)(n - cut - 1));
    name[n - cut - 1] = 0;
  }
  return 1;
}

int BookMark_getfilename(const char16_t* path, char16_t* name) { return BookMark_getDirpathName(path, nullptr, name); }

int BookMark_Findfile(const char16_t* dir, const char16_t* name) {
  int n = units(dir, conEbookPathUnits);
  bool slash = n > 0 && dir[n - 1] == u'\\';
  std::u16string pattern(dir, (size_t)n);
  if (!slash) pattern += u'\\';
  pattern += u"*.*";
  // A 255-unit folder gives a 259-unit pattern, which fits with its terminator; one unit more is
  // reported as not found.
  if (pattern.size() >= (size_t)conEbookPathUnits) return 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE || find == 0) {
    SOC_ERR("FindFirstFile ");
    return 0;
  }
  int found = 0;
  do {
    // continue jumps to the loop condition, so the listing still moves on.
    if (lstrcmpW(data.cFileName, u".") == 0 || lstrcmpW(data.cFileName, u"..") == 0) continue;
    if (lstrcmpW(data.cFileName, name) == 0) found = 1;
  } while (!found && FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

int BookMark_FileExist(const char16_t* path) {
  char16_t dir[conEbookPathUnits], name[conEbookPathUnits];
  if (!BookMark_getDirpathName(path, dir, name)) return 0;
  return BookMark_Findfile(dir, name);
}

void BookMark_MakeBkMarkName(const Ebook_SaveFile* rec, int slot, char16_t* label) {
  label[0] = 0;
  if (slot < 0 || slot >= conEbookBookmarks) return;
  const Ebook_BookMark& m = rec->marks[slot];
  char digits[16];
  // Widening before adding 1 keeps the largest page number from overflowing. Page 9 becomes "010"
  // and page 999 "1000".
  snprintf(digits, sizeof digits, "%03lld", (long long)m.page + 1);
  WCHAR page[16] = {};
  MultiByteToWideChar(0, 0, digits, -1, page, 16);
  char16_t name[conEbookPathUnits] = {};
  // A path without a backslash has no name part, so the whole path is shown.
  if (!BookMark_getfilename(m.path, name)) consel_uni_strlcpy(name, (int)sizeof name, m.path);
  std::u16string shown(name);
  if (shown.size() > 40) shown = shown.substr(0, 39) + u"~~~" + shown.substr(shown.size() - 4);
  shown += u'_';
  shown += page;
  consel_uni_strlcpy(label, conBkMarkLabelUnits * 2, shown.c_str());
}
