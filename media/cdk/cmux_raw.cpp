// The raw stream writer over the service table's file functions.
#include <cstdio>

#include "cdk/cdk_core.h"
#include "cdk/cmux.h"
#include "soc_log.h"

FILE* gsfpRawOutFile;

const cmux_func_t gspfCMuxList[CDK_CMUX_SLOTS] = {nullptr, nullptr, cmux_raw};

namespace {

// Closes the open file; false when its buffered bytes could not be stored.
bool raw_close() {
  if (!gsfpRawOutFile) return true;
  int r = cdk_fclose(gsfpRawOutFile);
  gsfpRawOutFile = nullptr;
  if (r != 0) soc_log_error("[CMUX] cmux_raw file close failed \n");
  return r == 0;
}

int raw_open(const cmux_open_t* rec) {
  bool closed = raw_close();  // a second open keeps every byte of the first file
  const char* path = rec ? rec->path : nullptr;
  gsfpRawOutFile = path && cdk_fopen ? cdk_fopen(path, "wb") : nullptr;
  if (!gsfpRawOutFile) {
    soc_log_error("[CMUX:%s] cmux_raw file open failed \n", path ? path : "");
    return CMUX_ERR_OPEN;
  }
  return closed ? 0 : CMUX_ERR_WRITE;
}

int raw_write(const cmux_write_t* rec) {
  if (!gsfpRawOutFile || !rec || !rec->count) return 0;
  size_t n = rec->data ? cdk_fwrite(rec->data, 1, rec->count, gsfpRawOutFile) : 0;
  if (n < rec->count) {
    soc_log_info("[CMUX] cmux_raw wrote %zu of %u bytes \n", n, rec->count);
    return CMUX_ERR_WRITE;
  }
  return 0;
}

}  // namespace

int cmux_raw(int op, void*, void* record) {
  switch (op) {
    case CMUX_OPEN:
      return raw_open(static_cast<const cmux_open_t*>(record));
    case CMUX_WRITE:
      return raw_write(static_cast<const cmux_write_t*>(record));
    case CMUX_CLOSE:
      return raw_close() ? 0 : CMUX_ERR_WRITE;
    default:
      return 0;
  }
}
