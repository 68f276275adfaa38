// The console's input through the board's "/dev/console": lines written to its FIFO, as a
// person types them, reach the parser one by one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "soc_cui.h"
#include "test_support.h"

namespace {

std::vector<std::string> g_lines;
int record_line(const char* line) {
  g_lines.push_back(line);
  return 1;
}

void type(const std::string& text) {
  const int fd = open(test_root_path("/board/console.fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

TEST(CuiConsole, TypedLinesReachTheParserOneByOne) {
  g_lines.clear();
  ASSERT_EQ(SOC_CUI_Init(record_line), 0);
  EXPECT_EQ(SOC_CUI_Get()->poll.events, POLLIN | POLLPRI);
  EXPECT_EQ(SOC_CUI_Get_Message(), 0);  // nothing typed: the 1 ms poll gives up
  type("seek -t5000\npause\nres");
  EXPECT_EQ(SOC_CUI_Get_Message(), 1);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"seek -t5000\n", "pause\n"}));
  type("ume\n");
  EXPECT_EQ(SOC_CUI_Get_Message(), 1);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[2], "resume\n");
  EXPECT_EQ(SOC_CUI_Get_Message(), 0);  // the writer left: no end of file, nothing to read
  SOC_CUI_Deinit();
  EXPECT_EQ(SOC_CUI_Get()->console_fd, -1);
}

}  // namespace
