// Shared by the engine's and the player's tests: pictures written to the device root, RGB565
// pixels read back, and libjpeg's own decode of a JPEG as the reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ik_test_pictures.h"

// The four-quadrant scene of a QW x QH picture: red, green / blue, white.
inline constexpr int QW = 64, QH = 48;
uint32_t quadrants(int x, int y);
// Writes the bytes as the device file and returns its path.
std::string put_picture(const char* device_path, const bytes& data);
// The RGB565 word as 0xRRGGBB (each channel widened to 8 bits).
uint32_t rgb_of(uint16_t v);
// True when every channel of a and b (0xRRGGBB) is within tol.
bool near_rgb(uint32_t a, uint32_t b, int tol);
// libjpeg's full-size RGB decode of a JPEG: 0xRRGGBB per pixel.
std::vector<uint32_t> libjpeg_rgb(const bytes& jpeg, int* w, int* h);
