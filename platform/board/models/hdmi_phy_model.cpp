// HDMI PHY model: "/dev/i2c-3" with the PHY at address 0x38. A write() is a register number
// followed by the values of that register and the next ones (0x00-0x28); the PHY is ready
// after a write that ends with register 0x28 = 0x80 (unless the knob hdmi_phy.never_ready is on).
// I2C_RDWR reads registers (a one-byte write of the register, then the read).
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "../board_internal.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "i2c_socket.h"

namespace {

constexpr size_t conPhyRegisters = 0x29;

std::mutex g_phy_lock;
uint8_t g_phy[conPhyRegisters];
bool g_phy_ready = false;

void phy_write(uint16_t slave, const uint8_t* data, size_t len, int) {
  if (slave != BOARD_HDMI_PHY_ADDR || len < 2) return;
  std::lock_guard<std::mutex> guard(g_phy_lock);
  size_t reg = data[0];
  size_t last = reg + len - 2;
  for (size_t i = 1; i < len && reg + i - 1 < conPhyRegisters; ++i) g_phy[reg + i - 1] = data[i];
  g_phy_ready = last == 0x28 && data[len - 1] == 0x80;
}

constexpr i2c_socket_ops con_phy_ops = {phy_write};

int phy_open(const char*, int) { return i2c_socket_open(&con_phy_ops); }

int select_slave(uint16_t* slave, void* ctx) {
  uintptr_t addr = (uintptr_t)ctx;
  if (addr != BOARD_HDMI_PHY_ADDR) {
    errno = ENXIO;
    return -1;
  }
  *slave = (uint16_t)addr;
  return 0;
}

int read_registers(uint16_t*, void* ctx) {
  auto* data = static_cast<i2c_rdwr_ioctl_data*>(ctx);
  if (!data || data->nmsgs != 2 || !data->msgs) {
    errno = EINVAL;
    return -1;
  }
  i2c_msg& w = data->msgs[0];
  i2c_msg& r = data->msgs[1];
  if (w.addr != BOARD_HDMI_PHY_ADDR || r.addr != BOARD_HDMI_PHY_ADDR || w.len != 1 || (w.flags & I2C_M_RD) ||
      !(r.flags & I2C_M_RD) || !w.buf || (r.len && !r.buf)) {
    errno = EINVAL;
    return -1;
  }
  std::lock_guard<std::mutex> guard(g_phy_lock);
  for (size_t i = 0; i < r.len; ++i) {
    size_t reg = w.buf[0] + i;
    r.buf[i] = reg < conPhyRegisters ? g_phy[reg] : 0;
  }
  return 2;
}

int phy_ioctl(int fd, unsigned long request, void* arg) {
  switch (request) {
    case I2C_SLAVE: return i2c_socket_with_slave(fd, select_slave, arg);
    case I2C_RDWR: return i2c_socket_with_slave(fd, read_registers, arg);
  }
  errno = ENOTTY;
  return -1;
}

constexpr board_model con_hdmi_phy = {"/dev/i2c-3", phy_open, phy_ioctl, i2c_socket_close, nullptr, nullptr};
BOARD_MODEL(con_hdmi_phy)

}  // namespace

bool board_hdmi_phy_ready() {
  std::lock_guard<std::mutex> guard(g_phy_lock);
  return g_phy_ready && !board_knob_on("hdmi_phy", "never_ready");
}

uint8_t board_hdmi_phy_register(uint8_t reg) {
  std::lock_guard<std::mutex> guard(g_phy_lock);
  return reg < conPhyRegisters ? g_phy[reg] : 0;
}
