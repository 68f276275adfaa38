// The sink's DDC channel: "/dev/i2c-ddc". Address 0x30 is the E-DDC segment pointer, 0x50 the
// EDID; a one-byte write to 0x30 sets the segment, a one-byte write to 0x50 sets the offset and
// makes the next read() return the EDID bytes from segment x 256 + offset (at most 256) out of
// the file board/edid, read again at every transfer so that a test can swap sinks between
// plugs. No file, or an offset past its end, gives an empty (short) read. Requests 0x730 and
// 0x731 select the slave as I2C_SLAVE does.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <sys/socket.h>

#include "../board_internal.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "i2c_socket.h"

namespace {

constexpr unsigned long conDdcSlaveA = 0x730;
constexpr unsigned long conDdcSlaveB = 0x731;
constexpr size_t conReplyMax = 256;

int g_segment;  // the DDC's segment pointer (one sink per device)

void ddc_write(uint16_t slave, const uint8_t* data, size_t len, int reply_fd) {
  if (len != 1) return;
  if (slave == BOARD_DDC_SEGMENT_ADDR) {
    g_segment = data[0];
    return;
  }
  if (slave != BOARD_DDC_EDID_ADDR) return;
  uint8_t reply[conReplyMax];
  ssize_t got = 0;
  char path[PATH_MAX];
  int fd = board_root_path("board/edid", path, sizeof path) == 0 ? __real_open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd >= 0) {
    got = pread(fd, reply, sizeof reply, (off_t)g_segment * 256 + data[0]);
    __real_close(fd);
  }
  send(reply_fd, reply, got > 0 ? (size_t)got : 0, MSG_DONTWAIT);
  g_segment = 0;  // the segment pointer holds for one transfer
}

constexpr i2c_socket_ops con_ddc_ops = {ddc_write};

int ddc_present(const char*) { return board_knob_on("ddc", "missing") ? 0 : 1; }

int ddc_open(const char*, int) {
  if (!ddc_present(nullptr)) {
    errno = ENOENT;
    return -1;
  }
  return i2c_socket_open(&con_ddc_ops);
}

int select_slave(uint16_t* slave, void* ctx) {
  uintptr_t addr = (uintptr_t)ctx;
  if (addr != BOARD_DDC_SEGMENT_ADDR && addr != BOARD_DDC_EDID_ADDR) {
    errno = ENXIO;
    return -1;
  }
  *slave = (uint16_t)addr;
  return 0;
}

int ddc_ioctl(int fd, unsigned long request, void* arg) {
  switch (request) {
    case I2C_SLAVE:
    case conDdcSlaveA:
    case conDdcSlaveB: return i2c_socket_with_slave(fd, select_slave, arg);
  }
  errno = ENOTTY;
  return -1;
}

constexpr board_model con_ddc = {"/dev/i2c-ddc", ddc_open, ddc_ioctl, i2c_socket_close, ddc_present, nullptr};
BOARD_MODEL(con_ddc)

}  // namespace
