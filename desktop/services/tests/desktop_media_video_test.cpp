// A card pulled while the video player plays from it: the desktop's listener announces the
// removal and the player's window closes.
#include <sys/wait.h>

#include "board/board_media.h"
#include "desktop_services_fixture.h"

namespace {

using MediaWithVideo = DesktopServices;

TEST_F(MediaWithVideo, PulledCardClosesThePlayerPlayingFromIt) {
  ASSERT_TRUE(test_install(FAKE_MOVIESRV, "/nand1/programs/moviesrv"));
  ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", "1 ends 600000\n"));
  ASSERT_TRUE(test_write_file("/mnt/SD/v/a.avi", "x"));
  start_hotplug();
  soc_hotplug_interrupt_execute_trigger();
  drain();
  ASSERT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 1);

  pid_t video = test_start_program("video", {"E:\\v\\a.avi"});
  ASSERT_GT(video, 0);
  ASSERT_TRUE(test_within(10000, [] {
    return test_read_file("/nand2/fake_moviesrv.log").find("1 0 /mnt/SD/v/a.avi\n") != std::string::npos &&
           FindWindowW(u"Video", u"Video") != 0;
  }, 10));

  s_broadcasts.clear();
  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
  drain();
  EXPECT_EQ(s_broadcasts, (std::vector<std::pair<WPARAM, LPARAM>>{{0x8004, SM_ZAR_SDCARD}}));
  int status = test_wait(video, 10000);
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
