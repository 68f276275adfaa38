/*
 * Files each reported pixel into the shared g_canvas by its index, counting those outside it and
 * those whose x and y disagree, and passes reads and seeks to stdio.
 */
#include "ik_test_util.h"

ik_canvas g_canvas;

void ik_record(int c0, int c1, int c2, int alpha, int index, int x, int y, int space) {
  ik_canvas& c = g_canvas;
  ++c.calls;
  if (index < 0 || size_t(index) >= c.px.size()) {
    ++c.outside;
    return;
  }
  if (x < 0 || y < 0 || x >= c.w || y >= c.h || y * c.w + x != index) ++c.bad_xy;
  c.px[size_t(index)] = ik_pixel{{c0, c1, c2}, alpha, space, true};
}

size_t ik_read(void* ptr, size_t size, size_t count, FILE* f) { return fread(ptr, size, count, f); }
int ik_seek(FILE* f, long offset, int whence) { return fseek(f, offset, whence); }
