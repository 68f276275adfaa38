// The video codec's completion device "/dev/soc-intr-vc" and its register window. A write of the
// run register signals the device of this process (after draining what an earlier run left),
// as the codec's interrupt would; the driver polls the descriptor for input.
#pragma once

#include <cstdint>

inline constexpr uint32_t BOARD_VPU_BASE = 0xF0700000u;
inline constexpr uint32_t BOARD_VPU_RUN = 0x000;      // offset: any write starts one run
inline constexpr uint32_t BOARD_VPU_RUNS = 0x004;     // offset: runs since power-on (read)

// The knob "vpu.fault" (board/board_knob.h), seen by every process of the device: absent: the
// node does not exist; stall: runs never complete; pollerr: the descriptor reports POLLERR;
// normal (not set): the default.
enum class BoardVpuKnob { normal, absent, stall, pollerr };  // the order of the knob's words
void board_vpu_set_knob(BoardVpuKnob knob);
