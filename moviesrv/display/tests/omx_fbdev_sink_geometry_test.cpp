// The renderer's drawing rules as a table: worked cases, padding, the small picture, zoom and
// pan, and the frames that must not be drawn.
#include <gtest/gtest.h>

#include "omx_fbdev_sink_geometry.h"

namespace {

constexpr uint32_t D = 0x38000000;

// Lays out the source planes as one block: Cb follows the W * H luma bytes, and Cr is either the
// next byte (interleaved) or a quarter of W * H further on (planar). For 640x480 planar, Cb starts
// 307200 bytes in and Cr 76800 after that.
fb_frame_in frame(uint32_t W, uint32_t H, uint32_t Wi, uint32_t Hi, uint32_t OW, uint32_t OH, uint32_t mode,
                  bool interleaved = true) {
  fb_frame_in in{};
  in.W = W, in.H = H, in.Wi = Wi, in.Hi = Hi, in.OW = OW, in.OH = OH, in.mode = mode;
  in.interleaved = interleaved;
  in.y = 0x41000000, in.cb = in.y + W * H, in.cr = interleaved ? in.cb + 1 : in.cb + W * H / 4;
  in.D = D;
  return in;
}

// The members after result have defaults, so a case that must not be drawn can stop at its result
// code.
struct Case {
  const char* name;
  fb_frame_in in;
  fb_draw_result result;
  uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
  bool window = false;
  uint32_t win[4] = {};
  bool offsets = false;
  uint32_t off[2] = {};
};

TEST(FbsinkGeometry, DrawingRulesByMode) {
  // Scaled sizes are cut to multiples of 16, then the window trims the padding. In the first case
  // 1088 * 800 / 1920 = 453 becomes 448 rows, of which 448 * 1080 / 1088 = 444 hold picture,
  // centred at (480 - 444) / 2 = 18. Small pictures go three times as wide and twice as high:
  // 160x120 gives 480x240. The very tall frame would be 208 * 480 / 8000 = 12 wide, which cuts to
  // 0.
  const Case cases[] = {
      {"fit 1080p padded", frame(1920, 1088, 1920, 1080, 800, 480, FB_DISPMODE_FIT), FB_DRAW, 1920, 1088, 800, 448,
       true, {0, 18, 800, 444}, true, {1600, 800}},
      {"fit unpadded pillar", frame(720, 576, 720, 576, 800, 480, FB_DISPMODE_FIT), FB_DRAW, 720, 576, 592, 480, true,
       {104, 0, 592, 480}, false, {}},
      {"full padded", frame(1920, 1088, 1920, 1080, 800, 480, FB_DISPMODE_FULL), FB_DRAW, 1920, 1088, 800, 480, true,
       {0, 2, 800, 476}, true, {1600, 800}},
      {"full", frame(1280, 720, 1280, 720, 800, 480, FB_DISPMODE_FULL), FB_DRAW, 1280, 720, 800, 480, true,
       {0, 0, 800, 480}, false, {}},
      {"fill wide", frame(1280, 720, 1280, 720, 800, 480, FB_DISPMODE_FILL), FB_DRAW, 1200, 720, 800, 480, true,
       {0, 0, 800, 480}, false, {}},
      {"small, any mode", frame(160, 120, 160, 120, 800, 480, FB_DISPMODE_FILL), FB_DRAW, 160, 120, 480, 240, true,
       {160, 120, 480, 240}, false, {}},
      {"small padded, centred", frame(176, 144, 170, 140, 800, 480, FB_DISPMODE_FIT), FB_DRAW, 176, 144, 528, 288, true,
       {145, 100, 510, 280}, true, {1056, 528}},
      {"narrow on HDMI is not small", frame(1920, 256, 1920, 256, 1920, 1080, FB_DISPMODE_FIT), FB_DRAW, 1920, 256,
       1920, 256, true, {0, 412, 1920, 256}, false, {}},
      {"very tall: fit side 0", frame(208, 8000, 208, 8000, 800, 480, FB_DISPMODE_FIT), FB_DRAW_EMPTY},
      {"beyond one display buffer", frame(1920, 1088, 1920, 1088, 2048, 1088, FB_DISPMODE_FULL), FB_DRAW_TOO_LARGE},
      {"zoom 2", frame(720, 480, 720, 480, 800, 480, FB_DISPMODE_ZOOM2), FB_DRAW, 496, 336, 800, 480, true,
       {0, 0, 800, 480}, false, {}},
      {"unknown mode", frame(720, 480, 720, 480, 800, 480, 1), FB_DRAW_WRONG_MODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fb_frame_in in = c.in;
    if (in.mode == FB_DISPMODE_ZOOM2) in.zoom_scale = 2;
    // A fresh state for each case keeps the zoom case's offsets from leaking into the ones after
    // it.
    fb_zoom_state zoom{};
    fb_draw_plan plan;
    fb_plan_frame(in, &zoom, &plan);
    ASSERT_EQ(plan.result, c.result);
    if (c.result != FB_DRAW) continue;
    EXPECT_EQ(plan.sw, c.sw);
    EXPECT_EQ(plan.sh, c.sh);
    EXPECT_EQ(plan.dw, c.dw);
    EXPECT_EQ(plan.dh, c.dh);
    ASSERT_EQ(plan.has_window, c.window);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plan.window[i], c.win[i]) << i;
    ASSERT_EQ(plan.has_offsets, c.offsets);
    if (c.offsets) {
      EXPECT_EQ(plan.offsets[0], c.off[0]);
      EXPECT_EQ(plan.offsets[1], c.off[1]);
    }
    EXPECT_EQ(plan.planes[0], D);
  }
}

TEST(FbsinkGeometry, PlanesOfTheSmallPictureAndOfFit) {
  fb_zoom_state zoom{};
  fb_draw_plan plan;
  fb_plan_frame(frame(160, 120, 160, 120, 800, 480, FB_DISPMODE_FIT), &zoom, &plan);
  // The small picture is drawn at 480x240, which is 6 * 160 * 120 pixels. The second plane starts
  // after that many bytes and the third half as many again later, hence 9; the fit case below
  // follows the same rule with 800 * 448.
  EXPECT_EQ(plan.planes[1], D + 6 * 160 * 120);
  EXPECT_EQ(plan.planes[2], D + 9 * 160 * 120);
  fb_plan_frame(frame(1920, 1088, 1920, 1080, 800, 480, FB_DISPMODE_FIT), &zoom, &plan);
  EXPECT_EQ(plan.planes[1], D + 800 * 448);
  EXPECT_EQ(plan.planes[2], D + 800 * 448 * 3 / 2);
}

// Fill and zoom move the source planes; chroma moves by the frame's own layout.
TEST(FbsinkGeometry, SourceMovesByTheFrameLayout) {
  fb_zoom_state zoom{};
  fb_draw_plan plan;
  for (bool interleaved : {true, false}) {
    SCOPED_TRACE(interleaved);
    fb_frame_in in = frame(640, 480, 640, 480, 800, 480, FB_DISPMODE_FILL, interleaved);
    fb_plan_frame(in, &zoom, &plan);
    // Filling 800x480 from 640 columns needs 640 * 480 / 800 = 384 rows, so 96 are cut, half of
    // them above. Chroma has half the rows and skips 24, at 640 bytes a row when interleaved and
    // 320 when planar.
    ASSERT_EQ(plan.sh, 384u);  // 48 rows cut at the top
    EXPECT_EQ(plan.y, in.y + 640 * 48);
    EXPECT_EQ(plan.cb - in.cb, interleaved ? 640u * 24 : 320u * 24);
    EXPECT_EQ(plan.cr - in.cr, plan.cb - in.cb);
  }
  fb_frame_in in = frame(720, 480, 720, 480, 800, 480, FB_DISPMODE_ZOOM2);
  in.zoom_scale = 2;
  fb_plan_frame(in, &zoom, &plan);
  // The 496x336 zoom area is centred, at (720 - 496) / 2 = 112 and (480 - 336) / 2 = 72.
  // Interleaved chroma skips 36 rows but still 112 bytes along the row, since 56 Cb/Cr pairs take
  // two bytes each.
  EXPECT_EQ(plan.y, in.y + 720 * 72 + 112);
  EXPECT_EQ(plan.cb, in.cb + 720 * 36 + 112);
  EXPECT_EQ(zoom.offset_h, 112);
  EXPECT_EQ(zoom.offset_v, 72);
}

TEST(FbsinkGeometry, PanStepsFromTheZoomAndNeedsOne) {
  fb_zoom_state zoom{};
  fb_draw_plan plan;
  fb_frame_in pan = frame(720, 480, 720, 480, 800, 480, FB_DISPMODE_PANSCAN);
  pan.pan_direction = 3;
  // The state is still all zero apart from this flag, so there is no zoomed area to move and the
  // pan is refused.
  zoom.first_panscan_cmd = 1;
  fb_plan_frame(pan, &zoom, &plan);
  EXPECT_EQ(plan.result, FB_DRAW_NO_ZOOM);

  fb_frame_in in = frame(720, 480, 720, 480, 800, 480, FB_DISPMODE_ZOOM2);
  in.zoom_scale = 2;
  fb_plan_frame(in, &zoom, &plan);
  zoom.first_panscan_cmd = 1;
  fb_plan_frame(pan, &zoom, &plan);  // right: 112 + 112/5 + 1
  ASSERT_EQ(plan.result, FB_DRAW);
  EXPECT_EQ(zoom.offset_h, 135);
  // Planning a pan consumes the flag. That is why the repeated call below stays at 135, and why
  // the loops have to set it again before each step.
  EXPECT_EQ(zoom.first_panscan_cmd, 0u);
  // The pan frame carries no zoom_scale of its own; the 496 columns come from the zoom planned
  // before it through the shared state.
  EXPECT_EQ(plan.sw, 496u);
  fb_plan_frame(pan, &zoom, &plan);  // the next frame keeps the place
  EXPECT_EQ(zoom.offset_h, 135);
  for (int i = 0; i < 20; ++i) {
    zoom.first_panscan_cmd = 1;
    fb_plan_frame(pan, &zoom, &plan);
  }
  EXPECT_EQ(zoom.offset_h, 720 - 496);  // at most W - zw
  // Direction 0 moves the area up from row 72, and repeated steps must stop at the frame's first
  // row instead of going negative.
  pan.pan_direction = 0;
  for (int i = 0; i < 20; ++i) {
    zoom.first_panscan_cmd = 1;
    fb_plan_frame(pan, &zoom, &plan);
  }
  EXPECT_EQ(zoom.offset_v, 0);
}

}  // namespace
