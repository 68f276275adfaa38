// Decoded video through the renderer, the VIQE and the scaler onto the composed panel: an
// interlaced clip of a moving edge is shown without combing, the same frames comb with the
// deinterlacer forced off, and the progressive twin passes the VIQE unchanged; a stalled or
// unmapped VIQE holds neither the frames nor the move to Idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "board/board_fb.h"
#include "board/board_viqe.h"
#include "cdk/cdk_core.h"
#include "fbdev_sink_graph_fixture.h"
#include "media_fixture.h"
#include "omx_audio_test_support.h"
#include "components/omx_clocksrc_component.h"
#include "omx_fbdev_sink_component.h"
#include "panel_png.h"
#include "soc_viqe.h"
#include "test_support.h"
#include "vdec_test_util.h"

namespace {

// The clip is 320x240; FIT shows it at 640x480 from panel column 80.
constexpr uint32_t conLeft = 80, conRight = 720;

// The largest count, over the boundaries between two source rows, of panel pixels whose
// green differs by more than 96 from the pixel below: a combed moving edge gives two runs of
// twice the field's motion (16 pixels each) on every boundary.
int combing(const std::vector<uint8_t>& rgb, uint32_t w) {
  int worst = 0;
  for (uint32_t y = 1; y + 1 < 480; y += 2) {
    int n = 0;
    for (uint32_t x = conLeft; x < conRight; ++x)
      n += std::abs(int(rgb[(y * w + x) * 3 + 1]) - int(rgb[((y + 1) * w + x) * 3 + 1])) > 96;
    worst = std::max(worst, n);
  }
  return worst;
}

enum Knob { NONE, STALL, UNMAPPED };

struct ClipCase {
  const char* name;
  const char* clip;
  bool force_off;  // tuning record: manual field flags, deinterlacer off
  bool combed;
  bool deinterlaced;
  Knob knob = NONE;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ViqePanel : public ::testing::TestWithParam<ClipCase>, public FbdevSinkGraph {
 protected:
  void start(uint32_t w, uint32_t h) {
    configure_sink(w, h, w, h, false, FB_DISPMODE_FIT);
    if (!HasFatalFailure()) start_graph();
  }

  // Executing to Idle completes (the VIQE holds nothing), then back to Loaded.
  void stop() { stop_graph(); }

  void feed(const vpu_frame_addr_t& a, int32_t index, OMX_TICKS t, OMX_U32 flags) {
    uint32_t words[8] = {a.phys[0], a.phys[1], a.phys[2], a.phys[0], a.phys[1], a.phys[2], (uint32_t)index, 0};
    feed_bytes(words, sizeof words, t, flags);
  }
};

TEST_P(ViqePanel, MovingEdgeOnThePanel) {
  const ClipCase& c = GetParam();
  uint32_t* t = Get_Soc_Cui_VIQE();
  if (c.force_off) t[CUI_MANUAL] = 1, t[CUI_DEINTL] = 0;
  ASSERT_EQ(board_viqe_set_stall(c.knob == STALL), 0);
  ASSERT_EQ(board_viqe_set_map_fail(c.knob == UNMAPPED), 0);
  vdec_test_kit_t kit{};
  vdec_test_kit_setup(&kit);
  vdec_test_stream_t st;
  ASSERT_TRUE(vdec_test_read(soc_test_media(c.clip), &st));
  cdk_vdec_func_t front = SOC_CDK_GetDECFunc(st.codec);
  ASSERT_NE(front, nullptr);
  vdec_init_t init = vdec_test_init_record(st);
  ASSERT_EQ(front(VDEC_INIT, nullptr, &init, &kit.table), 0);
  start((uint32_t)st.width, (uint32_t)st.height);

  int shown = 0;
  size_t cleared = 0;
  vdec_initial_info_t info{};
  for (size_t i = 0; i < st.units.size(); ++i) {
    vdec_input_t in = vdec_test_input(st.units[i]);
    if (i == 0) {
      ASSERT_EQ(front(VDEC_DEC_SEQ_HEADER, nullptr, reinterpret_cast<void*>(intptr_t(in.size)), &info), 0);
    }
    vdec_output_t out{};
    ASSERT_GE(front(VDEC_DECODE, nullptr, &in, &out), 0);
    if (out.out.output_status == 1) {
      feed(out.out.disp, out.out.disp_index, shown * 40000, shown == 0 ? OMX_BUFFERFLAG_STARTTIME : 0);
      ++shown;
      for (std::vector<int32_t> r = releases(); cleared < r.size(); ++cleared)
        front(VDEC_BUF_FLAG_CLEAR, nullptr, reinterpret_cast<void*>(intptr_t(r[cleared])), nullptr);
    }
    if (out.out.decoding_status == 4) --i;
  }
  ASSERT_GE(shown, 4);

  std::string path = test_root_path("/nand2/panel.png");
  ASSERT_TRUE(panel_save_png(BOARD_LCDC_LCD, path.c_str()));
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(panel_load_png(path.c_str(), &rgb, &w, &h));
  ASSERT_EQ(w, 800u);
  // The bar is on screen: white in the middle rows, black at the far left of the picture.
  const uint8_t* left = &rgb[(240 * w + conLeft + 4) * 3];
  EXPECT_LT(left[1], 40);
  int white = 0;
  for (uint32_t x = conLeft; x < conRight; ++x) white += rgb[(240 * w + x) * 3 + 1] > 200;
  EXPECT_GE(white, 80);
  int comb = combing(rgb, w);
  if (c.combed) {
    EXPECT_GE(comb, 24);
  } else {
    EXPECT_LE(comb, 6);
  }
  board_viqe_counts counts{};
  ASSERT_EQ(board_viqe_counts_get(&counts), 0);
  EXPECT_EQ(counts.deinterlaced > 0, c.deinterlaced);
  EXPECT_EQ(counts.gamut_mapped, 0u);
  stop();
  front(VDEC_CLOSE, nullptr, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ViqePanel,
    ::testing::Values(ClipCase{"interlaced", "interlaced_edge.m2v", false, false, true},
                      ClipCase{"interlaced_forced_off", "interlaced_edge.m2v", true, true, false},
                      ClipCase{"progressive", "progressive_edge.m2v", false, false, false},
                      // A block that never ends its frames costs each frame the wait's bound;
                      // one that cannot be mapped leaves the scaler alone (so the fields comb).
                      ClipCase{"stalled", "interlaced_edge.m2v", false, false, true, STALL},
                      ClipCase{"unmapped", "interlaced_edge.m2v", false, true, false, UNMAPPED}),
    [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

}  // namespace
