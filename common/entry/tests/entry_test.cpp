// The entry glue over a WinMain that records what it received.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_knob.h"
#include "entry.h"

namespace {

// Runs entry_main against a WinMain that records its arguments, so a test can tell whether the
// program was started and with which line. The globals are shared by the tests, and each test that
// checks the call count zeroes it first. Error text is read from captured stdout.
int g_calls = 0;
std::string g_line;
HINSTANCE g_inst = 0;

struct Outcome {
  int status;
  std::string out;
};

// The arguments are taken by value because argv needs writable strings; the closing null is not
// counted in argc.
Outcome run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  int status = entry_main((int)args.size(), argv.data());
  fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, char* cmdline, int show) {
  ++g_calls;
  g_line = cmdline;
  g_inst = instance;
  EXPECT_EQ(previous, 0u);
  EXPECT_EQ(show, 1);
  // Compares addresses, not text: WinMain must get the global buffer itself.
  EXPECT_EQ(cmdline, g_szCmdline);
  return 42;
}

TEST(Entry, JoinsArgumentsAndReturnsWinMainResult) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"/nand1/programs/video"}, ""},
      {{"/nand1/programs/video", "a", "b c"}, "a b c"},
      {{"/nand1/programs/video", "D:\\x.avi"}, "D:\\x.avi"},
  };
  for (auto& c : cases) {
    g_calls = 0;
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 42);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_line, c.line);
    EXPECT_NE(g_inst, 0u);
  }
}

TEST(Entry, LongestLineFitsAndOneMoreIsRefused) {
  // 1035 characters and the terminator fill the buffer exactly.
  std::string a(1000, 'a'), b(34, 'b');  // 1000 + blank + 34 = 1035
  g_calls = 0;
  Outcome ok = run({"p", a, b});
  EXPECT_EQ(ok.status, 42);
  EXPECT_EQ(g_line.size(), 1035u);

  memset(g_szCmdline, 'z', sizeof g_szCmdline);
  g_calls = 0;
  // One character more makes 1036 plus the terminator, 1037 bytes for a buffer of 1036. The 'z'
  // fill shows that nothing was written before the refusal.
  Outcome bad = run({"p", a, b + "b"});
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(g_calls, 0);
  EXPECT_NE(bad.out.find("main("), std::string::npos);
  EXPECT_NE(bad.out.find(") : error : Command-line number greater than 1036 characters \n"), std::string::npos);
  for (char c : g_szCmdline) ASSERT_EQ(c, 'z');
}

TEST(Entry, FailingSessionEndsWithStatusZero) {
  // The knob names one program, so the same process can open a session under another name below.
  ASSERT_EQ(board_knob_set("zarnof", "session_fail", "video"), 0);
  g_calls = 0;
  Outcome r = run({"/nand1/programs/video", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g_calls, 0);
  EXPECT_NE(r.out.find(") : error : sysUserSessionLocalInit failed \n"), std::string::npos);
  // Another program still opens its session.
  Outcome other = run({"/nand1/programs/audio"});
  EXPECT_EQ(other.status, 42);
}
