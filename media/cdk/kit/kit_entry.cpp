/*
 * Builds and tears down the handle that container entries share: a block from the caller's malloc
 * that starts with kit_entry_t and owns one demuxing engine. The handle is published before the
 * engine opens, so a failed open leaves its error readable and must still be closed. Closing ends
 * the engine first, then gives the block back through the free function stored at open.
 */
#include "cdk/kit/kit_entry.h"

#include <cstring>

void kit_funcs_from_table(kit_funcs_t* f, const cdk_service_table_t* t, bool with_64bit) {
  *f = {};
  f->malloc = t->malloc;
  f->free = t->free;
  f->memcpy = t->memcpy;
  f->memset = t->memset;
  f->memmove = t->memmove;
  f->realloc = t->realloc;
  f->fopen = t->fopen;
  f->fread = t->fread;
  f->fseek = t->fseek;
  f->ftell = t->ftell;
  f->fwrite = t->fwrite;
  f->fclose = t->fclose;
  f->feof = t->feof;
  // Without these two the pointers stay null, and the engine falls back to fseek and ftell, whose
  // offsets are limited to a long.
  if (with_64bit) {
    f->fseek64 = t->fseek64;
    f->ftell64 = t->ftell64;
  }
}

int kit_entry_fail(kit_entry_t* e, int code, const char* message) {
  if (e) e->error = {code, message, 0};
  return code;
}

int kit_entry_open(void** handle, const kit_funcs_t* funcs, const char* path, const kit_lavf_config_t* config,
                   kit_dmx_info_t** info, size_t size) {
  if (!handle || !funcs || !funcs->malloc || !funcs->free) return KIT_ERR_ARG;
  kit_entry_close(handle);
  if (size < sizeof(kit_entry_t)) size = sizeof(kit_entry_t);
  kit_entry_t* e = static_cast<kit_entry_t*>(funcs->malloc(size));
  if (!e) return KIT_ERR_MEMORY;
  std::memset(static_cast<void*>(e), 0, size);
  e->wanted = 1;
  e->free = funcs->free;
  *handle = e;
  int r = kit_lavf_open(&e->lavf, funcs, path, config);
  if (r < 0) {
    const char* msg = r == KIT_ERR_OPEN ? "file open failed" : r == KIT_ERR_STREAM ? "no stream" : "not a valid file";
    return kit_entry_fail(e, r, msg);
  }
  if (info) *info = kit_lavf_info(e->lavf);
  return KIT_OK;
}

void kit_entry_close(void** handle) {
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return;
  if (e->lavf) kit_lavf_close(e->lavf);
  *handle = nullptr;
  e->free(e);
}

int kit_end_code(int wanted) { return wanted == 1 ? -2 : wanted == 2 ? -3 : -1; }
