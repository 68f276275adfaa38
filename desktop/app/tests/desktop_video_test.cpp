// The video player under the real status bar: it borrows the bar (layer 0, its background),
// and when the card it plays from is pulled its window closes and the bar is the desktop's again.
#include <sys/wait.h>

#include "board/board_media.h"
#include "desktop_fixture.h"

namespace {

using BarWithVideo = DesktopProgram;

TEST_F(BarWithVideo, PulledCardClosesThePlayer_TheBarIsBackOnLayer1WithItsOwnBackground) {
  ASSERT_TRUE(test_install(FAKE_MOVIESRV, "/nand1/programs/moviesrv"));
  ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", "1 ends 600000\n"));
  ASSERT_TRUE(test_write_file("/mnt/SD/v/a.avi", "x"));
  start();
  pid_t video = test_start_program("video", {"E:\\v\\a.avi"});
  ASSERT_GT(video, 0);
  ASSERT_TRUE(until([] {
    return test_read_file("/nand2/fake_moviesrv.log").find("1 0 /mnt/SD/v/a.avi\n") != std::string::npos &&
           FindWindowW(u"Video", u"Video") != 0 && GetWindowLayer(bar()) == 0;
  }));

  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
  int status = -1;
  bool ended = false;
  ASSERT_TRUE(until_ticking([&] { return ended = ended || waitpid(video, &status, WNOHANG) == video; }));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_TRUE(until([] { return GetWindowLayer(bar()) == 1; }));
  // No background any more: the bar hands back 0.
  EXPECT_TRUE(until([] { return SendMessageW(bar(), WM_NOTIFYBKWND, 0, 0) == 0; }));
  EXPECT_TRUE(IsWindow(desktop()));
}

}  // namespace
