// Which removable storage devices (the SD card and two USB disks) are present, and their changes.
#pragma once

#include <cstdint>

struct Soc_Device {
  char hdd1_mount[1032];
  char hdd2_mount[1032];
  char sd_mount[1032];
  int32_t hdd1;
  int32_t hdd2;
  int32_t sd;
  int32_t hdd1_prev;
  int32_t hdd2_prev;
  int32_t sd_prev;
  int32_t count;
};
static_assert(sizeof(Soc_Device) == 3124);

void SOC_Device_Init();
void SOC_Device_Deinit();
int SOC_Device_Check_SD();
int SOC_Device_Check_HDD1();
int SOC_Device_Check_HDD2();
// Re-checks the SD card, HDD 1 and HDD 2, prints each change, counts the devices present.
void SOC_Device_Checking();
int SOC_Device_Get_Device_Num();
int SOC_Device_Get_SD_Flag();
int SOC_Device_Get_HDD1_Flag();
int SOC_Device_Get_HDD2_Flag();
