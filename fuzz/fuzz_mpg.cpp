// The MPEG program stream front over a file of the input's bytes.
#include "cdk/cdmx_types.h"
#include "fuzz_container.h"
#include "fuzz_support.h"

int fuzz_mpg(const uint8_t* data, size_t size) {
  fuzz_container(CONTAINER_TYPE_MPG, "/nand2/fuzz.mpg", data, size);
  return 0;
}
