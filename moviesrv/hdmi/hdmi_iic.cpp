// The HDMI PHY on the I2C bus "/dev/i2c-3" (7-bit address 0x38).
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hdmi_api.h"
#include "soc_log.h"

namespace {

constexpr const char* conIicPath = "/dev/i2c-3";
// The calls here take the 8-bit form and shift it right by one for the kernel: 0x70 >> 1 = 0x38.
constexpr uint8_t conPhyAddress = 0x70;  // 8-bit form
constexpr uint8_t conPhyLastRegister = 0x28;
constexpr int conIicMaxSize = HDMI_I2C_MAX_WRITE;

int g_iic_fd = -1;

void print_dash_line() { soc_log_info("------------------------------------------------\n"); }

void dump_write(uint8_t address, uint8_t reg, int size, const uint8_t* bytes) {
  print_dash_line();
  soc_log_info("%s(addr=0x%02x, offset=0x%02x, size=%d, buffer)\n", "IICWrite", address, reg, size);
  for (int i = 0; i < size; ++i) {
    // Starts a new line every 8 bytes; the number before the colon is the index in the buffer, not
    // the register.
    if (i % 8 == 0) soc_log_info("\n0x%02x : 0x%02x ", i, bytes[i]);
    else soc_log_info("0x%02x ", bytes[i]);
  }
  soc_log_info("\n");
  print_dash_line();
}

}  // namespace

int IICOpen() {
  // A bus that is already open counts as success, so PHYConfig can call this without knowing the
  // state.
  if (g_iic_fd >= 0) return 1;
  g_iic_fd = open(conIicPath, O_RDWR);
  if (g_iic_fd < 0) {
    soc_log_info("Cannot open I2C_IIC : %s \n\n", conIicPath);
    return 0;
  }
  return 1;
}

int IICClose() {
  if (g_iic_fd < 0) {
    soc_log_info("I2C_IIC is not available!!!!\n");
    return 1;
  }
  int r = close(g_iic_fd);
  g_iic_fd = -1;
  if (r != 0) {
    soc_log_info("Cannot close I2C_IIC : %s \n\n", conIicPath);
    return 0;
  }
  return 1;
}

// Sizes above 255 are refused: the register byte and the values go out in one write of at most
// 256 bytes.
int IICWrite(uint8_t address, uint8_t reg, int size, const uint8_t* bytes) {
  // Checked before the dump, which already reads bytes, and before hdmi_i2c_write copies them into
  // its fixed buffer.
  if (size < 0 || size > conIicMaxSize || (size && !bytes)) return 0;
  dump_write(address, reg, size, bytes);
  if (g_iic_fd < 0) {
    soc_log_info("I2C_IIC is not available!!!\n");
    return 0;
  }
  return hdmi_i2c_write(g_iic_fd, address, reg, size, bytes);
}

int IICRead(uint8_t address, uint8_t reg, int size, uint8_t* buffer) {
  if (g_iic_fd < 0) {
    soc_log_info("I2C_IIC is not available!!!\n");
    return 0;
  }
  // The length field of an i2c_msg has 16 bits, so a larger size would be cut off.
  if (size < 0 || size > UINT16_MAX || (size && !buffer)) return 0;
  // The register number is written and the values are read in one combined transfer, so no other
  // transfer on the bus can come between the two and move the register pointer.
  i2c_msg msgs[2] = {{(uint16_t)(address >> 1), 0, 1, &reg},
                     {(uint16_t)(address >> 1), I2C_M_RD, (uint16_t)size, buffer}};
  i2c_rdwr_ioctl_data data = {msgs, 2};
  if (ioctl(g_iic_fd, I2C_RDWR, &data) < 0) {
    perror("iic error:");
    return 0;
  }
  return 1;
}

// Precondition: size is from 0 to HDMI_I2C_MAX_WRITE, as IICWrite ensures, because the local
// buffer holds just that many values plus the register byte. With size 0 the register byte goes
// out alone.
int hdmi_i2c_write(int fd, uint8_t address, uint8_t reg, int size, const uint8_t* bytes) {
  uint8_t buffer[HDMI_I2C_MAX_WRITE + 1];
  buffer[0] = reg;
  if (size) memcpy(buffer + 1, bytes, (size_t)size);
  // The address stays set on the descriptor, so it is set again before each write in case the last
  // one went to another device.
  if (ioctl(fd, I2C_SLAVE, address >> 1) < 0) {
    soc_log_info("cannot set slave address 0x%02x\n\n", address);
    return 0;
  }
  ssize_t written = write(fd, buffer, (size_t)size + 1);
  // Catches a short write and also the -1 of a failed one.
  if (written != size + 1) {
    soc_log_error("fail to write %d bytes, only write %d bytes\n", size + 1, (int)written);
    return 0;
  }
  return 1;
}

// Looks up the PHY entry by pixel clock (10 kHz units) and colour depth and writes it to the chip.
// A clock that hdmi_phy_row does not list gives row -1 and is refused before the bus is opened.
int PHYConfig(uint32_t pixel_clock, int depth) {
  int row = hdmi_phy_row(pixel_clock);
  if (depth < 0 || depth > 2 || row < 0) return 0;
  int column = depth == HDMI_CD_24 ? 0 : depth == HDMI_CD_30 ? 1 : 2;
  if (!IICOpen()) return 0;
  const uint8_t off = 0x00;
  // Register 0x28 is zeroed first and gets its final value last: the 40 bytes that follow start at
  // 0x01, so byte 39 belongs to 0x01 + 39 = 0x28.
  if (!IICWrite(conPhyAddress, conPhyLastRegister, 1, &off)) return 0;
  if (!IICWrite(conPhyAddress, 0x01, 40, phy_config[row][column].data())) return 0;
  IICClose();
  return 1;
}
