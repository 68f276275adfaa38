/*
 * Turns the imagekit knobs into the failures and delays the decoders obey, and computes
 * nearest-neighbour positions between source and output.
 */
#include "ik_common.h"

#include <time.h>

#include "board/board_knob.h"

bool ik_refuse_init2() { return board_knob_on("imagekit", "refuse_init2"); }
long ik_png_error_row() { return board_knob_long("imagekit", "png_error_row", -1); }
long ik_gif_error_frame() { return board_knob_long("imagekit", "gif_error_frame", -1); }

void ik_slow() {
  long ms = board_knob_long("imagekit", "slow_ms", 0);
  if (ms <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

std::vector<uint32_t> ik_nearest(uint32_t src, uint32_t out) {
  std::vector<uint32_t> at(out);
  for (uint32_t i = 0; i < out; ++i) at[i] = uint32_t(uint64_t{i} * src / out);
  return at;
}

// Both bounds round up. Two source rows on four: row 1 gives [2, 4). Four on two: row 1 gives [1,
// 1), not shown.
void ik_rows_of(uint32_t sy, uint32_t src, uint32_t out, uint32_t* first, uint32_t* last) {
  // Output row o shows source row o * src / out: the rows with sy <= o * src / out < sy + 1.
  uint64_t f = (uint64_t{sy} * out + src - 1) / src, l = (uint64_t{sy + 1} * out + src - 1) / src;
  *first = uint32_t(f < out ? f : out);
  *last = uint32_t(l < out ? l : out);
}
