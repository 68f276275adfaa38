// Video codec model: the completion device "/dev/soc-intr-vc" (an eventfd) and the register
// window at 0xF0700000. The codec kit does the decoding work in software; it writes the run
// register when a run is done, and the model signals the descriptor once for it.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "../board_internal.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "board/board_vpu.h"

namespace {

// The descriptor this process's driver holds (one completion device per process).
int g_vpu_event_fd = -1;

// The knob "vpu.fault": absent, stall or pollerr; not set (or any other word) is normal.
constexpr const char* conFaults[] = {"normal", "absent", "stall", "pollerr"};

BoardVpuKnob read_knob() {
  char v[16];
  if (!board_knob_get("vpu", "fault", v, sizeof v)) return BoardVpuKnob::normal;
  for (size_t i = 1; i < std::size(conFaults); ++i)
    if (strcmp(v, conFaults[i]) == 0) return static_cast<BoardVpuKnob>(i);
  return BoardVpuKnob::normal;
}

int vpu_present(const char*) { return read_knob() != BoardVpuKnob::absent; }

int vpu_open(const char*, int) {
  BoardVpuKnob knob = read_knob();
  if (knob == BoardVpuKnob::absent) {
    errno = ENOENT;
    return -1;
  }
  if (knob == BoardVpuKnob::pollerr) {
    // The write end of a pipe without a reader polls as POLLERR.
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    __real_close(p[0]);
    return p[1];
  }
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd >= 0) g_vpu_event_fd = fd;
  return fd;
}

void vpu_close(int fd) {
  if (fd == g_vpu_event_fd) g_vpu_event_fd = -1;
}

const board_model con_vpu_intr = {"/dev/soc-intr-vc", vpu_open, nullptr, vpu_close, vpu_present, nullptr};
BOARD_MODEL(con_vpu_intr)

void vpu_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  *reg = value;
  if (phys != BOARD_VPU_BASE + BOARD_VPU_RUN) return;
  volatile uint32_t* runs = reg + (BOARD_VPU_RUNS - BOARD_VPU_RUN) / 4;
  *runs = *runs + 1;
  if (g_vpu_event_fd < 0 || read_knob() == BoardVpuKnob::stall) return;
  uint64_t v;
  while (read(g_vpu_event_fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
  }
  v = 1;
  if (write(g_vpu_event_fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) return;
}

const board_reg_window con_vpu_window = {"vpu", BOARD_VPU_BASE, 8192, nullptr, vpu_write};
BOARD_REG_WINDOW(con_vpu_window)

}  // namespace

void board_vpu_set_knob(BoardVpuKnob knob) {
  const char* fault = knob == BoardVpuKnob::normal ? nullptr : conFaults[static_cast<int>(knob)];
  if (board_knob_set("vpu", "fault", fault) != 0 && *board_root()) perror("board: vpu knob");
}
