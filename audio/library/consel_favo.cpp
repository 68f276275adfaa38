// Favourites: the path records of "D:\FAVO.BIN", loaded whole and written back whole.
#include "consel_favo.h"

#include <cstdlib>
#include <cstring>

#include "consel_bytes.h"
#include "consel_debug.h"
#include "consel_file.h"
#include "consel_string.h"

namespace {

// The nine letters are followed by three zero bytes, and the header check compares all twelve.
constexpr char conFavoName[12] = "FAVO_INFO";

int favo_error(const char* message, int result) {
  xobj_debug_linux_tryerr(message);
  return result;
}

// A path of 1 to 254 units, even, within its record.
bool record_valid(const unsigned char* r, uint32_t len) {
  uint32_t bytes = consel_le16(r + 2);
  // The first test guards the subtraction, which would wrap for a length below 4. With a length of
  // 10, a path of 6 bytes passes and one of 8 does not. The 512-byte work record sets the upper
  // limit: 512 - 4 = 508 bytes, or 254 units.
  return len >= conFavoRecordHead && bytes != 0 && bytes % 2 == 0 && bytes <= len - conFavoRecordHead;
}

bool header_valid(const void* header) {
  ConselFavoHeader hd;
  memcpy(&hd, header, sizeof hd);
  // The sum is taken in 64 bits: a data_size of 0xFFFFFFF0 plus 32 would otherwise wrap to 16 and
  // could match a small file_size.
  return hd.version == conFavoVersion && memcmp(hd.name, conFavoName, sizeof hd.name) == 0 &&
         hd.header_size == conFavoHeaderBytes && (uint64_t)hd.data_size + conFavoHeaderBytes == hd.file_size &&
         hd.records_at == conFavoHeaderBytes;
}

bool read_records(HANDLE file, const void* header, void* handle) {
  auto* h = static_cast<ConselFavo*>(handle);
  const auto* hd = static_cast<const ConselFavoHeader*>(header);
  // Reading goes on right behind the header without a seek, which is why header_valid insists that
  // records_at is 32.
  if (!consel_db_read_section(file, h->records, hd->data_size, record_valid)) return false;
  // Reached only after a complete load; a damaged file leaves dirty as it was.
  h->dirty = 0;
  return true;
}

void clear(void* handle) { consel_list_delall(static_cast<ConselFavo*>(handle)->records); }

// consel_db_load runs these callbacks in order: header_valid, then read_records, and clear only
// when the records are damaged.
constexpr ConselDbFormat conFavoFormat = {
    conFavoHeaderBytes,         "consel_favo_play:open file error\n", "consel_favo_play:read file error\n",
    "consel_favo_play:invalide file head check\n", header_valid, read_records, clear,
};

// consel_favo_flushex
bool write_file(HANDLE file, void* ctx) {
  auto* h = static_cast<ConselFavo*>(ctx);
  ConselFavoHeader hd{};
  // The sizes are summed first because the header goes out ahead of the records. Records of 10 and
  // 14 bytes give a data_size of 24 and a file_size of 56.
  hd.data_size = consel_db_list_bytes(h->records);
  hd.file_size = hd.data_size + conFavoHeaderBytes;
  hd.header_size = conFavoHeaderBytes;
  hd.version = conFavoVersion;
  memcpy(hd.name, conFavoName, sizeof hd.name);
  hd.records_at = conFavoHeaderBytes;
  if (consel_fwrite(&hd, 1, sizeof hd, file) == (int)sizeof hd && consel_db_write_list(file, h->records)) return true;
  xobj_debug_linux_trylog("consel_favo_flushex:write file error\n");
  return false;
}

int flush(ConselFavo* h) {
  return consel_db_flush(&h->dirty, h->path, write_file, h, xobj_debug_linux_trylog,
                         "consel_favo_flushex:open file error\n");
}

// The key record of path in the work record; its path bytes, or -1 when it does not fit.
int make_key(ConselFavo* h, const char16_t* path) {
  int bytes = consel_uni_strlen(path);
  if (bytes == 0 || bytes / 2 > conFavoPathUnits) return -1;
  // The record length includes the 4 head bytes: a three-unit path stores 10, then 6, then its 6
  // bytes. The longest path fills the work record exactly, so the unit check above must stay ahead
  // of these writes.
  consel_put16(h->work, (uint16_t)(bytes + conFavoRecordHead));
  consel_put16(h->work + 2, (uint16_t)bytes);
  memcpy(h->work + conFavoRecordHead, path, (size_t)bytes);
  return bytes;
}

}  // namespace

// write_file and header_valid take sizeof hd.name bytes from this array, so it must be as long as
// the header's name field.
static_assert(sizeof conFavoName == 12);

// Nothing is loaded yet and the path is empty. Until consel_favo_play stores one, a flush with
// changes cannot create the file and returns 1.
ConselFavo* consel_favo_open() {
  auto* h = static_cast<ConselFavo*>(calloc(1, sizeof(ConselFavo)));
  if (h) h->records = consel_list_open(0);
  if (!h || !h->records) {
    free(h);
    xobj_debug_linux_tryerr("consel_favo_open:memory overflow\n");
    return nullptr;
  }
  return h;
}

int consel_favo_play(ConselFavo* h, const char16_t* path) {
  if (!h) return favo_error("consel_favo_play:invalude handle h\n", 2);
  // The path is kept even when the load then fails, so favourites added after a result of 1 are
  // still written there.
  if (!consel_db_store_path(h->path, conDbPathUnits, path)) return favo_error("consel_favo_play:invalide pathname\n", 2);
  return consel_db_load(h->path, conFavoFormat, h);
}

int consel_favo_addfile(ConselFavo* h, const char16_t* path, int check) {
  if (!h || !path) return favo_error("consel_favo_addfile:invalide handle h or pathname\n", 2);
  int bytes = make_key(h, path);
  if (bytes < 0) return favo_error("consel_favo_addfile:pathname is empty or too long\n", 2);
  // An existing path counts as success and leaves dirty alone, so adding it again causes no write.
  if (check && consel_db_find_text(h->records, conFavoRecordHead, path, bytes) >= 0) return 0;
  if (!consel_list_addnode(h->records, -2, h->work, bytes + conFavoRecordHead)) return 2;
  h->dirty = 1;
  return 0;
}

int consel_favo_delfile(ConselFavo* h, const char16_t* path) {
  if (!h || !path) return favo_error("consel_favo_delfile:invalide handle h\n", 2);
  // Finds the first match only. Paths added twice with check 0 need one call for each copy.
  int i = consel_db_find_text(h->records, conFavoRecordHead, path, consel_uni_strlen(path));
  if (i < 0) {
    xobj_debug_linux_trylog("consel_favo_delfile:can not find file\n");
    return 2;
  }
  consel_list_delnode(h->records, i);
  h->dirty = 1;
  return 0;
}

int consel_favo_delfileex(ConselFavo* h, int index) {
  if (!h) return favo_error("consel_favo_delfileex:invalide handle h\n", 2);
  h->dirty = 1;  // even for a wrong index, as it always was: at worst an unchanged file is written
  return consel_list_delnode(h->records, index) ? 0 : 2;
}

int consel_favo_delall(ConselFavo* h) {
  if (!h) return favo_error("consel_favo_delall:invalide handle h\n", 2);
  consel_list_delall(h->records);
  h->dirty = 1;
  return 0;
}

int consel_favo_enumfileex(ConselFavo* h, int index, const char16_t** path) {
  if (!h || index < 0) return favo_error("consel_favo_enumfileex:invalide handle h\n", 0);
  // The end of the list is not an error and prints nothing. Stored paths are never empty, so a
  // caller can count up from 0 until it gets 0.
  if (index >= consel_list_getcount(h->records)) return 0;
  const auto* r = static_cast<const unsigned char*>(consel_list_getnodeptr(h->records, index));
  return r ? consel_db_record_text(r, conFavoRecordHead, path) : 0;
}

int consel_favo_enumfile(ConselFavo* h, int index, char16_t* buffer) {
  if (!h || !buffer) return favo_error("consel_favo_enumfile:invalide handle h\n", 0);
  const char16_t* path = nullptr;
  int bytes = consel_favo_enumfileex(h, index, &path);
  if (bytes > 0) memcpy(buffer, path, (size_t)bytes);
  // Also runs when no path was found, leaving an empty string in buffer. The longest path puts the
  // terminator at index 254, the last of the 255 units.
  buffer[bytes / 2] = 0;
  return bytes;
}

int consel_favo_flush(ConselFavo* h) { return h ? flush(h) : favo_error("consel_favo_flush:invalide handle h\n", 2); }

void consel_favo_close(ConselFavo* h) {
  if (!h) {
    favo_error("consel_favo_close:invalide handle h\n", 0);
    return;
  }
  // Written before the list is released. A failed write is not reported to the caller, and the
  // changes go with the handle; consel_favo_flush gives the result while they can still be kept.
  flush(h);
  consel_list_close(h->records);
  free(h);
}
