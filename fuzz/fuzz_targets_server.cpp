// The playback server's fuzz targets: the command block, the TV's EDID and the container fronts.
#include "fuzz_support.h"

const fuzz_target conFuzzTargets[] = {
    {"command", fuzz_command}, {"edid", fuzz_edid}, {"mpg", fuzz_mpg}, {"ts", fuzz_ts}, {"rmff", fuzz_rmff}};
const size_t conFuzzTargetCount = sizeof conFuzzTargets / sizeof conFuzzTargets[0];
