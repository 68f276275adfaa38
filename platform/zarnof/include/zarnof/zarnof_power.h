// Power and clock presets of the platform: the LCD backlight, the infrared receiver and the
// CPU and memory-bus clock presets. On the simulated board each call is recorded, one line per
// call in the device root's board/zarnof.hw.log ("BacklightPowerOff", "EnableInfrared 1",
// "zar_cpu_ckc_set 2" ...), where every process of the device appends.
#pragma once

#include "zarnof/zarnof_types.h"

BOOL BacklightPowerOn();
BOOL BacklightPowerOff();
BOOL EnableInfrared(BOOL enable);
int zar_cpu_ckc_set(int preset);
int zar_bus_ckc_set(int preset);

// The record's path inside the device root (for tests); false without a root.
bool zar_hw_log_path(char* out, size_t out_len);
