// libFuzzer's entry for one target, chosen at build time (FUZZ_ONE names its function).
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_root_ensure();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_ONE(data, size); }
