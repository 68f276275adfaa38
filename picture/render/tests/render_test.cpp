// The software renderer on memory panes: rotation, averaging, geometry and the error picture.
#include <gtest/gtest.h>

#include <vector>

#include "render_blit.h"
#include "render_geometry.h"

namespace {

constexpr RenderSize conScreen = {800, 480};

TEST(RenderBlit, RotationMapsA2x3PictureAtFourAngles) {
  // 2 wide, 3 high: 1 2 / 3 4 / 5 6
  const uint16_t src[6] = {1, 2, 3, 4, 5, 6};
  struct { int angle; int w, h; std::vector<uint16_t> view; } cases[] = {
      {0, 2, 3, {1, 2, 3, 4, 5, 6}},
      {90, 3, 2, {2, 4, 6, 1, 3, 5}},
      {180, 2, 3, {6, 5, 4, 3, 2, 1}},
      {270, 3, 2, {5, 3, 1, 6, 4, 2}},
  };
  for (auto& c : cases) {
    std::vector<uint16_t> got;
    for (int row = 0; row < c.h; ++row)
      for (int col = 0; col < c.w; ++col) got.push_back(StretchBlt_32_GetSrcPixel(src, 2, 3, col, row, c.angle));
    EXPECT_EQ(got, c.view) << c.angle;
    EXPECT_EQ(StretchBlt_32_GetSrcPixel(src, 2, 3, c.w, 0, c.angle), 0) << c.angle;
  }
  EXPECT_EQ(StretchBlt_32_GetSrcPixel(src, 2, 3, 0, 0, 45), 0);
}

TEST(RenderBlit, ShrinkAveragesAClippedBox) {
  // 3 x 3 box: reds 0..8 (in the red field) average to 4.
  std::vector<uint16_t> src(9);
  for (int i = 0; i < 9; ++i) src[i] = (uint16_t)((i << 11) | (i << 5) | i);
  uint16_t out = 0x1234;
  StretchBlt_16(&out, 1, {0, 0, 1, 1}, src.data(), 3, 3, {0, 0, 3, 3}, RENDER_SRCCOPY, 0);
  EXPECT_EQ(out, (4 << 11) | (4 << 5) | 4);

  // A box at 90 degrees on the last view row/column reads only the picture (ASan guards).
  std::vector<uint16_t> pic(7 * 5, 0xFFFF);
  uint16_t* heap = new uint16_t[7 * 5];
  std::copy(pic.begin(), pic.end(), heap);
  std::vector<uint16_t> dst(1, 1);
  // The 90-degree view of a 7 x 5 picture is 5 x 7; a 2 x 2 box on its last column and row
  // hangs over both edges and averages only the one pixel inside.
  StretchBlt_16(dst.data(), 1, {0, 0, 1, 1}, heap, 7, 5, {4, 6, 6, 8}, RENDER_SRCCOPY, 90);
  for (uint16_t p : dst) EXPECT_EQ(p, 0xFFFF);
  delete[] heap;

  // Only the copy operation draws; an empty destination draws nothing.
  out = 7;
  StretchBlt_16(&out, 1, {0, 0, 1, 1}, src.data(), 3, 3, {0, 0, 3, 3}, 0x42, 0);
  StretchBlt_16(&out, 1, {0, 0, 0, 1}, src.data(), 3, 3, {0, 0, 3, 3}, RENDER_SRCCOPY, 0);
  EXPECT_EQ(out, 7);
}

TEST(RenderGeometry, ZoomBoundsRotateFitAndCentring) {
  int bounded = 0;
  EXPECT_EQ(render_zoom_after(175, 25, &bounded), 200);
  EXPECT_FALSE(bounded);
  EXPECT_EQ(render_zoom_after(200, 25, &bounded), 200);
  EXPECT_TRUE(bounded);
  EXPECT_EQ(render_zoom_after(50, -25, &bounded), 50);
  EXPECT_TRUE(bounded);

  PictureSurface s{};
  s.width = 800;
  s.height = 480;
  s.zoom = 100;
  int angle = 0, zoom = 0;
  render_rotate_fit(&s, 90, conScreen, &angle, &zoom);
  EXPECT_EQ(angle, 90);
  EXPECT_EQ(zoom, 60);
  s.angle = angle;
  s.zoom = zoom;
  RenderSize zone = GetSurfaceZone(&s, conScreen, false);
  EXPECT_EQ(zone.w, 288);
  EXPECT_EQ(zone.h, 480);
  RenderPoint tl = render_top_left(&s, conScreen);
  EXPECT_EQ(tl.x, 256);
  EXPECT_EQ(tl.y, 0);
  render_rotate_fit(&s, 270, conScreen, &angle, &zoom);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(zoom, 100);

  // Screen centre to picture and back.
  s = {};
  s.width = 400;
  s.height = 300;
  s.zoom = 100;
  RenderPoint p = {400, 240};
  ASSERT_TRUE(ScreenToImage(&s, conScreen, &p));
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 150);
  ASSERT_TRUE(ImageToScreen(&s, conScreen, &p));
  EXPECT_EQ(p.x, 400);
  RenderPoint off = {10, 10};
  EXPECT_FALSE(ScreenToImage(&s, conScreen, &off));
}

TEST(RenderGeometry, DragOf30SnapsBackAnd31Flips) {
  struct { int distance, x, expect; } cases[] = {
      {-30, -30, 0}, {-31, -31, 1}, {30, 30, 0}, {31, 31, -1}, {0, 500, -1}, {-10, -500, 1}};
  for (auto& c : cases) EXPECT_EQ(render_flip_decision(c.distance, c.x, 800, 800), c.expect) << c.distance;
}

TEST(RenderGeometry, ErrorPictureOutline) {
  std::vector<uint16_t> px(800 * 480, 0x1234);
  PictureSurface s{};
  s.pixels = px.data();
  ErrorLog(&s, conScreen);
  EXPECT_EQ(s.state, PICTURE_FAILED);
  auto at = [&](int x, int y) { return px[(size_t)y * 800 + x]; };
  EXPECT_EQ(at(96, 96), 0xFFFF);
  EXPECT_EQ(at(98, 200), 0xFFFF);
  EXPECT_EQ(at(99, 200), 0);
  EXPECT_EQ(at(704, 384), 0xFFFF);
  EXPECT_EQ(at(702, 200), 0xFFFF);
  EXPECT_EQ(at(701, 200), 0);
  EXPECT_EQ(at(95, 96), 0);
  EXPECT_EQ(at(705, 384), 0);
  EXPECT_EQ(at(400, 382), 0xFFFF);
  EXPECT_EQ(at(400, 381), 0);
  EXPECT_EQ(at(0, 0), 0);
}

}  // namespace
