// The video renderer in a graph with the media clock: colour-bar frames in both frame layouts
// drawn into the video layer by display mode (checked on the composed panel's PNG), the
// releases of the frames shown, redraws, the display path against the LCD controller's log,
// and the component's configurations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <vector>

#include "board/board_fb.h"
#include "board/board_mem.h"
#include "board/board_scaler.h"
#include "omx_audio_test_support.h"
#include "components/omx_clocksrc_component.h"
#include "omx_fbdev_sink_component.h"
#include "cdk/cdk_core.h"
#include "fbdev_sink_graph_fixture.h"
#include "media_fixture.h"
#include "panel_png.h"
#include "sys/sys_physical.h"
#include "test_support.h"
#include "vdec_test_util.h"

namespace {

// 75% colour bars (Y, Cb, Cr): white, yellow, cyan, green, magenta, red, blue, black.
constexpr uint8_t conBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                   {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
constexpr uint32_t conPicW = 640, conPicH = 360, conW = 640, conH = 368;  // decoded 16-row aligned
constexpr uint32_t conFrameBase = 0x41000000;

void expected_rgb(const uint8_t* ycc, int* rgb) {
  double y = 1.164 * (ycc[0] - 16), cb = ycc[1] - 128, cr = ycc[2] - 128;
  rgb[0] = (int)std::lround(std::clamp(y + 1.596 * cr, 0.0, 255.0));
  rgb[1] = (int)std::lround(std::clamp(y - 0.813 * cr - 0.391 * cb, 0.0, 255.0));
  rgb[2] = (int)std::lround(std::clamp(y + 2.018 * cb, 0.0, 255.0));
}

// Writes frame n of the bars (bar k covers columns 80k to 80k + 79) in the decoder's layout:
// NV12-style (Y then interleaved CbCr, stride W) or planar (U and V planes, stride W / 2).
// Rows beyond the picture are the decoder's padding, painted a colour that must not show.
void write_frame(uint32_t n, bool planar, uint32_t* planes) {
  uint32_t base = conFrameBase + n * (4u << 20);
  uint8_t* y = static_cast<uint8_t*>(board_mem_ptr(base, conW * conH * 2));
  uint8_t* c = y + conW * conH;
  for (uint32_t r = 0; r < conH; ++r)
    for (uint32_t x = 0; x < conW; ++x) y[r * conW + x] = r < conPicH ? conBars[x / 80][0] : 235;
  for (uint32_t r = 0; r < conH / 2; ++r)
    for (uint32_t x = 0; x < conW / 2; ++x) {
      const uint8_t* bar = conBars[x * 2 / 80];
      if (planar) {
        c[r * conW / 2 + x] = bar[1];
        c[conW * conH / 4 + r * conW / 2 + x] = bar[2];
      } else {
        c[r * conW + 2 * x] = bar[1];
        c[r * conW + 2 * x + 1] = bar[2];
      }
    }
  planes[0] = base;
  planes[1] = base + conW * conH;
  planes[2] = planar ? planes[1] + conW * conH / 4 : planes[1] + 1;
}

std::vector<uint8_t> descriptor(const uint32_t* planes, int32_t index) {
  uint32_t words[8] = {planes[0], planes[1], planes[2], 0, 0, 0, (uint32_t)index, 0};
  std::vector<uint8_t> bytes(32);
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = (uint8_t)(words[i] >> (8 * b));
  return bytes;
}

struct Panel {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(y * w + x) * 3]; }
};

Panel panel() {
  Panel p;
  std::string path = test_root_path("/nand2/panel.png");
  EXPECT_TRUE(panel_save_png(BOARD_LCDC_LCD, path.c_str()));
  EXPECT_TRUE(panel_load_png(path.c_str(), &p.rgb, &p.w, &p.h));
  return p;
}

::testing::AssertionResult colour_is(const Panel& p, uint32_t x, uint32_t y, const uint8_t* ycc, int tolerance = 6) {
  int want[3];
  expected_rgb(ycc, want);
  const uint8_t* got = p.at(x, y);
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                                           << int(got[2]) << ", want " << want[0] << " " << want[1] << " " << want[2];
  return ::testing::AssertionSuccess();
}

class RendererTest : public ::testing::Test, public FbdevSinkGraph {
 protected:
  bool running = false;

  void configure(bool planar, uint32_t mode) { configure_sink(conW, conH, conPicW, conPicH, planar, mode); }

  void run() {
    start_graph();
    if (!HasFatalFailure()) running = true;
  }

  void TearDown() override {
    if (running) stop_graph();
  }

  void feed(const std::vector<uint8_t>& bytes, OMX_TICKS t, OMX_U32 flags) {
    feed_bytes(bytes.data(), bytes.size(), t, flags);
  }

  // Frames 0..n-1 at 40 ms, each with display index 10 + i.
  void play(bool planar, int n) {
    for (int i = 0; i < n; ++i) {
      uint32_t planes[3];
      write_frame(i % 2, planar, planes);
      feed(descriptor(planes, 10 + i), i * 40000, i == 0 ? OMX_BUFFERFLAG_STARTTIME : 0);
    }
  }

};

struct ModeCase {
  const char* name;
  bool planar;
  uint32_t mode;
  uint32_t top, bottom;       // first and last panel row of the picture
  double left, scale;         // panel x of source column c: left + c * scale
  int pan = -1;               // a pan-scan step sent after the first frame
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RendererModes : public RendererTest, public ::testing::WithParamInterface<ModeCase> {};

// 640x368 frames of a 640x360 picture on the 800x480 panel: the padding rows never show, the
// bars land where the mode puts them and the rest of the panel is black.
TEST_P(RendererModes, BarsLandWhereTheModePutsThem) {
  const ModeCase& c = GetParam();
  configure(c.planar, c.mode);
  run();
  play(c.planar, 3);
  if (c.pan >= 0) {
    uint32_t direction = (uint32_t)c.pan;
    ASSERT_EQ(set(OMX_IndexVendorConfigPanScan, &direction), OMX_ErrorNone);
    uint32_t planes[3];
    write_frame(1, c.planar, planes);
    feed(descriptor(planes, 13), 120000, 0);
  }
  Panel p = panel();
  ASSERT_EQ(p.w, 800u);
  const uint8_t black[3] = {16, 128, 128};
  if (c.top > 0) {
    EXPECT_TRUE(colour_is(p, 400, c.top - 1, black));
    EXPECT_TRUE(colour_is(p, 400, c.bottom + 1, black));
  }
  for (int bar = 0; bar < 8; ++bar) {
    double centre = c.left + (80 * bar + 40) * c.scale;
    if (centre < 2 || centre > 797) continue;
    for (uint32_t row : {c.top + 1, (c.top + c.bottom) / 2, c.bottom - 1})
      EXPECT_TRUE(colour_is(p, (uint32_t)centre, row, conBars[bar])) << "bar " << bar;
  }
  // A bar edge lies where the scale puts it, within the reach of the scaler's filter over the
  // half-width chroma (two 4:2:2 pixel pairs).
  double edge = c.left + 160 * c.scale;
  EXPECT_TRUE(colour_is(p, (uint32_t)std::floor(edge) - 4, 240, conBars[1]));
  EXPECT_TRUE(colour_is(p, (uint32_t)std::ceil(edge) + 4, 240, conBars[2]));
  // Hardware frames are released one behind; the software decoders' frames are not.
  if (c.planar) {
    EXPECT_TRUE(releases().empty());
  } else if (c.pan < 0) {
    EXPECT_EQ(releases(), (std::vector<int32_t>{10, 11}));
  }
}

// FIT: 640x368 -> 800x448 at y 16, less the padding: window {0, 21, 800, 438}.
// FULL: 800x480 less the padding: {0, 5, 800, 469}. FILL: columns 16..623 over 800.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RendererModes,
    ::testing::Values(ModeCase{"fit_nv12", false, FB_DISPMODE_FIT, 21, 458, 0, 800.0 / 640},
                      ModeCase{"fit_planar", true, FB_DISPMODE_FIT, 21, 458, 0, 800.0 / 640},
                      ModeCase{"full_nv12", false, FB_DISPMODE_FULL, 5, 473, 0, 800.0 / 640},
                      ModeCase{"full_planar", true, FB_DISPMODE_FULL, 5, 473, 0, 800.0 / 640},
                      ModeCase{"fill_nv12", false, FB_DISPMODE_FILL, 5, 473, -16 * 800.0 / 608, 800.0 / 608},
                      ModeCase{"fill_planar", true, FB_DISPMODE_FILL, 5, 473, -16 * 800.0 / 608, 800.0 / 608},
                      // Zoom 2: 448x256 at 96, 56 over the whole panel; a pan right moves it to 116.
                      ModeCase{"zoom2_nv12", false, FB_DISPMODE_ZOOM2, 0, 479, -96 * 256.0 / 143, 256.0 / 143},
                      ModeCase{"zoom2_planar", true, FB_DISPMODE_ZOOM2, 0, 479, -96 * 256.0 / 143, 256.0 / 143},
                      ModeCase{"pan_right_nv12", false, FB_DISPMODE_ZOOM2, 0, 479, -116 * 256.0 / 143, 256.0 / 143, 3}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

// Decoded colour bars (SMPTE, the first seven of conBars across the top two thirds) from the
// kit's hardware decoder (NV12-style frames) and its WMV7 decoder (planar), shown in FIT; the
// hardware frames are handed back to the decoder as the renderer releases them.
class RendererDecoded : public RendererTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RendererDecoded, ColourBarsInTheirFrameLayout) {
  {
    const char* name = GetParam();
    vdec_test_kit_t kit{};
    vdec_test_kit_setup(&kit);
    vdec_test_stream_t st;
    ASSERT_TRUE(vdec_test_read(soc_test_media(name), &st));
    bool hardware = st.codec <= 7;
    cdk_vdec_func_t front = SOC_CDK_GetDECFunc(st.codec);
    ASSERT_NE(front, nullptr);
    vdec_init_t init = vdec_test_init_record(st);
    ASSERT_EQ(front(VDEC_INIT, nullptr, &init, &kit.table), 0);

    configure(!hardware, FB_DISPMODE_FIT);
    run();
    size_t cleared = 0;
    int shown = 0;
    vdec_initial_info_t info{};
    for (size_t i = 0; i < st.units.size() && shown < 6; ++i) {
      vdec_input_t in = vdec_test_input(st.units[i]);
      if (i == 0) {
        ASSERT_EQ(front(VDEC_DEC_SEQ_HEADER, nullptr, reinterpret_cast<void*>(intptr_t(in.size)), &info), 0);
      }
      vdec_output_t out{};
      ASSERT_GE(front(VDEC_DECODE, nullptr, &in, &out), 0);
      if (out.out.output_status == 1) {
        const vpu_frame_addr_t& a = out.out.disp;
        feed(descriptor(a.phys, out.out.disp_index), shown * 40000, shown == 0 ? OMX_BUFFERFLAG_STARTTIME : 0);
        ++shown;
        for (std::vector<int32_t> r = releases(); cleared < r.size(); ++cleared)
          front(VDEC_BUF_FLAG_CLEAR, nullptr, reinterpret_cast<void*>(intptr_t(r[cleared])), nullptr);
      }
      if (out.out.decoding_status == 4) --i;
    }
    ASSERT_GE(shown, 4);
    Panel p = panel();
    for (int bar = 0; bar < 7; ++bar) {
      uint32_t x = (uint32_t)((bar + 0.5) * 640 / 7 * 800 / 640);
      for (uint32_t row : {40u, 143u, 250u})  // source rows 16, 100, 188: the bars' part
        EXPECT_TRUE(colour_is(p, x, row, conBars[bar], 14)) << "bar " << bar << " row " << row;
    }
    const uint8_t black[3] = {16, 128, 128};
    EXPECT_TRUE(colour_is(p, 400, 20, black));
    EXPECT_TRUE(colour_is(p, 400, 459, black));
    if (hardware) {
      EXPECT_EQ(releases().size(), size_t(shown - 1));
    } else {
      EXPECT_TRUE(releases().empty());
    }
    front(VDEC_CLOSE, nullptr, nullptr, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Kit, RendererDecoded, ::testing::Values("bars_640x360.h264", "bars_640x360_wmv1.avi"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "h264_nv12" : "wmv1_planar");
                         });

// A redraw shows the kept frame in the new mode and releases nothing; the next frame
// releases the one before it once.
TEST_F(RendererTest, RedrawReleasesNothing) {
  configure(false, FB_DISPMODE_FIT);
  run();
  play(false, 2);
  uint32_t dm[2] = {1, FB_DISPMODE_FULL};
  ASSERT_EQ(set(OMX_IndexVendorConfigDisplayMode, dm), OMX_ErrorNone);
  Panel p = panel();
  EXPECT_TRUE(colour_is(p, 50, 10, conBars[0]));  // FULL covers the rows FIT left black
  EXPECT_EQ(releases(), (std::vector<int32_t>{10}));
  uint32_t planes[3];
  write_frame(0, false, planes);
  feed(descriptor(planes, 12), 80000, 0);
  EXPECT_EQ(releases(), (std::vector<int32_t>{10, 11}));
}

// Discarded frames are neither drawn nor released; a crop wider than the picture scales
// nothing instead of reading past it.
TEST_F(RendererTest, DiscardAndCrop) {
  configure(false, FB_DISPMODE_FIT);
  run();
  play(false, 2);
  uint32_t planes[3];
  write_frame(1, false, planes);
  EXPECT_EQ(releases(), (std::vector<int32_t>{10}));

  uint32_t on = 1;
  ASSERT_EQ(set(OMX_IndexVendorConfigDiscardFrame, &on), OMX_ErrorNone);
  feed(descriptor(planes, 12), 80000, 0);
  EXPECT_EQ(releases(), (std::vector<int32_t>{10}));
  uint32_t off = 0;
  ASSERT_EQ(set(OMX_IndexVendorConfigDiscardFrame, &off), OMX_ErrorNone);

  board_scaler_counts before{}, after{};
  board_scaler_counts_get(&before);
  uint32_t crop = 5000;
  ASSERT_EQ(set(OMX_IndexVendorConfigCropWidth, &crop), OMX_ErrorNone);
  testing::internal::CaptureStderr();
  feed(descriptor(planes, 13), 120000, 0);
  testing::internal::GetCapturedStderr();
  board_scaler_counts_get(&after);
  EXPECT_EQ(after.jobs[1], before.jobs[1]);
  EXPECT_EQ(releases(), (std::vector<int32_t>{10, 11}));
}

// A payload shorter than the descriptor is dropped unseen, without a release.
TEST_F(RendererTest, ShortDescriptorIsDropped) {
  configure(false, FB_DISPMODE_FIT);
  run();
  play(false, 1);
  std::vector<uint8_t> shortone(20, 0xFF);
  feed(shortone, 40000, 0);
  uint32_t planes[3];
  write_frame(1, false, planes);
  feed(descriptor(planes, 11), 80000, 0);
  EXPECT_EQ(releases(), (std::vector<int32_t>{10}));
}

// Opening the display path points the layer at its memory, learns its buffers, sets the
// video format and clears it black; closing gives the addresses back.
TEST_F(RendererTest, DisplayPathAgainstTheControllerLog) {
  configure(false, FB_DISPMODE_FIT);
  run();
  std::vector<board_lcdc_request> log(64);
  log.resize(board_lcdc_log_read(log.data(), log.size()));
  ASSERT_EQ(log.size(), 3u);
  uint32_t start = board_fb_phys(0);
  EXPECT_EQ(log[0].request, 24u);
  EXPECT_EQ(log[0].args[0], start);
  EXPECT_EQ(log[0].args[2], start);
  EXPECT_EQ(log[1].request, 25u);
  EXPECT_EQ(log[2].request, 23u);
  EXPECT_EQ(log[2].args[0], 26u);
  const uint16_t* video = static_cast<const uint16_t*>(board_mem_ptr(start, 800 * 480 * 2));
  EXPECT_EQ(video[0], 0x8000);
  EXPECT_EQ(video[800 * 480 - 1], 0x8000);

  char prefix[] = "/nand2/run";
  ASSERT_EQ(set(OMX_IndexVendorMeasureStart, prefix), OMX_ErrorNone);
  play(false, 2);
  ASSERT_TRUE(omx_test_graph_state(rec, {sink, clock}, OMX_StateIdle));
  // The path closes right after the state change is reported. Fewer than 1000 frames
  // measured: the log is written then.
  std::string measured;
  for (int i = 0; i < 200 && (measured = test_read_file("/nand2/run_scaler.txt")).size() < 12; ++i) usleep(10000);
  EXPECT_EQ(measured.substr(0, 9), "microsec\n");
  EXPECT_EQ(std::count(measured.begin(), measured.end(), '\n'), 3);
  // The layer gets its own addresses back.
  for (int i = 0; i < 200; ++i, usleep(10000)) {
    log.resize(64);
    log.resize(board_lcdc_log_read(log.data(), log.size()));
    if (log.back().request == 24u && log.back().args[0] == start) break;
  }
  EXPECT_EQ(log.back().request, 24u);
  EXPECT_EQ(log.back().args[0], start);
  running = false;
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  ASSERT_EQ(clock->SendCommand(clock, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  omx_test_free(sink, 0, headers);
  EXPECT_TRUE(rec.wait_state(sink, OMX_StateLoaded));
}

// A display path that cannot open is reported, and the renderer stays Idle.
TEST_F(RendererTest, DisplayPathThatCannotOpenIsReported) {
  configure(false, FB_DISPMODE_FIT);
  ASSERT_EQ(board_lcdc_set_missing(true), 0);
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 1));
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 2));
  ASSERT_EQ(OMX_SetupTunnel(clock, 0, sink, 1), OMX_ErrorNone);
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  ASSERT_EQ(clock->SendCommand(clock, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  headers = omx_test_allocate(sink, 0);
  ASSERT_TRUE(rec.wait_state(sink, OMX_StateIdle));
  ASSERT_TRUE(rec.wait_state(clock, OMX_StateIdle));
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateExecuting, nullptr), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_error(sink, OMX_ErrorHardware));
  EXPECT_EQ(omx_test_get_state(sink), OMX_StateIdle);
  board_lcdc_set_missing(false);
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  ASSERT_EQ(clock->SendCommand(clock, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  omx_test_free(sink, 0, headers);
  EXPECT_TRUE(rec.wait_state(sink, OMX_StateLoaded));
  EXPECT_TRUE(rec.wait_state(clock, OMX_StateLoaded));
}

TEST_F(RendererTest, ConfigurationsAndInstances) {
  ASSERT_EQ(sink.init_result(), OMX_ErrorNone);
  OMX_CONFIG_SCALEFACTORTYPE scale{};
  setHeader(&scale, sizeof scale);
  scale.xWidth = 0x20000;
  scale.xHeight = 0x10000;
  EXPECT_EQ(set(OMX_IndexConfigCommonScale, &scale), OMX_ErrorUnsupportedSetting);
  OMX_CONFIG_MIRRORTYPE mirror{};
  setHeader(&mirror, sizeof mirror);
  for (OMX_MIRRORTYPE m : {OMX_MirrorHorizontal, OMX_MirrorBoth}) {
    mirror.eMirror = m;
    EXPECT_EQ(set(OMX_IndexConfigCommonMirror, &mirror), OMX_ErrorUnsupportedSetting);
  }
  mirror.nPortIndex = 1;
  mirror.eMirror = OMX_MirrorNone;
  EXPECT_EQ(set(OMX_IndexConfigCommonMirror, &mirror), OMX_ErrorBadPortIndex);

  auto* p = static_cast<omx_fbdev_sink_component_Private*>(sink->pComponentPrivate);
  struct { uint32_t mode, zoom; } modes[] = {{6, 3}, {8, 9}, {2, 9}, {9, 9}, {5, 2}, {77, 2}};
  for (auto& m : modes) {
    uint32_t dm[2] = {0, m.mode};
    EXPECT_EQ(set(OMX_IndexVendorConfigDisplayMode, dm), OMX_ErrorNone);
    EXPECT_EQ(p->zoom_scale, m.zoom) << m.mode;
    EXPECT_EQ(p->display_mode, m.mode);
  }

  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(sink, 0);
  def.nBufferSize = 65536;
  def.format.video.nFrameWidth = 720;
  ASSERT_EQ(sink->SetParameter(sink, OMX_IndexParamPortDefinition, &def), OMX_ErrorNone);
  def = omx_test_port_definition(sink, 0);
  EXPECT_EQ(def.nBufferSize, 1024u);
  EXPECT_EQ(def.format.video.nStride, 720 * 12 / 8);

  // A window equal to the whole screen keeps the mode; any other forces FULL.
  p->fd = open("/dev/fb0", O_RDWR);
  uint32_t dm[2] = {0, FB_DISPMODE_FIT};
  set(OMX_IndexVendorConfigDisplayMode, dm);
  OMX_CONFIG_RECTTYPE win{};
  win.nWidth = 800, win.nHeight = 480;
  EXPECT_EQ(set(OMX_IndexVendorConfigOutputWindow, &win), OMX_ErrorNone);
  EXPECT_EQ(p->output_window_set, 0u);
  EXPECT_EQ(p->display_mode, FB_DISPMODE_FIT);
  win.nLeft = 8;
  EXPECT_EQ(set(OMX_IndexVendorConfigOutputWindow, &win), OMX_ErrorNone);
  EXPECT_EQ(p->output_window_set, 1u);
  EXPECT_EQ(p->display_mode, FB_DISPMODE_FULL);
  close(p->fd);
  p->fd = -1;

  // The log name is bounded whatever the prefix's length.
  std::string longname(2000, 'a');
  EXPECT_EQ(set(OMX_IndexVendorMeasureStart, longname.data()), OMX_ErrorNone);
  EXPECT_EQ(strlen(g_name), 511u);

  // A thumbnail of zero size or beyond the 4 MiB work area is refused before any mapping.
  uint32_t planes[3];
  write_frame(0, false, planes);
  std::vector<uint16_t> thumb(160 * 90, 0x1234);
  testing::internal::CaptureStdout();
  MakeThumbnail(conW, conH, 0, 90, planes, thumb.data(), 0);
  MakeThumbnail(conW, conH, 2048, 2048, planes, thumb.data(), 0);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(out.find("MSC for thumnail alloc Error"), std::string::npos);
  EXPECT_EQ(thumb[0], 0x1234);
  sys_init_physical_size();
  MakeThumbnail(conW, conH, 160, 90, planes, thumb.data(), 0);
  EXPECT_EQ(thumb[0], 0xBDF7);  // the 75 % white bar: RGB 190, 190, 190

  // Two renderers may exist; a third is refused.
  OmxTestComponent second{conFbdevGraphComponents, "OMX.soc.fbdev.fbdev_sink", &rec};
  EXPECT_EQ(second.init_result(), OMX_ErrorNone);
  testing::internal::CaptureStderr();
  OmxTestComponent third{conFbdevGraphComponents, "OMX.soc.fbdev.fbdev_sink", &rec};
  EXPECT_EQ(third.init_result(), OMX_ErrorInsufficientResources);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Reached Max Instances 3"), std::string::npos);
}

}  // namespace
