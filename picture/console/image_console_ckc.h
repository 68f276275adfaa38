// The picture console's CPU and memory-bus clock setters ("cclk", "mclk"): its own memory-bus
// table of 28 items. An item outside its table, a device that does not open or a request
// that fails prints its message and ends the process with status -1.
#pragma once

#include <cstdint>

namespace image_console {

extern const int FmbusItemValue[28];

void cpu_ckc_set(int item);  // 0-59, the framework's CPU presets
void bus_ckc_set(int item);  // 0-27

}  // namespace image_console
