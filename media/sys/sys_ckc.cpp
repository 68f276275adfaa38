// Every set function opens the device, reads the clock, sets it, reads it again and prints both
// readings; any failure on the way ends the process after its message.
#include "soc_log.h"
#include "sys/sys_ckc.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/ckc_ioctl.h"

// The header's extern declarations give these tables external linkage, which a namespace-scope
// const would otherwise lack. cpu_ckc_set indexes this one from 0: index 7 is 4050000, or 405 MHz.
const int FcoreItemValue[] = {
    6000000, 5062500, 4860000, 4725000, 4556250, 4387500, 4252500, 4050000, 3948750, 3780000, 3712500, 3645000,
    3510000, 3375000, 3240000, 3037500, 2970000, 2835000, 2700000, 2632500, 2430000, 2362500, 2227500, 2160000,
    2025000, 1890000, 1822500, 1750000, 1687500, 1620000, 1518750, 1485000, 1417500, 1350000, 1215000, 1125000,
    1080000, 1012500, 960000,  945000,  907500,  883750,  840000,  810000,  787500,  757500,  730000,  712500,
    660000,  631250,  607500,  577500,  540000,  495000,  450000,  405000,  378750,  360000,  330000,  270000,
};

const int FmbusItemValue[] = {
    3300000, 3200000, 3120000, 3000000, 2900000, 2800000, 2700000, 2600000, 2500000, 2400000, 2300000, 2200000,
    2100000, 2000000, 1900000, 1800000, 1700000, 1600000, 1500000, 1450000, 1410000, 1350000, 1300000, 1250000,
};

const int FbusItemValue[] = {
    2640000, 2340000, 1760000, 1560000, 1320000, 1170000, 1056000, 936000, 880000, 780000, 754285, 668571,
    660000,  586666,  585000,  528000,  520000,  480000,  468000,  440000, 425454, 406153, 390000, 377142,
    360000,  352000,  334285,  330000,  312000,  292500,  60000,   30000,  10000,  0,
};

// The set functions repeat these counts as literals in their range checks, so a table and its
// check must change together.
static_assert(std::size(FcoreItemValue) == 60);
static_assert(std::size(FmbusItemValue) == 24);
static_assert(std::size(FbusItemValue) == 34);

namespace {

constexpr const char* kCkcDevice = "/dev/soc-ioctl-ckc";

// Items 1 to 30 match preset index 0 to 29 of FcoreItemValue; after that the lists part. Item 31
// is 1485000 here, while preset index 30 is 1518750, so an item from this list is not in general a
// preset index plus one.
constexpr int conCpuReadBack[] = {
    6000000, 5062500, 4860000, 4725000, 4556250, 4387500, 4252500, 4050000, 3948750, 3780000, 3712500,
    3645000, 3510000, 3375000, 3240000, 3037500, 2970000, 2835000, 2700000, 2632500, 2430000, 2362500,
    2227500, 2160000, 2025000, 1890000, 1822500, 1750000, 1687500, 1620000, 1485000, 1417500, 1350000,
    1215000, 1015000, 945000,  810000,  675000,  607500,  540000,  405000,
};
static_assert(std::size(conCpuReadBack) == 41);

// The first 31 peripheral-bus presets as the clock reads them back (rounded to 10 kHz).
constexpr int conFbusReadBack[] = {
    2640000, 2340000, 1760000, 1560000, 1320000, 1170000, 1056000, 936000, 880000, 780000, 754300,
    668600,  660000,  586700,  585000,  528000,  520000,  480000,  468000, 440000, 425500, 406200,
    390000,  377100,  360000,  352000,  334300,  330000,  312000,  292500, 60000,
};
// The order follows FbusItemValue, so an item read back can be passed to fbus_ckc_set unchanged:
// item 11 is 754285 there and 754300 here.
static_assert(std::size(conFbusReadBack) == 31);

constexpr int kMemReadBackItems = 21;  // the first 21 memory-bus presets

constexpr int kPeriGates = 35;  // the peripheral ids pass through: entry n is n
constexpr int kDdiGates = 9;
constexpr int kEtcClocks = 6;

// Bus number of the functions (1-6) -> the driver's peripheral-bus id.
int pbus_id_of(int bus) {
  // Slot 0 is filler that lets the bus number index directly; bus 3 gives id 6. A number outside 1
  // to 6 is not refused but becomes id 0.
  constexpr int ids[] = {0, 3, 5, 6, 1, 7, 4};
  return bus >= 1 && bus <= 6 ? ids[bus] : 0;
}

// Ending the process also releases the open descriptor, which is why the failure paths that lead
// here do not close it.
[[noreturn]] void ckc_die() { exit(-1); }

// index counts from 0, while the message shows the range from 1. message serves as the format
// string and must hold one %d for count.
void check_range(int index, int count, const char* message) {
  if (index >= 0 && index < count) return;
  soc_log_info(message, count);
  ckc_die();
}

int open_or_die() {
  int fd = open(kCkcDevice, O_RDONLY);
  if (fd < 0) {
    soc_log_info("Can't open device file : %s\n", kCkcDevice);
    ckc_die();
  }
  return fd;
}

void read_or_die(int fd, unsigned long code, ckc_ioctl_record* rec) {
  if (ioctl(fd, code, rec) < 0) {
    soc_log_error("ioctl error\n");
    ckc_die();
  }
}

void set_or_die(int fd, unsigned long code, ckc_ioctl_record* rec) {
  int rc = ioctl(fd, code, rec);
  if (rc < 0) {
    soc_log_error("ioctl_set_msg failed: %d\n", rc);
    ckc_die();
  }
}

// Exact match, counted from 1, which leaves 0 free to mean that the frequency is not in the list.
int item_of(const int* list, size_t count, int freq) {
  for (size_t i = 0; i < count; ++i)
    if (list[i] == freq) return static_cast<int>(i) + 1;
  return 0;
}

// The reverse of item_of. The lower bound matters for item 0, which would otherwise read in front
// of the list.
int list_at(const int* list, size_t count, int item) {
  return item >= 1 && static_cast<size_t>(item) <= count ? list[item - 1] : 0;
}

}  // namespace

// The preset is looked up after the range check, which does not return for a bad index. The
// closing read logs what the driver reports, which need not equal the preset.
void cpu_ckc_set(int index) {
  check_range(index, 60, "Enter CPU value (1 ~ %d)\n");
  int preset = FcoreItemValue[index];
  soc_log_debug("ckc_src : %d\n", preset);
  int fd = open_or_die();
  ckc_ioctl_record rec;
  // Cleared so that the driver gets zeros, not stack contents, in the fields this request does not
  // set.
  memset(&rec, 0, sizeof rec);
  read_or_die(fd, CKC_IOCTL_GET_CPU, &rec);
  soc_log_debug("Before PeriFreq(CPU) : %d\n", rec.cur_cpu);
  rec.cpu_freq = preset;
  set_or_die(fd, CKC_IOCTL_SET_CPU, &rec);
  read_or_die(fd, CKC_IOCTL_GET_CPU, &rec);
  soc_log_debug("After CPU CLOCK : %d\n", rec.cur_cpu);
  close(fd);
}

void bus_ckc_set(int index) {
  if (index < 0 || index >= 24) {
    soc_log_info("Enter BUS value (1 ~ 21)\n");
    ckc_die();
  }
  int preset = FmbusItemValue[index];
  soc_log_debug("ckc_src : %d\n", preset);
  // A failed open shows at the first request.
  int fd = open(kCkcDevice, O_RDONLY);
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  // Placed in the record before the first read and not assigned again, so the same record carries
  // it through to the set request.
  rec.mbus_freq = preset;
  read_or_die(fd, CKC_IOCTL_GET_MBUS, &rec);
  soc_log_debug("Before PeriFreq(MBUS) : %d\n", rec.cur_mbus);
  set_or_die(fd, CKC_IOCTL_SET_MBUS, &rec);
  read_or_die(fd, CKC_IOCTL_GET_MBUS, &rec);
  soc_log_debug("After PeriFreq(MBUS) : %d\n", rec.cur_mbus);
  close(fd);
}

// item counts from 1 and is read, not changed. Item 1 on bus 3 sends preset 2640000 (264 MHz) to
// id 6; item 0 becomes index -1 and ends the process. Failures do not return, so a caller sees no
// result but 0.
int fbus_ckc_set(unsigned char* item, int bus) {
  soc_log_debug("fbus_ckc_set %d\n", bus);
  check_range(*item - 1, 34, "Enter fbus value (1 ~ %d)\n");
  int preset = FbusItemValue[*item - 1];
  soc_log_debug("ckc_src : %d\n", preset);
  int fd = open_or_die();
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  rec.pbus_id = pbus_id_of(bus);
  read_or_die(fd, CKC_IOCTL_GET_PBUS, &rec);
  soc_log_debug("Before PeriFreq(FBUS) : %d\n", rec.cur_pbus);
  soc_log_debug("ckc_src 2: %d\n", preset);
  rec.pbus_freq = preset;
  rec.enable = 0;
  set_or_die(fd, CKC_IOCTL_SET_PBUS, &rec);
  read_or_die(fd, CKC_IOCTL_GET_PBUS, &rec);
  soc_log_debug("After PeriFreq(FBUS) : %d\n", rec.cur_pbus);
  close(fd);
  return 0;
}

// The device is opened before the index is checked, so a missing device is reported first even for
// a bad index.
void peri_ckc_off(int index) {
  int fd = open_or_die();
  check_range(index, kPeriGates, "Enter value (1 ~ %d)\n");
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  rec.peri_id = index;
  rec.enable = 0;
  soc_log_debug("peri bus name : %d\n", rec.peri_id);
  // The log line below reports the gate state read back afterwards, not the result of this
  // request.
  ioctl(fd, CKC_IOCTL_SET_PERI, &rec);
  read_or_die(fd, CKC_IOCTL_GET_PERI, &rec);
  soc_log_debug(rec.gate_state ? "IOBUS : %d - Enabled\n" : "IOBUS : %d - Disabled\n", rec.peri_id);
  close(fd);
}

void ddi_ckc_set(int index, int value) {
  int fd = open_or_die();
  check_range(index, kDdiGates, "Enter value (1 ~ %d)\n");
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  rec.ddi_id = index;
  rec.enable = value;
  ioctl(fd, CKC_IOCTL_SET_DDI, &rec);
  read_or_die(fd, CKC_IOCTL_GET_DDI, &rec);
  // The sense is the reverse of peri_ckc_off: here a gate state of 0 is logged as enabled.
  soc_log_debug(rec.gate_state == 0 ? "DDI : %d - Enabled\n" : "DDI : %d - Disabled\n", rec.ddi_id);
  close(fd);
}

void etc_ckc_on(int index) {
  int fd = open_or_die();
  check_range(index, kEtcClocks, "Enter value (1 ~ %d)\n");
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  // Index 0 becomes selector 1 and index 1 selector 2. Nothing is read back, so the result of the
  // set request decides alone.
  if (index == 0) rec.etc_sel = 1;
  if (index == 1) rec.etc_sel = 2;
  set_or_die(fd, CKC_IOCTL_SET_ETC, &rec);
  close(fd);
}

// Unlike the set functions, this one returns -1 on failure and lets the process go on, so every
// path after the open has to close the descriptor. The CPU search adds 1 first: a reading of
// 4049999 becomes 4050000, which is item 8.
int cur_ckc_get(int clock) {
  int fd = open(kCkcDevice, O_RDONLY);
  if (fd < 0) {
    soc_log_info("Can't open device file : %s\n", kCkcDevice);
    return -1;
  }
  ckc_ioctl_record rec;
  memset(&rec, 0, sizeof rec);
  int item;
  if (clock == 0) {
    if (ioctl(fd, CKC_IOCTL_GET_CPU, &rec) < 0) {
      soc_log_error("ioctl error\n");
      close(fd);
      return -1;
    }
    soc_log_debug("--> CPU Clock :%d %d\n", 0, rec.cur_cpu);
    // The CPU reads back one below its preset.
    item = item_of(conCpuReadBack, std::size(conCpuReadBack), rec.cur_cpu + 1);
  } else {
    rec.pbus_id = pbus_id_of(clock);
    if (ioctl(fd, CKC_IOCTL_GET_PBUS, &rec) < 0) {
      soc_log_error("ioctl error\n");
      close(fd);
      return -1;
    }
    soc_log_debug("--> FBUS Clock :%d %d\n", clock, rec.cur_pbus);
    // The list holds rounded values, so 754300 gives item 11 where the preset 754285 would give 0.
    // Buses set to items 32 to 34 have no entry here either.
    item = item_of(conFbusReadBack, std::size(conFbusReadBack), rec.cur_pbus);
  }
  close(fd);
  return item;
}

int get_cpu_ckc(int item) { return list_at(conCpuReadBack, std::size(conCpuReadBack), item); }

// Shares the preset table but stops at item 21, which is 1410000; items 22 to 24 give 0 although
// bus_ckc_set accepts their presets.
int get_mem_ckc(int item) { return list_at(FmbusItemValue, kMemReadBackItems, item); }

int get_fbus_ckc(int item) { return list_at(conFbusReadBack, std::size(conFbusReadBack), item); }

int set_ckc_vpu_start(int value) { return value; }

int set_ckc_vpu_end(int value) { return value; }

int etc_ckc_off(int value) { return value; }
