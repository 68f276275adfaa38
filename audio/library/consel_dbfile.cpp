// The whole-file write of the databases and their shared record handling.
#include "consel_dbfile.h"

#include <cstdio>
#include <cstring>

#include "consel_bytes.h"
#include "consel_debug.h"
#include "consel_file.h"
#include "consel_string.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_path.h"

namespace {

// A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for two units), so 1028
// units need up to 3084 of these 3100 bytes.
constexpr int conActualPath = 3 * conDbTmpUnits + 16;  // UTF-8 of the longest stored path

// The target's name with ".tmp" behind it, in the same folder (one file system for the rename).
bool tmp_path(const char16_t* path, char16_t* tmp) {
  int bytes = consel_uni_strlen(path);
  // The length is in bytes, hence the halving. The longest path fits exactly: 1023 units, 4 for
  // the suffix and the terminator make 1028.
  if (bytes == 0 || bytes / 2 > conDbPathUnits) return false;
  memcpy(tmp, path, (size_t)bytes);
  // Five units, so the terminator is copied along with the suffix.
  memcpy(tmp + bytes / 2, u".tmp", 5 * sizeof(char16_t));
  return true;
}

// The platform has no rename of its own: rename the actual paths.
bool rename_over(const char16_t* from, const char16_t* to) {
  char a[conActualPath], b[conActualPath];
  return PathVirtualToActual(from, a, sizeof a) && PathVirtualToActual(to, b, sizeof b) && rename(a, b) == 0;
}

}  // namespace

// The target is not touched until the rename, so a failure at an earlier step leaves its content
// alone.
int consel_db_replace(const char16_t* path, ConselDbWriteFn write, void* ctx) {
  char16_t tmp[conDbTmpUnits];
  if (!path || !tmp_path(path, tmp)) return CONSEL_DB_OPEN_FAILED;
  HANDLE file = consel_fopen(tmp, CONSEL_FILE_WRITE, CONSEL_CREATE_ALWAYS);
  if (!file) return CONSEL_DB_OPEN_FAILED;
  bool ok = write(file, ctx);
  // Closed on success and failure alike, before the temporary file is renamed or deleted.
  consel_fclose(file);
  if (ok) {
    // Synced before the rename, so the final name does not come to stand for data still waiting to
    // be written; the second sync below follows the rename itself.
    consel_fsync();
    ok = rename_over(tmp, path);
    if (!ok) xobj_debug_linux_tryerr("consel_db_replace:rename file error\n");
  }
  if (!ok) {
    DeleteFileW(tmp);
    return CONSEL_DB_WRITE_FAILED;
  }
  consel_fsync();
  return CONSEL_DB_WRITTEN;
}

int consel_db_flush(uint32_t* dirty, const char16_t* path, ConselDbWriteFn write, void* ctx,
                    void (*print)(const char*), const char* open_error) {
  if (!*dirty) return 0;
  int r = consel_db_replace(path, write, ctx);
  // Only the open failure is reported here: the write callback and the rename print their own
  // messages.
  if (r == CONSEL_DB_OPEN_FAILED && open_error) print(open_error);
  // dirty stays set on both kinds of failure, so the next flush tries again.
  if (r != CONSEL_DB_WRITTEN) return 1;
  *dirty = 0;
  return 0;
}

int consel_db_load(const char16_t* path, const ConselDbFormat& format, void* handle) {
  HANDLE file = consel_fopen(path, CONSEL_FILE_READ, CONSEL_OPEN_EXISTING);
  if (!file) {
    xobj_debug_linux_trylog(format.open_error);
    return 1;
  }
  // Aligned so that a format's callbacks can view the bytes as their header struct. header_bytes
  // must not exceed this buffer.
  alignas(8) unsigned char header[conDbWorkBytes];
  int r = 1;
  if (consel_fread(header, 1, format.header_bytes, file) != format.header_bytes) {
    xobj_debug_linux_trylog(format.read_error);
  } else if (!format.header_valid(header)) {
    xobj_debug_linux_trylog(format.head_error);
  } else if (!format.read_records(file, header, handle)) {
    xobj_debug_linux_trylog(format.read_error);
    // Records read before the damage are already in the list, so everything goes, including
    // entries from before the load. The open and header failures above add nothing and leave the
    // lists alone.
    format.clear(handle);
  } else {
    r = 0;
  }
  consel_fclose(file);
  return r;
}

bool consel_db_read_section(HANDLE file, ConselList* list, uint32_t size, ConselDbCheckFn check) {
  unsigned char record[conDbWorkBytes];
  // 64 bits wide, so sum + len cannot wrap when size is near the 32-bit limit.
  uint64_t sum = 0;
  while (sum < size) {
    if (consel_fread(record, 1, 2, file) != 2) return false;
    uint32_t len = consel_le16(record);
    // The length counts its own two bytes. The last test keeps a record inside the section: with
    // size 20 and 14 bytes consumed, a length of 10 would reach 24 and is refused.
    if (len < 3 || len > conDbWorkBytes || sum + len > size) return false;
    if (consel_fread(record + 2, 1, (int)len - 2, file) != (int)len - 2) return false;
    // Records accepted earlier stay in the list when a later one fails; emptying it is left to the
    // caller.
    if (!check(record, len) || !consel_list_addnode(list, -2, record, (int)len)) return false;
    sum += len;
  }
  return true;
}

bool consel_db_write_list(HANDLE file, ConselList* list) {
  // The cursor starts at 0 and is carried from call to call, which also sets size for each record,
  // so the list must not change during the walk.
  ConselListCursor at = 0;
  int size = 0;
  for (int i = 0, n = consel_list_getcount(list); i < n; ++i) {
    const void* record = consel_list_enumnodeptrex(list, &at, &size);
    if (!record || consel_fwrite(record, 1, size, file) != size) return false;
  }
  return true;
}

// Headers store this sum, so it has to cover the same records that consel_db_write_list puts out.
uint32_t consel_db_list_bytes(ConselList* list) {
  ConselListCursor at = 0;
  int size = 0;
  uint32_t sum = 0;
  for (int i = 0, n = consel_list_getcount(list); i < n; ++i)
    if (consel_list_enumnodeptrex(list, &at, &size)) sum += (uint32_t)size;
  return sum;
}

int consel_db_find_text(ConselList* list, int text_at, const char16_t* text, int bytes) {
  ConselListCursor at = 0;
  int size = 0;
  for (int i = 0, n = consel_list_getcount(list); i < n; ++i) {
    const auto* r = static_cast<const unsigned char*>(consel_list_enumnodeptrex(list, &at, &size));
    // The size tests come before memcmp so it cannot read past the record. A three-unit path has 6
    // text bytes and, with text_at 4, needs a record of at least 10. Comparing bytes makes upper
    // and lower case differ.
    if (r && size >= text_at && consel_le16(r + 2) == bytes && size - text_at >= bytes &&
        memcmp(r + text_at, text, (size_t)bytes) == 0)
      return i;
  }
  return -1;
}

int consel_db_record_text(const unsigned char* record, int text_at, const char16_t** text) {
  // The text is not terminated here; callers must go by the returned byte count.
  if (text) *text = reinterpret_cast<const char16_t*>(record + text_at);
  return consel_le16(record + 2);
}

bool consel_db_store_path(char16_t* dst, int units, const char16_t* path) {
  int bytes = consel_uni_strlen(path);
  // units leaves out the terminator, so dst needs units + 1. An empty path is accepted here, but
  // tmp_path refuses it when the file is to be written.
  if (!path || bytes / 2 > units) return false;
  memcpy(dst, path, (size_t)bytes);
  dst[bytes / 2] = 0;
  return true;
}
