// The hooks the engine calls and the status words they read and write, in-process.
#include <gtest/gtest.h>

#include "player_cs.h"
#include "soc_video_omx.h"

namespace {

// SetUp points the two globals at a zeroed block owned by the test and starts no engine, so the
// tests call the hooks directly and read the results from block_.
class PlayerCsHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_CmdInfo = &block_;
    g_pCS_VideoInfo = &block_.video_info;
  }
  void TearDown() override {
    // The engine goes down while the block can still be reached; clearing the pointers last keeps
    // them from outliving the block.
    soc_video_omx_socdec_deinitialize();
    g_pCS_CmdInfo = nullptr;
    g_pCS_VideoInfo = nullptr;
  }
  CS_CmdInfo block_;
};

TEST_F(PlayerCsHooks, EndOfFileStaysUntilTheNextPlay) {
  SOC_Video_Dec_EOF_CMD();
  EXPECT_EQ(block_.video_info.end_of_file, 1u);
  PlayerCS_UpdateTime();
  EXPECT_EQ(block_.video_info.end_of_file, 1u);
  strcpy(block_.path, "/nand1/a.avi");
  // The return of 0 means failure here, yet the flag is cleared: the reset belongs to starting a
  // play, not to its success.
  EXPECT_EQ(PlayerCS_play(block_.path), 0);  // the closed engine refuses it
  EXPECT_EQ(block_.video_info.end_of_file, 0u);
  EXPECT_EQ(player_video_file_is_in_peripheral(), 0);
  // The failed play left no graph open and a context for the next play.
  ASSERT_NE(g_pOMX_Video_Dec_AppPriv, nullptr);
  EXPECT_STREQ(g_pOMX_Video_Dec_AppPriv->path, "/nand1/a.avi");
  EXPECT_EQ(soc_video_omx_socdec_close(), 1);
}

TEST_F(PlayerCsHooks, DisplayModeForTheNextOpen) {
  struct {
    uint32_t output, screen_mode;
    int display_mode;
  } const cases[] = {
      {CS_OUTPUT_LCD, CS_SCREEN_FIT, 2}, {CS_OUTPUT_LCD, CS_SCREEN_FILL, 4}, {CS_OUTPUT_LCD, CS_SCREEN_FULL, 3},
      {CS_OUTPUT_LCD, 7, 2},             {CS_OUTPUT_TV, CS_SCREEN_FILL, 4},  {CS_OUTPUT_HDMI, CS_SCREEN_FULL, 2},
  };
  // An unknown mode such as 7 is stored as given but displayed like FIT, as 2. HDMI gives 2 even
  // for FULL, which is 3 on the LCD.
  for (const auto& c : cases) {
    block_.video_info.output = c.output;
    PlayerCS_set_screen_mode((int)c.screen_mode);
    EXPECT_EQ(block_.video_info.screen_mode, c.screen_mode);
    EXPECT_EQ(player_video_get_fbsink_screen_mode(), c.display_mode) << c.output << " " << c.screen_mode;
    EXPECT_EQ(player_video_get_output_mode(), (int)c.output);
  }
}

// The return is 0 when a paused video was set playing; an idle or playing one gives 1.
TEST_F(PlayerCsHooks, InsurePlayingResumesOnlyAPausedVideo) {
  EXPECT_EQ(PlayerCS_InsurePlaying(), 1);
  EXPECT_EQ(block_.video_info.player_state, CS_STATE_IDLE);
  block_.video_info.player_state = CS_STATE_PAUSED;
  EXPECT_EQ(PlayerCS_InsurePlaying(), 0);
  EXPECT_EQ(block_.video_info.player_state, CS_STATE_PLAYING);
  EXPECT_EQ(PlayerCS_InsurePlaying(), 1);
}

}  // namespace
