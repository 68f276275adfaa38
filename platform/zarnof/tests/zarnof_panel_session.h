// Shared by the tests of zarnof's screen and of the controls over it: a program session opened
// with its resource file on a fresh device root, and the composed panel read back from its PNG.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "panel_png.h"
#include "zarnof/zarnof.h"

struct Panel {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  // Red, green, blue at a point.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[((size_t)y * w + x) * 3];
    return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
  bool dark(int x, int y) const {
    uint32_t v = at(x, y);
    return (v >> 16) + ((v >> 8) & 255) + (v & 255) < 3 * 128;
  }
};

inline Panel panel() {
  Panel p;
  std::string path = std::string(board_root()) + "/panel.png";
  EXPECT_TRUE(panel_save_png(BOARD_LCDC_LCD, path.c_str()));
  EXPECT_TRUE(panel_load_png(path.c_str(), &p.rgb, &p.w, &p.h));
  return p;
}

// A colour as a layer holds it (RGB 5:6:5) and the panel shows it again.
inline uint32_t q(uint32_t rgb) {
  uint32_t r = rgb >> 19, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Copies the resource file to /nand1/programs/<program>.res and opens the program's session.
inline void open_program_session(const char* resource, const char* program) {
  mkdir("/nand1/programs", 0755);
  std::string base = std::string("/nand1/programs/") + program;
  FILE* in = fopen(resource, "rb");
  FILE* out = fopen((base + ".res").c_str(), "wb");
  ASSERT_TRUE(in && out);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) fwrite(buf, 1, n, out);
  fclose(in);
  fclose(out);
  ASSERT_TRUE(sysUserSessionLocalInit(base.c_str()));
}
