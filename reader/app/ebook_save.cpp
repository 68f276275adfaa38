// Loading, checking and saving the settings record. The file is read as raw bytes with a byte
// count, so a short file is known exactly; plain stdio only (the board routes it).
#include "ebook_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "consel_string.h"
#include "soc_log.h"
#include "soc_options.h"
#include "zarnof/zarnof_path.h"

// Moves the settings record between memory and reader.conf. Loading clears the record, reads
// whatever bytes exist, overlays defaults unless a whole record came in, and then checks the
// fields, so a damaged file still yields usable settings. Saving writes the record's memory as it
// is, which makes the struct layout the file format.
Ebook_SaveFile g_SaveFile;

namespace {

constexpr uint32_t conAutoTimes[] = {0, 10, 15, 20, 25, 30};

bool actual_path(char* out) { return PathVirtualToActualA(conEbookSavePath, out, 260) != 0; }

// A short record: the fields read first take their defaults, the rest stay as read.
void set_short_defaults(Ebook_SaveFile* rec) {
  rec->font = 104;
  rec->autotime = 0;
  rec->speed = 5;
  rec->pitch = 5;
  rec->textcolor = 0;
  rec->backcolor = 0xFFFFFF;
}

// No file at all: the voice and the bookmarks take their defaults too.
void set_full_defaults(Ebook_SaveFile* rec) {
  set_short_defaults(rec);
  rec->style = 1;
  rec->speaker = rec->effect = 0;
  memset(rec->marks, 0, sizeof rec->marks);
}

// Fields are unsigned, so a stored -1 reads as a huge value and falls to the default through the
// upper bound.
void in_range(uint32_t* v, uint32_t lo, uint32_t hi, uint32_t def) {
  if (*v < lo || *v > hi) *v = def;
}

bool is_auto_time(uint32_t v) {
  for (uint32_t t : conAutoTimes)
    if (v == t) return true;
  return false;
}

}  // namespace

int file_Getebooksave(Ebook_SaveFile* rec) {
  char path[260];
  FILE* f = actual_path(path) ? fopen(path, "r") : nullptr;
  if (!f) {
    SOC_ERR("Can't open file: %s \n", conEbookSavePath);
    set_full_defaults(rec);
    return 0;
  }
  // With an element size of 1 the result counts bytes, so a 100-byte file gives 100 and is
  // recognised as short.
  size_t got = fread(rec, 1, sizeof *rec, f);
  fclose(f);
  return got == sizeof *rec ? 1 : 0;
}

int file_ebooksave(const Ebook_SaveFile* rec) {
  char path[260];
  if (!actual_path(path) || !soc_options_save(path, reinterpret_cast<const char*>(rec), sizeof *rec)) {
    SOC_ERR("Can't open file: %s \n", conEbookSavePath);
    return 0;
  }
  return 1;
}

void Ebookctl_checkini(Ebook_SaveFile* rec) {
  in_range(&rec->font, 102, 108, 104);
  if (!is_auto_time(rec->autotime)) rec->autotime = 0;
  in_range(&rec->speed, 0, 10, 5);
  in_range(&rec->pitch, 0, 10, 5);
  in_range(&rec->speaker, 0, 4, 0);
  in_range(&rec->style, 0, 2, 1);
  in_range(&rec->effect, 0, 7, 0);
  if (rec->resumepage < 0) rec->resumepage = 0;
  // The paths come from raw bytes and may lack a terminator; ending them here bounds later string
  // use.
  rec->resumepath[conEbookPathUnits - 1] = 0;
  if (rec->textcolor > 0xFFFFFF) rec->textcolor = 0;
  if (rec->backcolor > 0xFFFFFF) rec->backcolor = 0xFFFFFF;
  int kept = 0;
  for (Ebook_BookMark& m : rec->marks) {
    m.path[conEbookPathUnits - 1] = 0;
    if (m.namelen < 1 || m.namelen > conEbookPathUnits || m.kind != 1) continue;
    // Good slots move down over bad ones: if 0 and 3 are good, 3 is copied to 1. kept cannot pass
    // the slot being read, so no unread slot is overwritten.
    if (&rec->marks[kept] != &m) rec->marks[kept] = m;
    ++kept;
  }
  // With all 30 kept the size is 0 and nothing is cleared.
  memset(&rec->marks[kept], 0, sizeof(Ebook_BookMark) * (size_t)(conEbookBookmarks - kept));
}

void Ebookctl_getini(Ebook_SaveFile* rec) {
  // Clearing first makes whatever a short file does not reach zero, which leaves those bookmark
  // slots empty.
  memset(rec, 0, sizeof *rec);
  // After a missing file this repeats values already set; for a short file it is the sole source
  // of defaults.
  if (!file_Getebooksave(rec)) set_short_defaults(rec);
  Ebookctl_checkini(rec);
}

void Ebookctl_saveBreakPoint(Ebook_SaveFile* rec, const char16_t* path, int page) {
  // Without this the tail of a longer former path would be saved behind the new one. A null path
  // leaves the resume path empty while the page is still stored.
  memset(rec->resumepath, 0, sizeof rec->resumepath);
  if (path) consel_uni_strlcpy(rec->resumepath, (int)sizeof rec->resumepath, path);
  rec->resumepage = page;
}

FILE* file_open(const char* path) { return path ? fopen(path, "rb") : nullptr; }

int file_read(FILE* stream, void* buffer, int count) {
  if (!stream || !buffer || count <= 0) return 0;
  auto* out = static_cast<char*>(buffer);
  int done = 0;
  while (done < count) {
    size_t piece = (size_t)std::min(512, count - done);
    size_t got = fread(out + done, 1, piece, stream);
    done += (int)got;
    // A short piece means end of file or a read error; the caller sees just the smaller count.
    if (got < piece) break;
  }
  return done;
}

long filesize(FILE* stream) {
  if (!stream) return -1;
  long at = ftell(stream);
  // A stream that cannot report or change its position gives -1.
  if (at < 0 || fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = ftell(stream);
  fseek(stream, at, SEEK_SET);
  return size;
}
