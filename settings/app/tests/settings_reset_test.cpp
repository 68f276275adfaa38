// The factory reset: answered yes, the options folder is empty even of a file a closing
// program writes late, the shell commands run in order and the defaults are back; answered
// no, nothing changes.
#include "settings_test_fixture.h"

namespace {

class SettingsReset : public SettingsSession {
 protected:
  void SetUp() override {
    SettingsSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", "volume=9\n"));
    SetSystemMetrics(SM_ZAR_BACKLIGHTLUM, 13);
    SetSystemMetrics(SM_ZAR_THEME, 1);
    SetTimingtaskElapse(ZAR_TASK_AUTOPOWEROFF, 180000);
    SetTimingtaskStaus(ZAR_TASK_2, ZAR_TASK_SUSPEND);
    writer_ = test_start_program("conf_writer");
    ASSERT_GT(writer_, 0);
    ASSERT_TRUE(test_within(10000, [] { return FindWindowW(u"ConfWriter", nullptr) != 0; }));
  }
  void TearDown() override {
    if (writer_ > 0) test_wait(writer_, 5000);
    SettingsSession::TearDown();
  }
  pid_t writer_ = -1;
};

TEST_F(SettingsReset, YesEmptiesTheFolderAfterTheProgramsEndedAndReloadsTheDefaults) {
  answer(6);
  Recover(GetInstanceHandle());
  test_wait(writer_, 5000);  // whatever it still had to write is written
  writer_ = -1;
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), "");
  EXPECT_EQ(test_read_file("/nand1/settings/x.conf"), "");  // written after its window went, then removed
  EXPECT_EQ(test_read_file("/nand1/settings/zarnof.ini"), "");
  std::string shell = test_shell_log();
  size_t sync1 = shell.find("sync"), rm = shell.find("rm /nand1/settings/*"), sync2 = shell.rfind("sync");
  ASSERT_NE(rm, std::string::npos) << shell;
  EXPECT_LT(sync1, rm);
  EXPECT_GT(sync2, rm);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_BACKLIGHTLUM), 40);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_THEME), 0);
  EXPECT_EQ(GetTimingtaskElapse(ZAR_TASK_AUTOPOWEROFF), 300000);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_2), ZAR_TASK_RESTART);
}

TEST_F(SettingsReset, NoChangesNothing) {
  answer(7);
  Recover(GetInstanceHandle());
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), "volume=9\n");
  EXPECT_EQ(test_shell_log(), "");
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_BACKLIGHTLUM), 13);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_THEME), 1);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_2), ZAR_TASK_SUSPEND);
  EXPECT_TRUE(FindWindowW(u"ConfWriter", nullptr));
  PostMessageW(FindWindowW(u"ConfWriter", nullptr), WM_CLOSE, 0, 0);
}

}  // namespace
