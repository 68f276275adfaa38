// The console's engine operations against recording stand-in components: what each sends
// by application state, the refusals, and the records it sends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player_cs.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"
#include "test_support.h"

namespace {

struct sent {
  OMX_HANDLETYPE to;
  uint32_t index;
  uint32_t words[8];
};
std::vector<sent> g_sent;
uint32_t g_eof_state;

OMX_ERRORTYPE record_config(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR data) {
  sent s{h, (uint32_t)index, {}};
  if (data) memcpy(s.words, data, sizeof s.words);
  g_sent.push_back(s);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE read_config(OMX_HANDLETYPE, OMX_INDEXTYPE index, OMX_PTR data) {
  if ((uint32_t)index == OMX_IndexVendorGetDemuxerEOFState) static_cast<uint32_t*>(data)[0] = g_eof_state;
  return OMX_ErrorNone;
}

class ConsoleOps : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_CmdInfo = &block_;
    g_pCS_VideoInfo = &block_.video_info;
    ASSERT_EQ(soc_video_omx_socdec_initialize(), 0);
    ctx_ = g_pOMX_Video_Dec_AppPriv;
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
    ctx_->demuxer = ctx_->vdec = ctx_->renderer = ctx_->clock = ctx_->adec = nullptr;
    soc_video_omx_socdec_deinitialize();
    g_pCS_VideoInfo = nullptr;
    g_pCS_CmdInfo = nullptr;
  }
  // Words sent to h with index, in order.
  std::vector<uint32_t> sent_to(OMX_HANDLETYPE h, uint32_t index) {
    std::vector<uint32_t> v;
    for (auto& s : g_sent)
      if (s.to == h && s.index == index) v.push_back(s.words[0]);
    return v;
  }
  CS_CmdInfo block_;
  OMX_Video_Dec_AppPriv* ctx_ = nullptr;
  OMX_COMPONENTTYPE demuxer_{}, vdec_{}, renderer_{}, clock_{}, adec_{};
};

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
    EXPECT_EQ(soc_video_omx_socdec_scan(c.speed, 40, 2), 0);
    EXPECT_EQ(ctx_->app_state, c.state) << c.speed;
    EXPECT_EQ(ctx_->play_speed, c.speed);
  }
  EXPECT_EQ(sent_to(&renderer_, OMX_IndexVendorConfigScanFrameDone).front(), 1u);

  g_eof_state = 1;
  ctx_->app_state = SOC_APP_PAUSED;
  ctx_->play_speed = 0.25f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(soc_video_omx_socdec_scan(4.0f, 40, 2), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Audio or Video Stream Ended! So we can't set Scale Value!"),
            std::string::npos);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PAUSED);
  EXPECT_EQ(ctx_->play_speed, 0.25f);

  g_eof_state = 0;
  ctx_->app_state = SOC_APP_CLOSED;
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_scan(2.0f, 40, 2), SOC_VIDEO_ERROR_NOT_ALLOWED);
  EXPECT_EQ(ctx_->app_state, SOC_APP_CLOSED);
}

TEST_F(ConsoleOps, StreamChoiceSendsAZeroedRecordAndASelectionWaitsForTheOpen) {
  memset(&ctx_->select_stream, 0xEE, sizeof ctx_->select_stream);
  EXPECT_EQ(soc_video_omx_socdec_select_stream(0x101, 0x102, 7, 8), 0);
  EXPECT_EQ(ctx_->select_pending, 1);
  EXPECT_EQ(ctx_->select_stream.zero, 0u);
  EXPECT_EQ(ctx_->select_stream.audio_id, 0x102u);
  EXPECT_TRUE(g_sent.empty());

  EXPECT_EQ(soc_video_omx_socdec_change_stream(0x201, 0x202, 3, 4), 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].index, (uint32_t)OMX_IndexVendorConfigSelectStream);
  EXPECT_EQ(std::vector<uint32_t>(g_sent[0].words, g_sent[0].words + 5),
            (std::vector<uint32_t>{0, 0x201, 0x202, 3, 4}));
}

TEST_F(ConsoleOps, StreamInfoIsRefusedUnlessClosed) {
  for (int state : {SOC_APP_OPENED, SOC_APP_PLAYING, SOC_APP_PAUSED}) {
    ctx_->app_state = state;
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
  EXPECT_EQ(g_sent[0].words[0], (uint32_t)sizeof(OMX_VENDOR_AUDIOINFOTYPE));
  // A refused extension name is the answer.
  adec_.GetExtensionIndex = [](OMX_HANDLETYPE, OMX_STRING, OMX_INDEXTYPE*) { return OMX_ErrorUnsupportedIndex; };
  EXPECT_EQ((OMX_ERRORTYPE)soc_video_omx_socdec_set_dynamicrange(1), OMX_ErrorUnsupportedIndex);
  EXPECT_EQ(g_sent.size(), 2u);
}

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
  for (int from : {2, 3, 4, 1}) {
    ctx_->display_mode = from;
    soc_video_omx_socdec_set_screen_size();
    EXPECT_EQ(ctx_->display_mode, from == 4 ? 2 : from == 1 ? 1 : from + 1);
  }
}

}  // namespace
