/*
 * Builds the table of functions a program registers with the kit, and takes a kit instance down
 * again. Teardown closes the codec, destroys the instance and then gives back the mappings, in
 * that order; a failed close is logged and the remaining steps still run.
 */
#include "cdk/cdk_service.h"

#include <cstring>

#include "cdk/cdk_core.h"
#include "soc_log.h"
#include "sys/soc_file.h"
#include "sys/soc_mem.h"
#include "sys/sys_physical.h"

cdk_service_table_t cdk_device_service_table() {
  // Zeroing first leaves the slots not assigned below, unlink and the three unused ones, null.
  cdk_service_table_t t = {};
  t.malloc = SOC_malloc;
  t.nc_malloc = SOC_malloc;
  t.free = SOC_free;
  t.nc_free = SOC_free;
  t.memcpy = std::memcpy;
  t.memset = std::memset;
  t.realloc = SOC_realloc;
  t.memmove = std::memmove;
  t.calloc = SOC_calloc;
  t.sys_malloc_physical_addr = sys_malloc_physical_addr;
  t.sys_free_physical_addr = sys_free_physical_addr;
  t.sys_malloc_virtual_addr = sys_malloc_virtual_addr;
  t.sys_free_virtual_addr = sys_free_virtual_addr;
  t.fopen = SOC_fopen;
  t.fread = SOC_fread;
  t.fseek = SOC_fseek;
  t.ftell = SOC_ftell;
  t.fwrite = SOC_fwrite;
  t.fclose = SOC_fclose;
  t.feof = SOC_feof;
  t.fflush = SOC_fflush;
  t.fseek64 = SOC_fseeko;
  t.ftell64 = SOC_ftello;
  return t;
}

void cdk_engine_kit_teardown(void** handle) {
  if (!*handle) return;
  soc_log_info("[CDK_TESTER] CDK_COMMAND_CLOSE");
  int r = SOC_CDK_PROC(CDK_COMMAND_CLOSE, handle, nullptr);
  if (r < 0) soc_log_error("[CDK_TESTER] Error %d!!\n", r);
  soc_log_info("[CDK_TESTER] CDK_COMMAND_DESTROY");
  SOC_CDK_PROC(CDK_COMMAND_DESTROY, handle, nullptr);
  SOC_CDK_FreeRegBaseAddr();
  SOC_CDK_FreeBitstreamBufAddr();
  *handle = nullptr;
}
