// The board's JPEG encoder (768 bytes of registers at 0xF0720000). Writing 1 into bits 0-3 of
// 0x70 encodes at once in the writing process: the picture is three planes of 4:2:0 at
// 0x20/0x24/0x28 (chroma rows width / 2 bytes long), its size width << 16 | height at 0x2C,
// the quantisers at 0x100 and 0x200 (32 words each, two 12-bit values per word in row-major
// coefficient order). The output at 0x38, at most (0x3C bits 0-15) KiB, is the scan of a
// baseline JPEG with luma sampled 2x1 against each chroma plane (MCUs of 16 x 8; chroma row
// y / 2 serves luma row y), the typical Huffman tables, no restart markers, ending FF D9 and
// zero-padded to 16 bytes. Then 0x88 holds the size in units of 16 bytes and bit 0 of 0xA0 is
// set. A picture outside memory, a zero size or an output that does not fit ends with 0x88 = 0.
#pragma once

#include <cstdint>

// Knobs jpegenc.stall and jpegenc.failure (board/board_knob.h), seen by every process of the
// device: a stalled encoder never sets its done bit; a failing one finishes with size 0.
int board_jpegenc_set_stall(bool on);
int board_jpegenc_set_failure(bool on);

// Encodes run to completion and those that ended with size 0.
struct board_jpegenc_counts {
  uint32_t encoded;
  uint32_t failed;
};
int board_jpegenc_counts_get(board_jpegenc_counts* out);
