// What the kit's decoders share: the knobs and nearest-neighbour placement at the output size.
#pragma once

#include <cstdint>
#include <vector>

#include "imagekit/soc_imagekit.h"

// Knobs imagekit.* (board/board_knob.h): refuse_init2 (JPEG Init2 refuses), png_error_row
// (a PNG breaks at that source row), gif_error_frame (a GIF frame, from 0, is broken), slow_ms
// (each decode step sleeps that long).
bool ik_refuse_init2();
long ik_png_error_row();
long ik_gif_error_frame();
void ik_slow();

inline bool ik_side_ok(long v) { return v > 0 && v <= SOCXXX_MAX_SIDE; }

// For each output position, the source position it shows (out * src / out_size).
std::vector<uint32_t> ik_nearest(uint32_t src, uint32_t out);

// Output rows [first, last) that show source row sy, for a source of src rows at out rows.
void ik_rows_of(uint32_t sy, uint32_t src, uint32_t out, uint32_t* first, uint32_t* last);
