// The RealMedia front over a file of the input's bytes.
#include "cdk/cdmx_types.h"
#include "fuzz_container.h"
#include "fuzz_support.h"

int fuzz_rmff(const uint8_t* data, size_t size) {
  fuzz_container(CONTAINER_TYPE_RMFF, "/nand2/fuzz.rm", data, size);
  return 0;
}
