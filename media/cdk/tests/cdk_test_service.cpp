/*
 * Supplies the service table through which the tests give the kit its memory and file functions.
 * Most entries are the C library's own; open, read, seek and close go through wrappers that count
 * calls in g_cdk_test_service and can fail reads or seeks on request. A test builds the table,
 * registers it and then sets the failures it wants, since building the table clears them.
 */
#include "cdk_test_service.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "board/board.h"
#include "cdk/cdk_core.h"

cdk_test_service_t g_cdk_test_service;

namespace {
FILE* t_fopen(const char* p, const char* m) {
  ++g_cdk_test_service.fopen_calls;
  return std::fopen(p, m);
}
size_t t_fread(void* b, size_t s, size_t c, FILE* f) {
  cdk_test_service_t& t = g_cdk_test_service;
  // A refused read is not counted, so the counter stays at the limit and later reads fail too:
  // with a limit of 2, two reads go through and the third returns 0.
  if (t.fail_reads_after >= 0 && t.fread_calls >= t.fail_reads_after) return 0;
  ++t.fread_calls;
  return std::fread(b, s, c, f);
}
int t_fseek(FILE* f, long o, int w) {
  ++g_cdk_test_service.fseek_calls;
  return g_cdk_test_service.fail_seeks ? -1 : std::fseek(f, o, w);
}
int t_fseeko(FILE* f, off_t o, int w) {
  ++g_cdk_test_service.fseek_calls;
  // Shares the counter and the failure switch with t_fseek, so a test need not know which of the
  // two seeks the kit uses.
  return g_cdk_test_service.fail_seeks ? -1 : fseeko(f, o, w);
}
int t_fclose(FILE* f) {
  ++g_cdk_test_service.fclose_calls;
  return std::fclose(f);
}
}  // namespace

cdk_service_table_t cdk_test_service_table() {
  g_cdk_test_service = {};
  // Slots not filled below stay null, and tests rely on that, for instance for cdk_unlink.
  cdk_service_table_t t = {};
  t.malloc = std::malloc;
  t.nc_malloc = std::malloc;
  t.free = std::free;
  t.nc_free = std::free;
  t.memcpy = std::memcpy;
  t.memset = std::memset;
  t.realloc = std::realloc;
  t.memmove = std::memmove;
  t.calloc = std::calloc;
  t.fopen = t_fopen;
  t.fread = t_fread;
  t.fseek = t_fseek;
  t.ftell = std::ftell;
  t.fwrite = std::fwrite;
  t.fclose = t_fclose;
  t.feof = std::feof;
  t.fflush = std::fflush;
  t.fseek64 = t_fseeko;
  t.ftell64 = ftello;
  return t;
}

void* cdk_test_register(cdk_service_table_t* table) {
  void* handle = nullptr;
  // Create has to come first, because registering on a null handle is refused with -5.
  SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr);
  cdk_set_service_arg_t arg = {3, table, 1, 1, 1, 0, 1, 1};
  SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &handle, &arg);
  return handle;
}

std::string cdk_test_case_name(const char* file) {
  std::string n = file;
  // The cast is needed because isalnum is undefined for negative char values other than EOF.
  std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum((unsigned char)ch); }, '_');
  return n;
}

std::string cdk_test_write_file(const char* name, const void* data, size_t len) {
  std::string path = std::string(board_root()) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    // Empty data may come with a null pointer, so the write is skipped, but the empty file still
    // exists.
    if (len) std::fwrite(data, 1, len, f);
    std::fclose(f);
  }
  return path;
}
