// The status bar on a device root: media, key lock and battery icons, the voltage and the
// background asked of a second process, and a heartbeat that outlives a dead or hung one.
#include "board/board_media.h"
#include "desktop_fixture.h"

namespace {

using Notifybar = DesktopProgram;

constexpr uint32_t conCard = 0xF0F0F0, conDisk = 0x40C0F0, conLock = 0xF0F040, conFull = 0x40E040, conRed = 0xFF0000;

bool lock_shown() { return DesktopProgram::shows(75 + 8, 12, conLock); }

TEST_F(Notifybar, CardDiskAndLockAt39_57_75_AndTheBatteryAfterItsAverage) {
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "1"), 0);
  start();
  // A second process asks for the voltage: 0 while the average is being taken.
  EXPECT_EQ(SendMessageW(bar(), WM_GETBATTERYVOLTAGE, 0, 0), 0);
  ASSERT_TRUE(until_ticking([] {
    return shows(39 + 8, 12, conCard) && shows(57 + 8, 12, conDisk) && lock_shown() && shows(4 + 16, 2 + 10, conFull);
  }));
  EXPECT_EQ(SendMessageW(bar(), WM_GETBATTERYVOLTAGE, 0, 0), 3900);
  // Without a background the rest of the bar is transparent (the layers below show).
  EXPECT_EQ(panel().at(88, 1), panel().at(120, 1));

  // The card pulled: the disk moves to the first place, the lock to the second.
  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
  EXPECT_TRUE(until_ticking([] { return shows(39 + 8, 12, conDisk) && shows(57 + 8, 12, conLock) && !lock_shown(); }));
}

TEST_F(Notifybar, ABackgroundOfAnotherProgramPaints_ItsDeathStopsNothing) {
  start();
  // The bar's own process is no background.
  EXPECT_EQ(SendMessageW(bar(), WM_NOTIFYBKWND, desktop(), 0), 0);
  EXPECT_EQ(SendMessageW(bar(), WM_NOTIFYBKWND, 0, 0), 0);

  pid_t lender = test_start_program("desktop_stub", {"background"});
  ASSERT_GT(lender, 0);
  ASSERT_TRUE(until([] { return FindWindowW(u"Stub", u"desktop_stub") != 0; }));
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "1"), 0);
  ASSERT_TRUE(until_ticking([] { return lock_shown() && shows(88, 1, conRed); }));

  test_wait(lender, 0);  // killed
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "0"), 0);
  EXPECT_TRUE(until_ticking([] { return !lock_shown() && !shows(88, 1, conRed); }));
  EXPECT_EQ(SendMessageW(bar(), WM_NOTIFYBKWND, 0, 0), 0);  // the dead window was dropped
}

TEST_F(Notifybar, AHungBackgroundIsDroppedAfterItsWait) {
  start();
  pid_t lender = test_start_program("desktop_stub", {"hang"});
  ASSERT_GT(lender, 0);
  ASSERT_TRUE(until([] { return FindWindowW(u"Stub", u"desktop_stub") != 0; }));
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "1"), 0);
  ASSERT_TRUE(until_ticking([] { return lock_shown(); }));
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "0"), 0);
  EXPECT_TRUE(until_ticking([] { return !lock_shown(); }));
  EXPECT_TRUE(until_ticking([] { return SendMessageW(bar(), WM_GETBATTERYVOLTAGE, 0, 0) == 3900; }));
  EXPECT_EQ(SendMessageW(bar(), WM_NOTIFYBKWND, 0, 0), 0);  // the hung window was dropped
  test_wait(lender, 0);
}

TEST_F(Notifybar, Message17ShowsTheNoticeAndTheHeartbeatGoesOn) {
  ASSERT_EQ(board_knob_set("zarnof", "msgbox_answer", "1"), 0);
  start();
  PostMessageW(desktop(), WM_QUERYENDSESSION, 0, 0);
  PostMessageW(desktop(), 0x218, 0, 0);
  EXPECT_TRUE(until([] { return test_read_file("board/zarnof.msgbox.log").find("Please wait") != std::string::npos; }));
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "1"), 0);
  EXPECT_TRUE(until_ticking([] { return lock_shown(); }));
}

}  // namespace
