// The console's engine operations against recording stand-in components: what each sends
// by application state, the refusals, and the records it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine_context_fixture.h"
#include "board/board_fb.h"
#include "hdmi_interface.h"
#include "components/omx_cdkdmx_component.h"
#include "components/omx_cdkvdec_component.h"
#include "player_cs.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"
#include "tc_lcdc.h"
#include "media_fixture.h"
#include "test_support.h"

namespace {

// One SetConfig or SetParameter call: the receiver, the index, and the first 32 bytes of its data,
// which stay zero when the data pointer is null.
struct sent {
  OMX_HANDLETYPE to;
  uint32_t index;
  uint32_t words[8];
};
// OpenMAX component entries are plain function pointers and cannot reach the fixture, so the
// recordings and the prepared end-of-stream answer are globals, reset in SetUp.
std::vector<sent> g_sent;
uint32_t g_eof_state;

OMX_ERRORTYPE record_config(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR data) {
  sent s{h, (uint32_t)index, {}};
  if (data) memcpy(s.words, data, sizeof s.words);
  g_sent.push_back(s);
  return OMX_ErrorNone;
}

// Fills in only the end-of-stream query. Other reads succeed but leave the caller's buffer as it
// was.
OMX_ERRORTYPE read_config(OMX_HANDLETYPE, OMX_INDEXTYPE index, OMX_PTR data) {
  if ((uint32_t)index == OMX_IndexVendorGetDemuxerEOFState) static_cast<uint32_t*>(data)[0] = g_eof_state;
  return OMX_ErrorNone;
}

// Gives the engine context five zeroed components whose entries record instead of act. Configs and
// parameters go into the same list, so the tests can check order and content but not which of the
// two calls was used.
class ConsoleOps : public EngineContextTest {
 protected:
  void SetUp() override {
    EngineContextTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before ctx_ is used.
    if (HasFatalFailure()) return;
    for (auto* c : {&demuxer_, &vdec_, &renderer_, &clock_, &adec_}) {
      c->SetConfig = record_config;
      c->SetParameter = record_config;
      c->GetConfig = read_config;
    }
    ctx_->demuxer = &demuxer_, ctx_->vdec = &vdec_, ctx_->renderer = &renderer_, ctx_->clock = &clock_;
    ctx_->adec = &adec_;
    g_sent.clear();
    g_eof_state = 0;
  }
  void TearDown() override {
    if (ctx_) ctx_->demuxer = ctx_->vdec = ctx_->renderer = ctx_->clock = ctx_->adec = nullptr;
    EngineContextTest::TearDown();
  }
  // Words sent to h with index, in order.
  std::vector<uint32_t> sent_to(OMX_HANDLETYPE h, uint32_t index) {
    // Keeps just the first word of each matching call; longer records have to be read from g_sent.
    std::vector<uint32_t> v;
    for (auto& s : g_sent)
      if (s.to == h && s.index == index) v.push_back(s.words[0]);
    return v;
  }
  OMX_COMPONENTTYPE demuxer_{}, vdec_{}, renderer_{}, clock_{}, adec_{};
};

// From the pause, the step count goes to the demuxer and the speed becomes 1. From a scan, the
// call ends in the paused state with speed 0. In the other two states it is refused and the state
// is left alone.
TEST_F(ConsoleOps, StepByStateLeavesThePausedState) {
  ctx_->app_state = SOC_APP_PAUSED;
  EXPECT_EQ(soc_video_omx_socdec_step(3), SOC_APP_PAUSED);
  EXPECT_EQ(sent_to(&demuxer_, OMX_IndexVendorConfigStepCount), std::vector<uint32_t>{3});
  EXPECT_EQ(ctx_->play_speed, 1.0f);

  ctx_->app_state = SOC_APP_SCANNING;
  EXPECT_EQ(soc_video_omx_socdec_step(3), SOC_APP_PAUSED);
  EXPECT_EQ(ctx_->play_speed, 0.0f);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PAUSED);

  for (int state : {SOC_APP_CLOSED, SOC_APP_PAUSE_LIKE_OPENED}) {
    ctx_->app_state = state;
    EXPECT_EQ((uint32_t)soc_video_omx_socdec_step(1), SOC_VIDEO_ERROR_NOT_ALLOWED);
    EXPECT_EQ(ctx_->app_state, state);
  }
}

TEST_F(ConsoleOps, ScanSetsSpeedAndStateAndIsRefusedAfterTheEnd) {
  struct {
    float speed;
    int state;
  } const cases[] = {{1.0f, SOC_APP_PLAYING}, {2.0f, SOC_APP_SCANNING}, {0.5f, SOC_APP_SCANNING}};
  for (auto& c : cases) {
    ctx_->app_state = SOC_APP_PLAYING;
    // Speed 1.0 leads to PLAYING; 2.0 and 0.5 both lead to SCANNING, so slow motion counts as a
    // scan too.
    EXPECT_EQ(soc_video_omx_socdec_scan(c.speed, 40, 2), 0);
    EXPECT_EQ(ctx_->app_state, c.state) << c.speed;
    EXPECT_EQ(ctx_->play_speed, c.speed);
  }
  EXPECT_EQ(sent_to(&renderer_, OMX_IndexVendorConfigScanFrameDone).front(), 1u);

  // Makes read_config report the end of the stream. PAUSED and 0.25 are values that an accepted
  // scan at 4.0 would have replaced, so finding them afterwards shows that nothing was applied
  // although the call answers 0.
  g_eof_state = 1;
  ctx_->app_state = SOC_APP_PAUSED;
  ctx_->play_speed = 0.25f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(soc_video_omx_socdec_scan(4.0f, 40, 2), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Audio or Video Stream Ended! So we can't set Scale Value!"),
            std::string::npos);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PAUSED);
  EXPECT_EQ(ctx_->play_speed, 0.25f);

  // Cleared again so that the refusal below can come only from the closed state.
  g_eof_state = 0;
  ctx_->app_state = SOC_APP_CLOSED;
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_scan(2.0f, 40, 2), SOC_VIDEO_ERROR_NOT_ALLOWED);
  EXPECT_EQ(ctx_->app_state, SOC_APP_CLOSED);
}

TEST_F(ConsoleOps, StreamChoiceSendsAZeroedRecordAndASelectionWaitsForTheOpen) {
  // Filled with a non-zero pattern so that the zero field is seen to be written, not merely found
  // at zero.
  memset(&ctx_->select_stream, 0xEE, sizeof ctx_->select_stream);
  EXPECT_EQ(soc_video_omx_socdec_select_stream(0x101, 0x102, 7, 8), 0);
  EXPECT_EQ(ctx_->select_pending, 1);
  EXPECT_EQ(ctx_->select_stream.zero, 0u);
  EXPECT_EQ(ctx_->select_stream.audio_id, 0x102u);
  // A selection is only stored and marked pending, while the change below is sent at once.
  EXPECT_TRUE(g_sent.empty());

  EXPECT_EQ(soc_video_omx_socdec_change_stream(0x201, 0x202, 3, 4), 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].index, (uint32_t)OMX_IndexVendorConfigSelectStream);
  // The five words are a leading zero followed by the four arguments in the order they were
  // passed.
  EXPECT_EQ(std::vector<uint32_t>(g_sent[0].words, g_sent[0].words + 5),
            (std::vector<uint32_t>{0, 0x201, 0x202, 3, 4}));
}

TEST_F(ConsoleOps, StreamInfoIsRefusedUnlessClosed) {
  for (int state : {SOC_APP_OPENED, SOC_APP_PLAYING, SOC_APP_PAUSED}) {
    ctx_->app_state = state;
    // Remembered to show that the refusal comes before the handle is touched.
    void* kit = ctx_->cdk_handle;
    EXPECT_EQ((uint32_t)soc_video_omx_socdec_get_stream_info("/nand2/none.ts"), SOC_VIDEO_ERROR_NOT_ALLOWED);
    EXPECT_EQ(ctx_->cdk_handle, kit);
  }
}

TEST_F(ConsoleOps, AudioSettingsFillTheirFieldOfTheInformationRecord) {
  soc_video_omx_socdec_set_spdif(2);
  EXPECT_EQ(soc_video_omx_socdec_language_set(1), 0);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].index, (uint32_t)OMX_IndexVendorConfigSpdifMode);
  EXPECT_EQ(g_sent[1].index, (uint32_t)OMX_IndexVendorConfigMultiLanguage);
  // The first word of an OpenMAX structure is its own size, so this also shows that the complete
  // information record was passed.
  EXPECT_EQ(g_sent[0].words[0], (uint32_t)sizeof(OMX_VENDOR_AUDIOINFOTYPE));
  // A refused extension name is the answer.
  adec_.GetExtensionIndex = [](OMX_HANDLETYPE, OMX_STRING, OMX_INDEXTYPE*) { return OMX_ErrorUnsupportedIndex; };
  EXPECT_EQ((OMX_ERRORTYPE)soc_video_omx_socdec_set_dynamicrange(1), OMX_ErrorUnsupportedIndex);
  // Still the two earlier records: once the name lookup fails, nothing is sent.
  EXPECT_EQ(g_sent.size(), 2u);
}

// The log's name is the media path with "_dec.txt" appended. An existing one stops the measurement
// before anything is sent; other.avi has none, so three records go out.
TEST_F(ConsoleOps, MeasureStartsOnlyWithoutAnEarlierLog) {
  snprintf(ctx_->path, sizeof ctx_->path, "%s", test_root_path("/nand2/clip.avi").c_str());
  ASSERT_TRUE(test_write_file("/nand2/clip.avi_dec.txt", "old"));
  soc_video_omx_socdec_start_measure();
  EXPECT_TRUE(g_sent.empty());
  snprintf(ctx_->path, sizeof ctx_->path, "%s", test_root_path("/nand2/other.avi").c_str());
  soc_video_omx_socdec_start_measure();
  EXPECT_EQ(g_sent.size(), 3u);
}

TEST_F(ConsoleOps, ScreenSizeCyclesTheDisplayModes) {
  // Modes 2, 3 and 4 form a ring, 2 to 3 to 4 and back to 2. Mode 1 is outside it and stays 1.
  for (int from : {2, 3, 4, 1}) {
    ctx_->display_mode = from;
    soc_video_omx_socdec_set_screen_size();
    EXPECT_EQ(ctx_->display_mode, from == 4 ? 2 : from == 1 ? 1 : from + 1);
  }
}

}  // namespace

namespace {

using ConsoleThumbnail = EngineContextTest;

// An open file wins over a thumbnail: the state, the demuxer and the duration must come through
// the refusal unchanged. The made-up duration 1234 would reveal a reset.
TEST_F(ConsoleThumbnail, RefusedWhileAFileIsOpenAndForSizesBeyondTheScalerArea) {
  std::vector<uint16_t> out(64 * 48);
  OMX_COMPONENTTYPE dmx{};
  for (int state : {SOC_APP_OPENED, SOC_APP_PLAYING, SOC_APP_PAUSED, SOC_APP_SCANNING}) {
    ctx_->app_state = state;
    ctx_->demuxer = &dmx;
    ctx_->duration = 1234;
    EXPECT_EQ((uint32_t)soc_video_omx_socdec_get_thumbnail("/nand2/a.mkv", 0, 64, 48, out.data()),
              SOC_VIDEO_ERROR_NOT_ALLOWED);
    EXPECT_EQ(ctx_->app_state, state);
    EXPECT_EQ(ctx_->demuxer, &dmx);
    EXPECT_EQ(ctx_->duration, 1234u);
    EXPECT_EQ(ctx_->thumbnail_mode, 0);
  }
  // dmx is local to this test, so its address must be out of the context before the teardown runs.
  ctx_->demuxer = nullptr;
  ctx_->app_state = SOC_APP_CLOSED;
  // Zero and negative sides, then 2048 x 2048, which is 4194304 pixels. The buffer holds only
  // 3072, so such a size has to be rejected before anything is written.
  struct {
    int w, h;
  } const bad[] = {{0, 48}, {64, 0}, {-2, 48}, {2048, 2048}};
  for (auto& b : bad)
    EXPECT_EQ(soc_video_omx_socdec_get_thumbnail("/nand2/a.mkv", 0, b.w, b.h, out.data()), (int)OMX_ErrorBadParameter)
        << b.w << "x" << b.h;
}

// An empty file exists but has nothing to probe, so the failure comes after the thumbnail has
// begun. The mode flag and both component handles must be back at their idle values.
TEST_F(ConsoleThumbnail, AFileThatCannotBeProbedGivesTheKitBack) {
  std::vector<uint16_t> out(64 * 48);
  ASSERT_TRUE(test_write_file("/nand2/empty.mkv", ""));
  int r = soc_video_omx_socdec_get_thumbnail(test_root_path("/nand2/empty.mkv").c_str(), 0, 64, 48, out.data());
  EXPECT_NE(r, 0);
  EXPECT_EQ(ctx_->thumbnail_mode, 0);
  EXPECT_EQ(ctx_->demuxer, nullptr);
  EXPECT_EQ(ctx_->vdec, nullptr);
}

TEST_F(ConsoleThumbnail, StreamInfoListsATransportStreamWhileClosed) {
  std::string ts = soc_test_media("mpeg2_mp2.ts");
  ASSERT_FALSE(ts.empty());
  testing::internal::CaptureStdout();
  EXPECT_EQ(soc_video_omx_socdec_get_stream_info(ts.c_str()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // The destroy message on stdout shows that the kit opened for the listing was given up again.
  EXPECT_NE(out.find("CDK_COMMAND_DESTROY"), std::string::npos);
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_get_stream_info(test_root_path("/nand2/missing.xyz").c_str()), 0x80001006u);
}

TEST_F(ConsoleThumbnail, TvOutSwitchSavesAndRestoresTheLcdResolution) {
  int fd = tc_lcdc_open_fb("/dev/fb0");
  ASSERT_GE(fd, 0);
  uint32_t w0 = 0, h0 = 0;
  // The size is read from the device before the switch, so the comparison at the end works for
  // whatever resolution the LCD had.
  tc_lcdc_get_resolution(fd, &w0, &h0);
  soc_video_omx_socdec_set_tvout_mode(3, 0, 0, 0);
  uint32_t w = 0, h = 0;
  tc_lcdc_get_resolution(fd, &w, &h);
  EXPECT_EQ(w, 720u);
  EXPECT_EQ(h, 576u);
  EXPECT_EQ(tc_get_tvout_state(), 1);
  board_lcdc_state st{};
  ASSERT_EQ(board_lcdc_get(&st), 0);
  EXPECT_EQ(st.tv_on, 1u);
  soc_video_omx_socdec_set_tvout_mode(5, 0, 0, 0);  // already on: nothing changes
  tc_lcdc_get_resolution(fd, &w, &h);
  EXPECT_EQ(h, 576u);
  // Mode 0 turns TV-out off. The saved LCD size must return even though a second mode was
  // requested in between.
  soc_video_omx_socdec_set_tvout_mode(0, 0, 0, 0);
  tc_lcdc_get_resolution(fd, &w, &h);
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  EXPECT_EQ(tc_get_tvout_state(), 0);
  ASSERT_EQ(board_lcdc_get(&st), 0);
  EXPECT_EQ(st.tv_on, 0u);
  tc_lcdc_close_fb(fd);
}

}  // namespace

namespace {

// A thumbnail needs only the demuxer and the video decoder, so no sound, renderer or clock
// component is listed.
const ComponentListEntry conThumbComponents[] = {
    {0, "OMX.soc.demuxer.cdk", omx_cdkdmx_component_Init},
    {1, "OMX.soc.video_decoder.cdk", omx_cdkvdec_component_Init},
    {-1, "", nullptr},
};

// 75% colour bars (Y, Cb, Cr) across the top two thirds: white, yellow, cyan, green, magenta,
// red, blue.
constexpr uint8_t conBars[7][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                   {84, 184, 198},  {65, 100, 212}, {35, 212, 114}};

class ConsoleThumbnailDecoded : public ConsoleThumbnail, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleThumbnailDecoded, BarsInRgb565) {
  g_soc_video_component_table = conThumbComponents;
  std::string clip = soc_test_media(GetParam());
  ASSERT_FALSE(clip.empty());
  constexpr int W = 160, H = 96;
  // Pre-filled with 0xFFFF, which reads back as 248, 252, 248. That is more than 24 away from even
  // the white bar, about 191, so a pixel that was never written fails the check.
  std::vector<uint16_t> out(W * H, 0xFFFF);
  int r = soc_video_omx_socdec_get_thumbnail(clip.c_str(), 0, W, H, out.data());
  // Put back before the result is asserted, so a failed thumbnail does not leave the short table
  // in place for later tests.
  g_soc_video_component_table = ComponentList;
  ASSERT_EQ(r, 0);
  EXPECT_EQ(ctx_->thumbnail_mode, 0);
  EXPECT_EQ(ctx_->demuxer, nullptr);
  for (int k = 0; k < 7; ++k) {
    // Samples the middle of each seventh: x is 11 for the first bar, 80 for the fourth and 148 for
    // the last. y is 24, well inside the top two thirds that the bars cover.
    int x = (2 * k + 1) * W / 14, y = H / 4;
    uint16_t px = out[y * W + x];
    // Shifts the 5, 6 and 5 bits back to 8-bit scale without filling the low bits, so full white
    // comes out as 248, 252, 248. The tolerance of 24 absorbs this loss along with that of the
    // codec.
    int got[3] = {(px >> 11) << 3, ((px >> 5) & 63) << 2, (px & 31) << 3};
    // BT.601 conversion from limited range. Yellow (162, 44, 142) gives yy = 1.164 * 146 = 169.9,
    // cb = -84 and cr = 14, hence red 192.3, green 191.4 and blue 0.4. Red of the blue bar comes
    // out at -0.2, which is why the expected values are clamped below.
    double yy = 1.164 * (conBars[k][0] - 16), cb = conBars[k][1] - 128, cr = conBars[k][2] - 128;
    double want[3] = {yy + 1.596 * cr, yy - 0.813 * cr - 0.391 * cb, yy + 2.018 * cb};
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], std::clamp(want[c], 0.0, 255.0), 24) << "bar " << k << " channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConsoleThumbnailDecoded,
                         ::testing::Values("bars_640x360_h264.mkv", "bars_640x360_wmv1.avi"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           // Test names may contain only letters, digits and underscores, so the
                           // file names cannot be used directly. The names must also be unique: a
                           // third clip without "wmv1" in its name would become a second
                           // "interleaved".
                           return std::string(i.param).find("wmv1") != std::string::npos ? "planar" : "interleaved";
                         });

}  // namespace
