// Shared by the kit's tests: files in memory, a sink that records every pixel and every index
// outside the output, and the read and seek functions the callers pass.
#pragma once

#include <cstdio>
#include <cstdint>
#include <vector>

#include "imagekit/soc_imagekit.h"

using bytes = std::vector<uint8_t>;

struct ik_file {
  FILE* f;
  explicit ik_file(const bytes& b, size_t lead = 0) : f(tmpfile()) {
    bytes pad(lead, 0x55);
    if (lead) fwrite(pad.data(), 1, lead, f);
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fseek(f, long(lead), SEEK_SET);
  }
  ~ik_file() { fclose(f); }
};

struct ik_pixel {
  int c[3];
  int alpha;
  int space;
  bool set;
};

// The recording sink's output: width x height pixels.
struct ik_canvas {
  int w = 0, h = 0;
  std::vector<ik_pixel> px;
  long outside = 0, calls = 0, bad_xy = 0;
  void reset(int width, int height) {
    w = width, h = height;
    px.assign(size_t(w) * size_t(h), ik_pixel{});
    outside = calls = bad_xy = 0;
  }
  const ik_pixel& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  bool full() const {
    for (const ik_pixel& p : px)
      if (!p.set) return false;
    return true;
  }
};
extern ik_canvas g_canvas;
void ik_record(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);

size_t ik_read(void* ptr, size_t size, size_t count, FILE* f);
int ik_seek(FILE* f, long offset, int whence);
