// Pictures for the tests of the image paths: a JPEG encoded in memory by libjpeg.
#pragma once

#include <cstdint>
#include <vector>

// colour(x, y) gives 0xRRGGBB; null: mid grey everywhere.
std::vector<uint8_t> ik_test_jpeg(int width, int height, bool progressive, uint32_t (*colour)(int x, int y) = nullptr);
