// The console's start commands from the program arguments, and its clock presets on the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_ckc.h"
#include "soc_mainframe_start.h"
#include "sys/sys_ckc.h"

namespace {

TEST(ConsoleStart, CommandsFromTheArguments) {
  // Arguments are joined without a space, so "play" and "-i2" become "play-i2", and a newline ends
  // each command. "and" splits first from second. An "and" with nothing on one side still gives
  // that side a lone newline, while no arguments at all leave both empty.
  const struct {
    std::vector<const char*> args;
    const char* first;
    const char* second;
  } cases[] = {
      {{"play", "-f/nand2/a.avi", "and", "info"}, "play-f/nand2/a.avi\n", "info\n"},
      {{"play", "-i2"}, "play-i2\n", ""},
      {{}, "", ""},
      {{"and", "info"}, "\n", "info\n"},
      {{"play", "and"}, "play\n", "\n"},
  };
  for (const auto& c : cases) {
    SOC_Start_Commands out;
    EXPECT_EQ(SOC_Frame_Start_Commands(static_cast<int>(c.args.size()), c.args.data(), &out), 0);
    EXPECT_STREQ(out.first, c.first);
    EXPECT_STREQ(out.second, c.second);
  }
}

TEST(ConsoleStart, ACommandThatDoesNotFitIsRefused) {
  // With its newline, 1022 characters make 1023, the longest command that fits; one more is
  // refused.
  const std::string fits(1022, 'a'), over(1023, 'a');
  SOC_Start_Commands out;
  const char* one[] = {fits.c_str()};
  EXPECT_EQ(SOC_Frame_Start_Commands(1, one, &out), 0);
  EXPECT_EQ(std::string(out.first).size(), 1023u);
  const char* two[] = {"info", "and", over.c_str()};
  EXPECT_EQ(SOC_Frame_Start_Commands(3, two, &out), -1);
  // A refusal empties both commands, including "info", which would have fitted, so half a start
  // line is never run.
  EXPECT_STREQ(out.first, "");
  EXPECT_STREQ(out.second, "");
}

TEST(ConsoleStart, ClockPresetsReachTheModel) {
  testing::internal::CaptureStdout();
  SOC_Init_Clock();
  testing::internal::GetCapturedStdout();
  std::vector<board_ckc_log_entry> log(128);
  // Cut to the number of entries the model reports, so the loop below checks no blank ones.
  log.resize(board_ckc_log(log.data(), log.size()));
  EXPECT_GE(log.size(), 9u);
  for (const auto& e : log) EXPECT_EQ(e.result, 0);
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[22]);
  EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[20]);
}

}  // namespace
