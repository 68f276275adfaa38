// The LCD controller's frame-buffer layers of the board ("/dev/fb0" video, "/dev/fb1" and
// "/dev/fb2" GUI) as files under the device root.
#pragma once

#include <cstddef>

inline constexpr int BOARD_FB_LAYERS = 3;
inline constexpr unsigned BOARD_FB_WIDTH = 800;
inline constexpr unsigned BOARD_FB_HEIGHT = 480;

// Bytes of a layer's memory; a mapping longer than this fails.
size_t board_fb_memory_size(int layer);
// The host file that holds a layer's memory (for tests and the panel viewer); 0 or -1.
int board_fb_memory_path(int layer, char* out, size_t len);
