// The DDC channel over "/dev/i2c-ddc", with the E-DDC segment pointer.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "hdmi_ddc.h"
#include "soc_log.h"

namespace {

// Shares one descriptor for the sink's DDC bus among callers by counting opens, and closes it when
// the last user leaves. Reads select the slave, write an offset byte and then read the data; the
// segmented read first writes a segment number to a second address. Read steps all run even after
// one fails, and the result tells whether every one succeeded. Writes are checked here and handed
// to the shared I2C helper.
constexpr const char* conDdcPath = "/dev/i2c-ddc";
// The driver's requests that select the slave for the next DDC read.
constexpr unsigned long conDdcSelectA = 0x730;
constexpr unsigned long conDdcSelectB = 0x731;
constexpr int conDdcMaxSize = HDMI_I2C_MAX_WRITE;

int g_ddc_fd = -1;
int g_ddc_count = 0;

// Each transfer asks this first, so none of them uses descriptor -1.
bool not_available() {
  if (g_ddc_fd >= 0) return false;
  soc_log_info("I2C_DDC is not available!!!!\n");
  return true;
}

bool write_byte(uint8_t byte) { return write(g_ddc_fd, &byte, 1) == 1; }

// A short read counts as a failure.
bool read_bytes(int size, uint8_t* buffer) { return size >= 0 && read(g_ddc_fd, buffer, (size_t)size) == size; }

}  // namespace

int DDCOpen() {
  int ok = 1;
  if (g_ddc_count == 0) {
    g_ddc_fd = open(conDdcPath, O_RDWR);
    if (g_ddc_fd < 0) {
      soc_log_info("Cannot open I2C_DDC : %s \n\n", conDdcPath);
      ok = 0;
    }
  }
  ++g_ddc_count;  // every open, a failed one too, is paired with one close
  return ok;
}

int DDCClose() {
  if (g_ddc_count == 0) {
    soc_log_info("I2C_DDC is not available!!!!\n");
    return 1;
  }
  // Earlier closes only lower the count. After a failed open there is no descriptor to close, and
  // that still succeeds.
  if (--g_ddc_count > 0) return 1;
  int r = g_ddc_fd >= 0 ? close(g_ddc_fd) : 0;
  g_ddc_fd = -1;
  if (r != 0) {
    soc_log_info("Cannot close I2C_DDC : %s \n\n", conDdcPath);
    return 0;
  }
  return 1;
}

int EDDCRead(uint8_t segment_address, uint8_t segment, uint8_t address, uint8_t offset, int size, uint8_t* buffer) {
  if (not_available()) return 0;
  bool ok = true;
  // The bus takes 7-bit addresses: 0x60 becomes 0x30, as 0xA0 becomes 0x50 below.
  if (ioctl(g_ddc_fd, I2C_SLAVE, segment_address >> 1) < 0) {
    soc_log_error("ioctl(I2C_SLAVE) failed!!!\n");
    ok = false;
  }
  // The segment must go out before the offset, since it chooses which 256 bytes the offset refers
  // to.
  if (!write_byte(segment)) {
    soc_log_error("write failed!!!\n");
    ok = false;
  }
  if (ioctl(g_ddc_fd, conDdcSelectA, address >> 1) < 0 || ioctl(g_ddc_fd, conDdcSelectB, address >> 1) < 0) {
    soc_log_error("ioctl(I2C_SLAVE) failed!!!\n");
    ok = false;
  }
  if (!write_byte(offset)) {
    soc_log_error("write failed!!!\n");
    ok = false;
  }
  if (!read_bytes(size, buffer)) {
    soc_log_error("read failed!!!\n");
    ok = false;
  }
  return ok ? 1 : 0;
}

int DDCRead(uint8_t address, uint8_t offset, int size, uint8_t* buffer) {
  if (not_available()) return 0;
  bool ok = true;
  if (ioctl(g_ddc_fd, conDdcSelectA, address >> 1) < 0) {
    perror("ddc error:");
    ok = false;
  }
  if (ioctl(g_ddc_fd, conDdcSelectB, address >> 1) < 0) {
    soc_log_error("ioctl(I2C_SLAVE) failed!!!\n");
    ok = false;
  }
  if (!write_byte(offset)) {
    perror("ddc error:");
    ok = false;
  }
  if (!read_bytes(size, buffer)) {
    perror("ddc error:");
    ok = false;
  }
  return ok ? 1 : 0;
}

int DDCWrite(uint8_t address, uint8_t offset, int size, const uint8_t* bytes) {
  // Size 0 may come with null bytes. The upper limit must be checked here because hdmi_i2c_write
  // leaves it to its caller.
  if (size < 0 || size > conDdcMaxSize || (size && !bytes)) {
    soc_log_info("not enough resources at %s\n", "DDCWrite");
    return 0;
  }
  if (not_available()) return 0;
  return hdmi_i2c_write(g_ddc_fd, address, offset, size, bytes);
}
