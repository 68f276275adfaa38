// The board's memory-to-memory scaler (channels 0 and 1 at 0xF0210000 and 0xF0220000, power
// and reset bits 5 and 6 at 0x30 and 0x34 of 0xF0251000, completion devices
// "/dev/soc-intr-sc" and "/dev/soc-intr-sc1"). A job starts when control bits 0-1 are written
// 3 on a powered channel out of reset; it runs at once in the writing process, sets status
// bit 4 and makes the channel's completion descriptors readable (POLLIN) until the status is
// written back. A job whose planes leave physical memory, or whose format the block does not
// know, is refused on stderr and ends with status bit 5.
//
// Channel 1 with the route bits 0-1 at 0xF0251000 + 0x38 both set reads its picture as the
// VIQE hands it on (board_viqe_output, board/board_viqe.h), cropped to the scaler's
// line-offset width and size height.
//
// Source formats of the channel's own registers: 0 and 3 three planes 4:2:0, 2 three planes
// 4:2:2, 11 luma and interleaved CbCr 4:2:0; of the VIQE: 0 three planes, 4 and 5 interleaved.
// Destinations: 0 YCbCr 4:2:2 interleaved (Y0 Cb Y1 Cr), 3 three planes 4:2:0, 4 RGB 5:6:5.
// The ratio register (8.8 fixed point) gives the span of the source read from the top-left
// pixel. With control bit 24 set (the video start sequence 0x81000000, 0x01000003) the channel
// filters as a hardware scaler does, through libswscale: area averaging when both axes shrink,
// a Mitchell-Netravali cubic otherwise (a 1:1 job is a plain copy); without it (the plain
// sequences) it takes the nearest source pixel, stepped by the ratio.
#pragma once

#include <cstdint>

// Knobs scaler.stall and scaler.missing (board/board_knob.h), seen by every process of the
// device: a stalled scaler never completes; a missing one has no completion devices.
int board_scaler_set_stall(bool on);
int board_scaler_set_missing(bool on);

struct board_scaler_counts {
  uint32_t jobs[2];     // completed, per channel
  uint32_t refused[2];  // ended with status bit 5
};
int board_scaler_counts_get(board_scaler_counts* out);
