// The video program on a device root with the scripted server: the play list from a folder,
// the overlay's hiding and showing, the screen mode by key kept across a restart, and the
// window closing when its medium goes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "test_support.h"
#include "video_window.h"
#include "zarnof/zarnof_device.h"

namespace {

constexpr const char* conLog = "/nand2/fake_moviesrv.log";

class VideoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(FAKE_MOVIESRV, "/nand1/programs/moviesrv"));
    ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
    ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  static void rules(const std::string& text) { ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", text)); }
  void start(const std::string& file) {
    pid_ = file.empty() ? test_start_program("video") : test_start_program("video", {file});
    ASSERT_GT(pid_, 0);
  }
  // The program's exit status, or -1 when it did not end in time.
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
      if (done()) return true;
      usleep(10000);
    }
    return done();
  }
  static HWND child(int id) { return GetDlgItem(FindWindowW(u"Video", u"Video"), id); }
  static bool controls_shown() { return IsWindowVisible(child(ID_TIMEBAR)) != 0; }
  static bool logged(const std::string& line) { return test_read_file(conLog).find(line + "\n") != std::string::npos; }

  pid_t pid_ = -1;
};

TEST_F(VideoProgram, PlaysTheFolderFromTheGivenFileToItsEnd) {
  for (const char* f : {"/nand2/v/a.avi", "/nand2/v/b.avi", "/nand2/v/c.avi", "/nand2/v/notes.txt"})
    ASSERT_TRUE(test_write_file(f, "x"));
  rules("1 ends 300\n");
  start("D:\\v\\b.avi");
  EXPECT_EQ(wait_exit(30000), 0);
  std::string log = test_read_file(conLog);
  size_t b = log.find("1 0 /nand2/v/b.avi\n"), c = log.find("1 0 /nand2/v/c.avi\n"),
         a = log.find("1 0 /nand2/v/a.avi\n");
  ASSERT_NE(b, std::string::npos) << log;
  ASSERT_NE(c, std::string::npos) << log;
  ASSERT_NE(a, std::string::npos) << log;
  // From the given file on, round the folder in the dialog's order.
  EXPECT_LT(b, c);
  EXPECT_LT(b, a);
  EXPECT_EQ(log.find("notes"), std::string::npos);
  // No mode changed: the options file is not written.
  EXPECT_EQ(test_read_file("/nand1/settings/video.conf"), "");
}

TEST_F(VideoProgram, OverlayScreenModeKeyAndRemovedCard) {
  ASSERT_TRUE(test_write_file("/mnt/SD/v/a.avi", "x"));
  rules("1 ends 600000\n");
  start("E:\\v\\a.avi");
  ASSERT_TRUE(until([] { return logged("1 0 /mnt/SD/v/a.avi") && controls_shown(); }));
  EXPECT_TRUE(logged("13 0 "));

  // 6 s without input while playing hides the controls; a tap only brings them back.
  zar_clock_advance(VIDEO_HIDE_MS + 500);
  ASSERT_TRUE(until([] { return !controls_shown(); }));
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 200);
  zar_input_touch(ZAR_TOUCH_UP, 400, 200);
  ASSERT_TRUE(until(controls_shown));
  // A release in the picture's band hides them on the LCD.
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 200);
  zar_input_touch(ZAR_TOUCH_UP, 400, 200);
  ASSERT_TRUE(until([] { return !controls_shown(); }));
  // A key on hidden controls only shows them.
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until(controls_shown));
  EXPECT_FALSE(IsWindowVisible(child(ID_SCREENMODE)));

  // The tool bar by key, the screen-mode button focused and pressed: full.
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until([] { return IsWindowVisible(child(ID_SCREENMODE)) != 0; }));
  zar_input_key(40, TRUE);
  zar_input_key(40, FALSE);
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until([] { return logged("13 2 "); }));

  // The card goes with the playing file: the window closes and the mode is kept.
  ASSERT_EQ(unlink(test_root_path("/mnt/SD/v/a.avi").c_str()), 0);
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_DEVICECHANGE, 0x8004, SM_ZAR_SDCARD);
  EXPECT_EQ(wait_exit(10000), 0);
  EXPECT_EQ(test_read_file("/nand1/settings/video.conf"), "screenmode=2\nrepeatmode=0\n");

  // Started again, the kept mode goes to the server before the play.
  ASSERT_TRUE(test_write_file(conLog, ""));
  ASSERT_TRUE(test_write_file("/nand2/v/b.avi", "x"));
  start("D:\\v\\b.avi");
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/v/b.avi"); }));
  std::string log = test_read_file(conLog);
  EXPECT_LT(log.find("13 2 \n"), log.find("1 0 /nand2/v/b.avi"));
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(VideoProgram, WithoutFilesTheDialogChoosesAndStaysUntilLeft) {
  ASSERT_TRUE(test_write_file("/nand2/a.avi", "x"));
  rules("1 ends 600000\n");
  start("");
  auto dialog = [] { return FindWindowW(u"GetFileName", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  // The only row of "D:\": the list's first row.
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 86);
  zar_input_touch(ZAR_TOUCH_UP, 400, 86);
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/a.avi") && FindWindowW(u"Video", u"Video") != 0; }));
  // Closing the window returns to the dialog; leaving that ends the program.
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
  ASSERT_TRUE(until([] { return FindWindowW(u"Video", u"Video") == 0; }));
  EXPECT_TRUE(IsWindow(dialog()));
  zar_input_touch(ZAR_TOUCH_DOWN, 70, 400);
  zar_input_touch(ZAR_TOUCH_UP, 70, 400);
  EXPECT_EQ(wait_exit(10000), 0);
}

}  // namespace
