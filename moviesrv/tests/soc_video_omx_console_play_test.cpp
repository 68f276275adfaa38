// Step and scan on a file the engine plays in this process with the real components.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_fb.h"
#include "media_fixture.h"
#include "components/omx_alsasink_component.h"
#include "components/omx_cdkadec_component.h"
#include "components/omx_cdkdmx_component.h"
#include "components/omx_cdkvdec_component.h"
#include "components/omx_clocksrc_component.h"
#include "omx_fbdev_sink_component.h"
#include "player_cs.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

// Installed as a bare pointer with no length, so the entry with id -1 and no init function marks
// the end.
const ComponentListEntry conPlayComponents[] = {
    {0, "OMX.soc.demuxer.cdk", omx_cdkdmx_component_Init},
    {1, "OMX.soc.video_decoder.cdk", omx_cdkvdec_component_Init},
    {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
    {4, "OMX.soc.fbdev.fbdev_sink", omx_fbdev_sink_component_Init},
    {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
    {6, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};

// Frames the renderer put on the video layer so far.
size_t frames_shown() {
  // Counts address changes in the controller's request log, reading at most 20000 entries. The log
  // also holds what came earlier, so an exact number of frames has to be taken as a difference of
  // two counts.
  std::vector<board_lcdc_request> log(20000);
  size_t n = board_lcdc_log_read(log.data(), log.size());
  size_t frames = 0;
  for (size_t i = 0; i < n; ++i) frames += log[i].request == LCDC_SET_ADDR;
  return frames;
}

// The count once it has not moved for settle_ms.
size_t settled_frames(int settle_ms = 300) {
  // Frames may still be on their way when a command returns. Polls until two readings agree, for
  // at most 20 rounds, about 6 seconds at the default; after that the latest count is returned
  // even though it is still moving.
  size_t last = frames_shown();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    size_t now = frames_shown();
    if (now == last) return now;
    last = now;
  }
  return last;
}

// Brings a real clip to the playing state before each test body. The component table and the two
// record pointers must be in place before the engine is initialized.
class ConsolePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_CmdInfo = &block_;
    g_pCS_VideoInfo = &block_.video_info;
    sound_record_begin();
    g_soc_video_component_table = conPlayComponents;
    // Set before any context exists: the open sends it.
    soc_video_omx_socdec_set_destination_resolution(8, 16, 320, 240);
    ASSERT_EQ(soc_video_omx_socdec_initialize(), 0);
    ctx_ = g_pOMX_Video_Dec_AppPriv;
    std::string clip = soc_test_media("h264_aac.mp4");
    ASSERT_FALSE(clip.empty());
    // Success is a positive value here, unlike the neighbouring calls, which answer 0.
    ASSERT_GT(soc_video_omx_socdec_set_filepath(clip.c_str()), 0);
    ASSERT_EQ(soc_video_omx_socdec_play(0), 0);
    ASSERT_EQ(ctx_->app_state, SOC_APP_PLAYING);
  }
  void TearDown() override {
    // Close and deinitialize come first, while the component table and the block behind the global
    // pointers are still there; only then are the defaults restored.
    soc_video_omx_socdec_close();
    soc_video_omx_socdec_deinitialize();
    g_soc_video_component_table = ComponentList;
    g_pCS_VideoInfo = nullptr;
    g_pCS_CmdInfo = nullptr;
  }
  CS_CmdInfo block_;
  OMX_Video_Dec_AppPriv* ctx_ = nullptr;
};

TEST_F(ConsolePlay, AWindowSetWithoutAContextIsSentAtTheOpenOnce) {
  EXPECT_EQ(ctx_->window_pending, 0);
  EXPECT_EQ(ctx_->window[2], 320u);
  EXPECT_EQ(ctx_->window[3], 240u);
  // Forgotten after that open: the next one starts without it.
  ctx_->window[2] = 0;
  // With nothing pending this call must leave the record alone. The width was zeroed just before,
  // so a 320 here would mean that the window set in SetUp was still remembered.
  soc_video_omx_console_take_window(ctx_);
  EXPECT_EQ(ctx_->window_pending, 0);
  EXPECT_EQ(ctx_->window[2], 0u);
}

TEST_F(ConsolePlay, StepFromPausedShowsThatManyFrames) {
  ASSERT_TRUE(test_within(2000, [] { return frames_shown() > 3; }));
  ASSERT_EQ(soc_video_omx_socdec_pause(0), 0);
  // The baseline waits for the frames already under way at the pause; counted at once, they would
  // be added to the three of the step.
  size_t before = settled_frames();
  EXPECT_EQ(soc_video_omx_socdec_step(3), SOC_APP_PAUSED);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PAUSED);
  EXPECT_EQ(settled_frames() - before, 3u);
}

TEST_F(ConsolePlay, ScanSpeedsAndTheRefusalAfterTheEnd) {
  ASSERT_TRUE(test_within(2000, [] { return frames_shown() > 3; }));
  EXPECT_EQ(soc_video_omx_socdec_scan(2.0f, 40, 1), 0);
  EXPECT_EQ(ctx_->app_state, SOC_APP_SCANNING);
  // Speed 1.0 counts as normal play, not as a scan, so the state returns to PLAYING and the clip
  // runs on to its end.
  EXPECT_EQ(soc_video_omx_socdec_scan(1.0f, 0, 0), 0);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PLAYING);
  // Either sign of the end will do: the flag in the status record or the context's own. The latter
  // is read through atomic_ref because it is polled while the engine is running.
  ASSERT_TRUE(test_within(5000, [&] { return cs_load(g_pCS_VideoInfo->end_of_file) != 0 || std::atomic_ref<int32_t>(ctx_->eof_reported).load() != 0; }));
  testing::internal::CaptureStdout();
  // The refusal still answers 0, so it can be recognised only by the printed message and by state
  // and speed staying as they were.
  EXPECT_EQ(soc_video_omx_socdec_scan(4.0f, 40, 2), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Audio or Video Stream Ended! So we can't set Scale Value!"), std::string::npos);
  EXPECT_EQ(ctx_->app_state, SOC_APP_PLAYING);
  EXPECT_EQ(ctx_->play_speed, 1.0f);
}

}  // namespace
