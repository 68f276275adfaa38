// The video player under the real status bar: it borrows the bar (layer 0, its background),
// and when the card it plays from is pulled its window closes and the bar is the desktop's again.
#include <sys/wait.h>

#include "board/board_media.h"
#include "desktop_fixture.h"
#include "desktop_video_card.h"

namespace {

using BarWithVideo = DesktopProgram;

TEST_F(BarWithVideo, PulledCardClosesThePlayer_TheBarIsBackOnLayer1WithItsOwnBackground) {
  desktop_video_on_card();
  start();
  pid_t video = test_start_program("video", {"E:\\v\\a.avi"});
  ASSERT_GT(video, 0);
  ASSERT_TRUE(until([] { return desktop_video_playing() && GetWindowLayer(bar()) == 0; }));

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
