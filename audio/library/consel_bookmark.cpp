// Bookmarks: the 272-byte records of a file, loaded whole and written back whole when changed.
#include "consel_bookmark.h"

#include <cstdlib>
#include <cstring>

#include "consel_dbfile.h"
#include "consel_debug.h"
#include "consel_file.h"

namespace {

// consel_bookmark_loadfile
int load_file(ConselBookmark* h) {
  HANDLE file = consel_fopen(h->path, CONSEL_FILE_READ, CONSEL_OPEN_EXISTING);
  if (!file) {
    xobj_debug_linux_trylog("consel_bookmark_loadfile:open file error\n");
    return 1;
  }
  // The size is checked before any record is read, so a file that is not a whole number of records
  // adds nothing: 544 bytes pass as two records, 545 are refused. An empty file passes and gives
  // no records.
  long size = consel_fseek(file, 0, CONSEL_SEEK_END);
  if (size < 0 || size % conBookmarkBytes != 0) {
    consel_fclose(file);
    xobj_debug_linux_tryerr("consel_bookmark_loadfile:invalide file size\n");
    return 1;
  }
  consel_fseek(file, 0, CONSEL_SEEK_SET);
  unsigned char record[conBookmarkBytes];
  // Position -2 appends, so list order is file order and record n starts at byte n * 272.
  while (consel_fread(record, 1, conBookmarkBytes, file) == conBookmarkBytes)
    consel_list_addnode(h->records, -2, record, conBookmarkBytes);
  consel_fclose(file);
  return 0;
}

bool write_records(HANDLE file, void* ctx) {
  if (consel_db_write_list(file, static_cast<ConselBookmark*>(ctx)->records)) return true;
  xobj_debug_linux_tryerr("consel_bookmark_close:write file error\n");
  return false;
}

// consel_bookmark_flush
int flush(ConselBookmark* h) {
  // The open message is null, so a file that cannot be created shows up only as result 1;
  // write_records prints its own message.
  return consel_db_flush(&h->dirty, h->path, write_records, h, xobj_debug_linux_tryerr, nullptr);
}

bool valid(ConselBookmark* h, const char* message) {
  if (!h) xobj_debug_linux_tryerr(message);
  return h != nullptr;
}

}  // namespace

ConselBookmark* consel_bookmark_open(int, const char16_t* path) {
  // calloc leaves dirty at 0, so a handle closed without changes never writes its file.
  auto* h = static_cast<ConselBookmark*>(calloc(1, sizeof(ConselBookmark)));
  if (h && !consel_db_store_path(h->path, conBookmarkPathUnits, path)) {
    xobj_debug_linux_tryerr("consel_bookmark_open:invalide pathname\n");
    free(h);
    return nullptr;
  }
  if (h) h->records = consel_list_open(0);
  // Both allocation failures meet here, where h may be null; free accepts that.
  if (!h || !h->records) {
    free(h);
    xobj_debug_linux_tryerr("consel_bookmark_open:memory overflow\n");
    return nullptr;
  }
  // The result is dropped on purpose of the contract: a file that does not load still gives a
  // usable, empty handle, and the first flush after a change writes the path anew.
  load_file(h);
  return h;
}

int consel_bookmark_loadmark(ConselBookmark* h, int index, void* out) {
  if (!valid(h, "consel_bookmark_loadmark:invalide handle\n") || !out) return 2;
  // Cleared before the lookup, so a wrong index leaves 272 zero bytes in out, while a bad handle
  // leaves out untouched.
  memset(out, 0, conBookmarkBytes);
  const void* r = index >= 0 ? consel_list_getnodeptr(h->records, index) : nullptr;
  if (!r) return 2;
  memcpy(out, r, conBookmarkBytes);
  return 0;
}

int consel_bookmark_addmark(ConselBookmark* h, int index, const void* record) {
  if (!valid(h, "consel_bookmark_addmark:invalide handle\n") || !record) return 2;
  // dirty is set only after the list took the record; a refused position causes no write.
  if (!consel_list_addnode(h->records, index, record, conBookmarkBytes)) return 2;
  h->dirty = 1;
  return 0;
}

int consel_bookmark_delmark(ConselBookmark* h, int index) {
  if (!valid(h, "consel_bookmark_delmark:invalide handle\n")) return 2;
  // -1 succeeds on an empty list too, and still marks the file for writing.
  if (index == -1)
    consel_list_delall(h->records);
  else if (!consel_list_delnode(h->records, index))
    return 2;
  h->dirty = 1;
  return 0;
}

int consel_bookmark_flushfile(ConselBookmark* h) { return h ? flush(h) : 2; }

void consel_bookmark_close(ConselBookmark* h) {
  if (!valid(h, "consel_bookmark_close:invalide handle\n")) return;
  // Flush must come before the list is released, because write_records walks it. Its result is not
  // passed on, so a caller that needs to know calls consel_bookmark_flushfile first.
  flush(h);
  consel_list_close(h->records);
  free(h);
}

int consel_bookmark_gettotalcount(ConselBookmark* h) {
  return valid(h, "consel_bookmark_gettotalcount:invalide handle\n") ? consel_list_getcount(h->records) : 0;
}

void* consel_bookmark_loadmarkptr(ConselBookmark* h, int index) {
  if (!valid(h, "consel_bookmark_loadmarkptr:invalide handle\n") || index < 0) return nullptr;
  // Changing the record through this pointer does not set dirty, so such an edit alone is not
  // written.
  return consel_list_getnodeptr(h->records, index);
}
