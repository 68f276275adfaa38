// Inside the screen: the layers' pixels, the colour rules and the shared screen counters.
#pragma once

#include <mutex>

#include "zarnof/zarnof_gdi.h"
#include "zarnof/zarnof_screen.h"

inline constexpr uint16_t ZAR_KEY = 0x0000;         // the layers' transparent colour
inline constexpr uint16_t ZAR_NEAR_BLACK = 0x0020;  // opaque black that is not the key

// Serialises the drawing calls of this process (a short lock per call, never across calls).
std::mutex& zar_draw_mutex();

// The RGB 5:6:5 value a COLORREF is written as on a layer (black is the key on layer 0 in
// video mode, otherwise the nearest non-key black).
uint16_t zar_pixel_of(COLORREF c, int layer);
COLORREF zar_colour_of(uint16_t p);
// Blends colour over a layer pixel at alpha 0..255 (a transparent pixel counts as black).
uint16_t zar_blend(uint16_t dst, COLORREF c, int alpha, int layer);

// Records one line in board/zarnof.screen.log.
void zar_screen_record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Counts a flush of the layers in mask.
void zar_screen_flushed(int mask);
