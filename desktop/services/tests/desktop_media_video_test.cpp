// A card pulled while the video player plays from it: the desktop's listener announces the
// removal and the player's window closes.
#include <sys/wait.h>

#include "board/board_media.h"
#include "desktop_services_fixture.h"
#include "desktop_video_card.h"

namespace {

using MediaWithVideo = DesktopServices;

TEST_F(MediaWithVideo, PulledCardClosesThePlayerPlayingFromIt) {
  desktop_video_on_card();
  start_hotplug();
  soc_hotplug_interrupt_execute_trigger();
  drain();
  ASSERT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 1);

  pid_t video = test_start_program("video", {"E:\\v\\a.avi"});
  ASSERT_GT(video, 0);
  ASSERT_TRUE(test_within(10000, desktop_video_playing, 10));

  s_broadcasts.clear();
  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
  drain();
  EXPECT_EQ(s_broadcasts, (std::vector<std::pair<WPARAM, LPARAM>>{{0x8004, SM_ZAR_SDCARD}}));
  int status = test_wait(video, 10000);
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
