// Clock control through "/dev/soc-ioctl-ckc": CPU, memory-bus and peripheral-bus presets chosen
// by item, peripheral and display-bus gates, and the current clocks read back as items.
// A set that fails ends the process (status 255) after its message.
#pragma once

// Presets in units of 100 Hz: CPU by index 0-59, memory bus by index 0-23, peripheral buses
// item n (1-34) at index n - 1.
extern const int FcoreItemValue[60];
extern const int FmbusItemValue[24];
extern const int FbusItemValue[34];

void cpu_ckc_set(int index);
void bus_ckc_set(int index);
// bus: 1 graphics, 2 video, 3 video codec, 4 display, 5 SMU, 6 I/O.
int fbus_ckc_set(unsigned char* item, int bus);
void peri_ckc_off(int index);
void ddi_ckc_set(int index, int value);
void etc_ckc_on(int index);
// clock 0 the CPU, 1-6 a peripheral bus -> item of the read-back list, 0 when not in it, -1 on failure.
int cur_ckc_get(int clock);

// The read-back lists: item (1-based) -> frequency, 0 outside them.
int get_cpu_ckc(int item);
int get_mem_ckc(int item);
int get_fbus_ckc(int item);

int set_ckc_vpu_start(int value);
int set_ckc_vpu_end(int value);
int etc_ckc_off(int value);
