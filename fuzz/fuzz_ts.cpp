// The transport stream front over a file of the input's bytes.
#include "cdk/cdmx_types.h"
#include "fuzz_container.h"
#include "fuzz_support.h"

int fuzz_ts(const uint8_t* data, size_t size) {
  fuzz_container(CONTAINER_TYPE_TS, "/nand2/fuzz.ts", data, size);
  return 0;
}
