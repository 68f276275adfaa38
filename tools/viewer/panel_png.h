// The composed panel (or TV or HDMI picture) as a PNG file, for a person and for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"

// Composes the output of this device root and writes it to path; false on failure.
bool panel_save_png(board_lcdc_output output, const char* path);
// Reads an 8-bit RGB PNG written by panel_save_png.
bool panel_load_png(const char* path, std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height);
