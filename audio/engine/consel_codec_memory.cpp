/*
 * Sets the reserve before sizing the pool, then refuses when nothing is left past it.
 */
#include "consel_codec_memory.h"

#include "soc_log.h"
#include "sys/sys_physical.h"

int consel_codec_memory_init() {
  sys_physical_set_reserve(CONSEL_CODEC_RESERVE);
  sys_init_physical_size();
  if (sys_physical_left() == 0) {
    soc_log_error("codec memory: no pool past the reserve\n");
    return -1;
  }
  return 0;
}
