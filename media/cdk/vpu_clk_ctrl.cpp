// The codec's peripheral bus clocks: like fbus_ckc_set, but a failure answers -1 instead of
// ending the process.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "board/ckc_ioctl.h"
#include "soc_log.h"
#include "sys/sys_ckc.h"
#include "cdk/venc_types.h"

// Sets a peripheral bus clock through the ckc device, reading the bus record before and after the
// change, and returns 0 only if all three requests succeed. The init and deinit functions below
// use it to raise and lower both codec buses.
int vpu_fbus_ckc_set(unsigned char* item, int bus_kind) {
  soc_log_info("fbus_ckc_set %d\n", bus_kind);
  if (!item || *item < 1 || *item > 34) {
    soc_log_info("Enter fbus value (1 ~ %d)\n", 34);
    return -1;
  }
  // Items count from 1, so item 31 reads entry 30.
  int freq = FbusItemValue[*item - 1];
  soc_log_info("ckc_src : %d\n", freq);
  const char* dev = "/dev/soc-ioctl-ckc";
  int fd = open(dev, O_RDONLY);
  if (fd < 0) {
    soc_log_info("Can't open device file : %s\n", dev);
    return -1;
  }
  ckc_ioctl_record rec;
  std::memset(&rec, 0, sizeof rec);
  rec.pbus_id = bus_kind == 2 ? 5 : bus_kind == 3 ? 6 : 0;
  int rc = -1;
  if (ioctl(fd, CKC_IOCTL_GET_PBUS, &rec) < 0) {
    soc_log_error("ioctl error");
  } else {
    soc_log_info("Before PeriFreq(FBUS) : %d\n", rec.cur_pbus);
    // Only the frequency changes; the other fields go back as the first read left them.
    rec.pbus_freq = freq;
    int r = ioctl(fd, CKC_IOCTL_SET_PBUS, &rec);
    if (r < 0) {
      soc_log_error("ioctl_set_msg failed: %d\n", r);
    } else if (ioctl(fd, CKC_IOCTL_GET_PBUS, &rec) < 0) {
      soc_log_error("ioctl error");
    } else {
      soc_log_info("After PeriFreq(FBUS) : %d\n", rec.cur_pbus);
      rc = 0;
    }
  }
  close(fd);
  return rc;
}

int vpu_clock_init() {
  unsigned char video = 1, codec = 2;
  // If the first bus fails, the second is left untouched.
  if (vpu_fbus_ckc_set(&video, 2) < 0) return -1;
  return vpu_fbus_ckc_set(&codec, 3) < 0 ? -1 : 0;
}

// Tries both buses whatever happens to the first, and reports success regardless.
int vpu_clock_deinit() {
  unsigned char low = 31;
  vpu_fbus_ckc_set(&low, 2);
  vpu_fbus_ckc_set(&low, 3);
  return 0;
}
