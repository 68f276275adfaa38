/*
 * Turns a preset number into a clock value and hands it to the clock driver by ioctl. Each setter
 * checks its item against a table, then set_clock opens the device, prints the present clock,
 * requests the new one and prints the clock again. A Clock constant supplies what differs between
 * CPU and memory bus. Failures do not return to the caller: they end the process.
 */
#include "image_console_ckc.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "board/ckc_ioctl.h"
#include "sys/sys_ckc.h"

namespace image_console {

// The steps are uneven, so a value must be looked up, not computed: item 17 is 750000, item 18 is
// 705000 and item 19 is 650000.
const int FmbusItemValue[28] = {1600000, 1560000, 1500000, 1450000, 1400000, 1350000, 1300000,
                                1250000, 1200000, 1150000, 1100000, 1050000, 1000000, 950000,
                                900000,  850000,  800000,  750000,  705000,  650000,  600000,
                                550000,  500000,  450000,  400000,  352500,  305000,  250000};

namespace {

constexpr const char* conDevice = "/dev/soc-ioctl-ckc";

[[noreturn]] void die() {
  fflush(stdout);
  exit(-1);
}

// The two member pointers pick the record's fields: value carries the request in, current is read
// back after a get. Both texts serve as printf formats and must hold exactly one %d.
struct Clock {
  unsigned long get, set;
  int32_t ckc_ioctl_record::*value;
  int32_t ckc_ioctl_record::*current;
  const char* before;
  const char* after;
};

constexpr Clock conCpu = {CKC_IOCTL_GET_CPU, CKC_IOCTL_SET_CPU, &ckc_ioctl_record::cpu_freq,
                          &ckc_ioctl_record::cur_cpu, "Before PeriFreq(CPU) : %d\n", "After CPU CLOCK : %d\n"};
constexpr Clock conMbus = {CKC_IOCTL_GET_MBUS, CKC_IOCTL_SET_MBUS, &ckc_ioctl_record::mbus_freq,
                           &ckc_ioctl_record::cur_mbus, "Before PeriFreq(MBUS) : %d\n",
                           "After PeriFreq(MBUS) : %d\n"};

// Closes the descriptor itself before ending the process, so set_clock has nothing to clean up
// after a failed read.
void read_clock(int fd, const Clock& c, ckc_ioctl_record* rec, const char* said) {
  if (ioctl(fd, c.get, rec) < 0) {
    printf("ioctl error\n");
    close(fd);
    die();
  }
  printf(said, rec->*c.current);
}

void set_clock(const Clock& c, int preset) {
  printf("ckc_src : %d\n", preset);
  const int fd = open(conDevice, O_RDONLY);
  if (fd < 0) {
    printf("Can't open device file : %s\n", conDevice);
    die();
  }
  ckc_ioctl_record rec{};
  read_clock(fd, c, &rec, c.before);
  // The preset goes in after the first read, because that request is handed the whole record and
  // could overwrite it.
  rec.*c.value = preset;
  const int rc = ioctl(fd, c.set, &rec);
  if (rc < 0) {
    printf("ioctl_set_msg failed: %d\n", rc);
    close(fd);
    die();
  }
  // Reading again prints the figure the driver reports, not the preset that was asked for.
  read_clock(fd, c, &rec, c.after);
  close(fd);
}

}  // namespace

void cpu_ckc_set(int item) {
  // die() does not return, so an item outside the table never reaches the lookup below.
  if (item < 0 || item >= static_cast<int>(std::size(FcoreItemValue))) {
    printf("Enter CPU value (1 ~ %d)\n", static_cast<int>(std::size(FcoreItemValue)));
    die();
  }
  set_clock(conCpu, FcoreItemValue[item]);
}

void bus_ckc_set(int item) {
  if (item < 0 || item >= static_cast<int>(std::size(FmbusItemValue))) {
    printf("Enter BUS value (1 ~ 21)");
    die();
  }
  set_clock(conMbus, FmbusItemValue[item]);
}

}  // namespace image_console
