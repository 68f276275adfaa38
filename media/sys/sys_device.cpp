// A device is present while its node exists; its medium's bytes play no part.
#include "soc_log.h"
#include "sys/sys_device.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

Soc_Device g_SocDevice;

// Any stat failure, not just a missing node, counts as absent. The result is strictly 0 or 1,
// which the sum in SOC_Device_Checking relies on.
int node_present(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? 1 : 0;
}

void check_one(int32_t* present, int32_t* prev, int now, const char* name) {
  *prev = *present;
  *present = now;
  // Logs changes alone, so repeated polling stays quiet.
  if (*present != *prev) soc_log_info(" %s Plug %s\n", name, *present ? "In" : "Out");
}

}  // namespace

// Clears the remembered flags too, so the next check logs a device that is already there as
// plugged in.
void SOC_Device_Init() { memset(&g_SocDevice, 0, sizeof g_SocDevice); }

void SOC_Device_Deinit() { memset(&g_SocDevice, 0, sizeof g_SocDevice); }

int SOC_Device_Check_SD() { return node_present("/dev/mmc/mmcblk0"); }

int SOC_Device_Check_HDD1() { return node_present("/dev/sda1"); }

int SOC_Device_Check_HDD2() { return node_present("/dev/sdb1"); }

// Meant to be called repeatedly: the getters below return what the latest call stored and do not
// look at the nodes themselves.
void SOC_Device_Checking() {
  Soc_Device& d = g_SocDevice;
  check_one(&d.sd, &d.sd_prev, SOC_Device_Check_SD(), "SD Card");
  check_one(&d.hdd1, &d.hdd1_prev, SOC_Device_Check_HDD1(), "HDD 1");
  check_one(&d.hdd2, &d.hdd2_prev, SOC_Device_Check_HDD2(), "HDD 2");
  d.count = d.hdd1 + d.sd + d.hdd2;
}

int SOC_Device_Get_Device_Num() { return g_SocDevice.count; }

int SOC_Device_Get_SD_Flag() { return g_SocDevice.sd; }

int SOC_Device_Get_HDD1_Flag() { return g_SocDevice.hdd1; }

int SOC_Device_Get_HDD2_Flag() { return g_SocDevice.hdd2; }
