// The board's 2D graphic engine (registers at 0xF0010000, reset pulses in the graphic bus
// configuration at 0xF0004000). A write of engine control (offset 192) with bit 16 and a
// channel in bits 0-2 runs front-end channel 0 into the back end at once in the writing
// process: operation 1 converts RGB565 (format 18) to YUV 4:2:0 planes (format 3) and back, or
// copies between equal formats; operations 5, 6 and 7 rotate YUV 4:2:0 by 90, 180 and 270
// degrees clockwise. Sizes are the region registers (width | height << 16, 12 bits each),
// planes are packed at those sizes (chroma rows width / 2). It then sets status bit 16 (offset
// 196, written back to clear); a job it refuses (a plane outside physical memory, a format or
// size it does not know) sets bits 16 and 17 and leaves the destination as it was.
#pragma once

// Knob g2d.stall (board/board_knob.h): a stalled engine never reports done.
int board_g2d_set_stall(bool on);
