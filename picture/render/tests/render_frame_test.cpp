// Frames drawn on a memory base pane: centring on black, the neighbour pulled in by a drag,
// the pane flip.
#include <gtest/gtest.h>

#include <vector>

#include "render_frame.h"
#include "render_motion.h"
#include "render_geometry.h"

namespace {

struct Picture {
  PictureSurface s{};
  std::vector<uint16_t> px;
  Picture(int w, int h, uint16_t colour, int state = PICTURE_DECODED) : px((size_t)w * h, colour) {
    s.width = w;
    s.height = h;
    s.zoom = 100;
    s.state = state;
    s.pixels = px.data();
  }
};

int g_shown = -1;
void show(int y) { g_shown = y; }

TEST(RenderFrame, CentresOnBlackAndPullsInTheNextOnADrag) {
  std::vector<uint16_t> bits(2 * 800 * 480, 0x5555);
  RenderPane pane = {bits.data(), {800, 480}, 0, show};
  Picture prev(800, 480, 0x1111, PICTURE_EMPTY), cur(400, 300, 0xF800), next(800, 480, 0x07E0);
  render_draw_frame(&pane, &prev.s, &cur.s, &next.s);
  EXPECT_EQ(g_shown, 480);
  const uint16_t* p = render_shown_pane(&pane);
  EXPECT_EQ(p, bits.data() + 800 * 480);
  auto at = [&](int x, int y) { return p[(size_t)y * 800 + x]; };
  EXPECT_EQ(at(200, 90), 0xF800);
  EXPECT_EQ(at(599, 389), 0xF800);
  EXPECT_EQ(at(199, 240), 0);
  EXPECT_EQ(at(600, 240), 0);
  EXPECT_EQ(at(400, 89), 0);
  EXPECT_EQ(at(400, 390), 0);

  cur.s.x = -100;  // dragged left: the next comes in 16 pixels after the current's box
  render_draw_frame(&pane, &prev.s, &cur.s, &next.s);
  EXPECT_EQ(g_shown, 0);
  p = render_shown_pane(&pane);
  EXPECT_EQ(next.s.x, 716);
  EXPECT_EQ(at(715, 240), 0);
  EXPECT_EQ(at(716, 240), 0x07E0);
  EXPECT_EQ(at(100, 240), 0xF800);

  // Zoomed to 50 and rotated: drawn scaled, still centred.
  cur.s.x = 0;
  cur.s.zoom = 50;
  cur.s.angle = 90;
  render_draw_frame(&pane, &prev.s, &cur.s, &next.s);
  p = render_shown_pane(&pane);
  EXPECT_EQ(at(400, 240), 0xF800);
  EXPECT_EQ(at(400 - 76, 240), 0);
  EXPECT_EQ(at(400, 240 - 101), 0);
}

}  // namespace

namespace {

TEST(RenderMotion, ZoomStopsAtItsBoundsAndADragSnapsBack) {
  std::vector<uint16_t> bits(2 * 800 * 480);
  RenderPane pane = {bits.data(), {800, 480}, 0, nullptr};
  Picture prev(8, 8, 0, PICTURE_EMPTY), cur(800, 480, 0xF800), next(8, 8, 0, PICTURE_EMPTY);
  RenderView v = {&pane, &prev.s, &cur.s, &next.s};
  for (int i = 0; i < 6; ++i) Zoom(&v, 25);
  EXPECT_EQ(cur.s.zoom, 200);
  EXPECT_EQ(cur.s.x, -400);  // the centre stays put
  EXPECT_EQ(cur.s.y, -240);
  for (int i = 0; i < 8; ++i) Zoom(&v, -25);
  EXPECT_EQ(cur.s.zoom, 50);

  cur.s.zoom = 100;
  cur.s.x = cur.s.y = 0;
  Move(&v, -30, -50);
  EXPECT_EQ(cur.s.x, -30);
  EXPECT_EQ(cur.s.y, 0);  // held: the picture is no taller than the screen
  Tropic(&v);
  EXPECT_EQ(cur.s.x, 0);

  Rotate(&v, 90);
  EXPECT_EQ(cur.s.angle, 90);
  EXPECT_EQ(cur.s.zoom, 60);
  const uint16_t* p = render_shown_pane(&pane);
  EXPECT_EQ(p[240 * 800 + 255], 0);
  EXPECT_EQ(p[240 * 800 + 256], 0xF800);
  EXPECT_EQ(p[240 * 800 + 543], 0xF800);
  EXPECT_EQ(p[240 * 800 + 544], 0);
}

}  // namespace
