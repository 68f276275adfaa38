// File wrappers and the read measurement.
#include "sys/soc_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "sys/soc_measure.h"

namespace {

std::string root_file(const char* rel) {
  return std::string(board_root()) + "/nand2/" + rel;
}

// A file that cannot be opened gives an empty list. Each line keeps its newline, so expected lines
// must end in one too.
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return lines;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) lines.emplace_back(buf);
  fclose(f);
  return lines;
}

TEST(SocFile, OpenErrorsPrintThePath) {
  struct Case {
    std::string path;
    int err;
  };
  std::string deep = "/nand2/missing";
  while (deep.size() < SOC_PATH_MAX) deep += "/d";
  // The loop grows the path by two characters at a time and may overshoot, so it is cut to exactly
  // SOC_PATH_MAX. One more character then has to fail with ENAMETOOLONG.
  deep.resize(SOC_PATH_MAX);
  const Case cases[] = {
      {root_file("missing.bin"), ENOENT},
      {deep, ENOENT},  // the longest path is still tried
      {deep + "x", ENAMETOOLONG},
      {std::string(1100, 'a'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an error left by the previous one cannot satisfy the check.
    errno = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SOC_fopen(c.path.c_str(), "rb"), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(errno, c.err) << c.path.size();
    EXPECT_EQ(out, "In SOC_fopen : " + c.path + " open error\n");
  }
}

TEST(SocFile, RoundTripIsQuiet) {
  std::string path = root_file("data.bin");
  testing::internal::CaptureStdout();
  FILE* f = SOC_fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  const char data[] = "0123456789";
  // Ten digits are written without the string's NUL. From offset 4 that leaves 6 bytes, fewer than
  // the 8 asked for below.
  EXPECT_EQ(SOC_fwrite(data, 1, 10, f), 10u);
  EXPECT_EQ(SOC_fflush(f), 0);
  // A stream opened for update needs a flush or a seek between writing and reading.
  EXPECT_EQ(SOC_fseeko(f, 4, SEEK_SET), 0);
  EXPECT_EQ(SOC_ftello(f), 4);
  // The zeroed buffer ends the string: 6 bytes are read and the last 2 stay NUL for the string
  // comparison.
  char got[8] = {};
  EXPECT_EQ(SOC_fread(got, 1, 8, f), 6u);  // a short read at the end is no error
  EXPECT_STREQ(got, "456789");
  EXPECT_NE(SOC_feof(f), 0);
  // A successful seek also clears the end-of-file state that the short read set.
  EXPECT_EQ(SOC_fseek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(SOC_ftell(f), 1);
  EXPECT_EQ(SOC_fclose(f), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Every test starts with a running measurement. The tests then play frames through pairs and,
// where the table matters, dump it with write and compare the lines.
class Measure : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    SOC_fStartMeasure();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "io measure start");
  }
  // One switch of the video flag on and off makes one frame. With a file given, each frame reads 2
  // x 5 = 10 bytes; without one, it records zeros.
  void pairs(int n, FILE* read_from = nullptr) {
    char buf[16];
    for (int i = 0; i < n; i++) {
      SOC_fSetVideoFlag(1);
      if (read_from) SOC_fread_for_demuxer(buf, 2, 5, read_from);
      SOC_fSetVideoFlag(0);
    }
  }
  std::vector<std::string> write(const char* name) {
    std::string prefix = root_file(name);
    testing::internal::CaptureStdout();
    SOC_fWriteToFile(prefix.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "io measure write done [" + prefix + "]\n");
    return read_lines(prefix + "_io.txt");
  }
};

TEST_F(Measure, ThreeFramesWithoutReadsGiveThreeZeroLines) {
  pairs(3);
  std::vector<std::string> expect = {"readsize,microsec\n", "0,0\n", "0,0\n", "0,0\n"};
  EXPECT_EQ(write("clip.avi"), expect);
}

TEST_F(Measure, StopsAtTheTablesEnd) {
  std::string src = root_file("src.bin");
  FILE* f = fopen(src.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  // 1005 frames of 10 bytes need 10050 bytes, so 20000 ensure that no frame gets a short read.
  for (int i = 0; i < 20000; i++) fputc('x', f);
  rewind(f);
  // Five frames more than the table holds: the surplus must neither be stored nor raise
  // gFrameCount.
  pairs(1005, f);
  fclose(f);
  EXPECT_EQ(gFrameCount, SOC_MEASURE_FRAMES);
  std::vector<std::string> lines = write("long.mkv");
  // The heading line plus 1000 frames.
  ASSERT_EQ(lines.size(), 1001u);
  for (size_t i = 1; i < lines.size(); i++) {
    long long bytes = -1, us = -1;
    ASSERT_EQ(sscanf(lines[i].c_str(), "%lld,%lld", &bytes, &us), 2) << i;
    EXPECT_EQ(bytes, 10) << "line " << i;
    // The time depends on the machine, so only its sign can be checked.
    EXPECT_GE(us, 0) << "line " << i;
  }
}

// With no frames there is nothing to divide by, and the average must still print as 0.
TEST_F(Measure, LogWithoutFramesAveragesZero) {
  testing::internal::CaptureStdout();
  SOC_fWriteToLog();
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "io measure write done 0!io measure max time 0\nio measure average time 0\nio measure write done 1!");
}

TEST_F(Measure, ReadsOutsideVideoFramesAreNotCounted) {
  std::string src = root_file("src.bin");
  FILE* f = fopen(src.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  fputs("abcdefghij", f);
  rewind(f);
  char buf[10];
  EXPECT_EQ(SOC_fread_for_demuxer(buf, 1, 4, f), 4u);  // video flag off
  // The second read has the opposite state: video flag on, measurement stopped. A read counts only
  // when both are on, so frame 0 must stay at 0 bytes.
  SOC_fStopMeasure();
  SOC_fSetVideoFlag(1);
  EXPECT_EQ(SOC_fread_for_demuxer(buf, 1, 4, f), 4u);  // measuring off
  SOC_fSetVideoFlag(0);
  fclose(f);
  EXPECT_EQ(gFrameMeasure.bytes[0], 0);
}

TEST_F(Measure, TooLongANameWritesNothing) {
  pairs(2);
  // The new directory holds nothing else, so a file created under a shortened name would show up
  // in the count.
  std::string dir = root_file("long");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  dir += "/";
  std::string prefix = dir + std::string(600, 'p');
  testing::internal::CaptureStdout();
  SOC_fWriteToFile(prefix.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can not open measure file!");
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int entries = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') entries++;
  closedir(d);
  EXPECT_EQ(entries, 0);
}

}  // namespace
