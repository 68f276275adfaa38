// Time per frame of the viewer's software renderer: the three pictures of the ring drawn into
// the off-screen pane of 800 x 480 and the pane flipped, for each way a picture is shown; a flip
// to a decoded neighbour costs one such frame per animation step (steps are 41 ms apart). The
// floor is a plain copy of the screen (memcpy of 800 x 480 RGB 5:6:5).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render_frame.h"

namespace {

constexpr int W = 800, H = 480, conRounds = 200;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Slot {
  std::vector<uint16_t> pixels;
  PictureSurface s{};
  Slot(int w, int h) : pixels(size_t(w) * h) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 2654435761u >> 16);
    s.width = w, s.height = h, s.zoom = 100, s.state = PICTURE_DECODED, s.pixels = pixels.data();
  }
};

}  // namespace

int main() {
  std::vector<uint16_t> bits(size_t(W) * H * 2);
  RenderPane pane{bits.data(), {W, H}, 0, nullptr};
  struct Case {
    const char* name;
    int w, h, zoom, angle;
  } cases[] = {
      {"800x480 at 100%", W, H, 100, 0},   {"800x480 at 75% (box)", W, H, 75, 0},
      {"800x480 at 50% (box)", W, H, 50, 0}, {"800x480 at 200%", W, H, 200, 0},
      {"800x480 turned 90 at 60%", W, H, 60, 90}, {"640x480 at 100%", 640, 480, 100, 0},
  };
  std::vector<uint16_t> copy(size_t(W) * H);
  double t0 = now_ms();
  for (int i = 0; i < conRounds; ++i) memcpy(copy.data(), bits.data() + (i & 1) * W * H, copy.size() * 2);
  printf("%-28s %7.3f ms a frame\n", "floor: copy of one screen", (now_ms() - t0) / conRounds);
  for (const Case& c : cases) {
    Slot prev(c.w, c.h), cur(c.w, c.h), next(c.w, c.h);
    cur.s.zoom = c.zoom, cur.s.angle = c.angle;
    t0 = now_ms();
    for (int i = 0; i < conRounds; ++i) {
      cur.s.x = -(i % 40);  // a drag in progress: the neighbour comes in
      render_draw_frame(&pane, &prev.s, &cur.s, &next.s);
    }
    printf("%-28s %7.3f ms a frame\n", c.name, (now_ms() - t0) / conRounds);
  }
  return 0;
}
