// The video front end's fuzz targets.
#include "fuzz_support.h"

const fuzz_target conFuzzTargets[] = {{"subtitle", fuzz_subtitle}, {"options", fuzz_options}};
const size_t conFuzzTargetCount = sizeof conFuzzTargets / sizeof conFuzzTargets[0];
