// The raw stream writer: bytes stored as given, through the service table's file functions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "cdk_test_service.h"
#include "cdk/cmux.h"

namespace {

// Counts items, not bytes: the two are equal only while the writer passes an item size of 1. It
// outlives a test, so SetUp puts it back to SIZE_MAX, which cuts nothing.
size_t g_write_limit = SIZE_MAX;  // bytes one write stores at most
// Caps the item count and returns what std::fwrite really stored, so the caller sees a genuine
// short write: with a limit of 4 and 10 one-byte items, 4 reach the file and 4 is returned.
size_t short_fwrite(const void* b, size_t s, size_t c, FILE* f) {
  return std::fwrite(b, s, c < g_write_limit ? c : g_write_limit, f);
}

// Reads at most 65536 bytes, so test data must stay below that for a comparison to cover the whole
// file. A file that cannot be opened gives the same empty vector as an empty one.
std::vector<uint8_t> read_back(const std::string& path) {
  std::vector<uint8_t> v(1 << 16);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  v.resize(std::fread(v.data(), 1, v.size(), f));
  std::fclose(f);
  return v;
}

class RawWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_write_limit = SIZE_MAX;
    table_ = cdk_test_service_table();
    // Swapped in before the table is registered, so the writer gets the limited version from its
    // first call.
    table_.fwrite = short_fwrite;
    cdk_test_register(&table_);
    dir_ = std::string(board_root());
  }
  // Closes what a test leaves open, such as short.bin after its failed write. With nothing open
  // the call still returns 0.
  void TearDown() override { cmux_raw(CMUX_CLOSE, nullptr, nullptr); }
  // Enters through slot 2 of the list while write() and the closes call cmux_raw directly, so the
  // tests also show that both ways share one open file.
  int open(const std::string& path) {
    cmux_open_t rec = {0, path.c_str()};
    return gspfCMuxList[2](CMUX_OPEN, nullptr, &rec);
  }
  int write(const std::vector<uint8_t>& bytes) {
    cmux_write_t rec = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    return cmux_raw(CMUX_WRITE, nullptr, &rec);
  }
  cdk_service_table_t table_;
  std::string dir_;
};

// Byte i is seed + 13 * i modulo 256: seed 200 gives 200, 213, 226. Neighbours differ, so lost or
// shifted bytes show up in a comparison.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

}  // namespace

TEST_F(RawWriterTest, StoresTheBytesAsGivenAndKeepsTheFirstFileOnASecondOpen) {
  EXPECT_EQ(gspfCMuxList[0], nullptr);
  EXPECT_EQ(gspfCMuxList[1], nullptr);
  std::string first = dir_ + "/first.264", second = dir_ + "/second.264";
  std::vector<uint8_t> a = bytes(1000, 1), b = bytes(3, 200), c = bytes(700, 9);
  ASSERT_EQ(open(first), 0);
  EXPECT_EQ(write(a), 0);
  EXPECT_EQ(write({}), 0);
  EXPECT_EQ(write(b), 0);
  ASSERT_EQ(open(second), 0);  // the first file is closed with everything written to it
  std::vector<uint8_t> ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  // Read while the second file is still open: bytes left in the first file's stdio buffer would be
  // missing here.
  EXPECT_EQ(read_back(first), ab);
  EXPECT_EQ(write(c), 0);
  EXPECT_EQ(cmux_raw(CMUX_CLOSE, nullptr, nullptr), 0);
  EXPECT_EQ(gsfpRawOutFile, nullptr);
  EXPECT_EQ(read_back(second), c);
  EXPECT_EQ(g_cdk_test_service.fopen_calls, g_cdk_test_service.fclose_calls);
}

TEST_F(RawWriterTest, FailuresAndCallsWithoutAFile) {
  EXPECT_EQ(write(bytes(10, 0)), 0);  // nothing open: nothing happens
  EXPECT_EQ(cmux_raw(CMUX_CLOSE, nullptr, nullptr), 0);
  EXPECT_EQ(cmux_raw(9, nullptr, nullptr), 0);
  std::string missing = dir_ + "/no/such/dir/out.bin";
  testing::internal::CaptureStdout();
  EXPECT_EQ(open(missing), CMUX_ERR_OPEN);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CMUX:" + missing + "] cmux_raw file open failed \n");
  EXPECT_EQ(gsfpRawOutFile, nullptr);

  ASSERT_EQ(open(dir_ + "/short.bin"), 0);
  g_write_limit = 4;  // the disk takes 4 of the 10 bytes
  testing::internal::CaptureStdout();
  EXPECT_EQ(write(bytes(10, 0)), CMUX_ERR_WRITE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CMUX] cmux_raw wrote 4 of 10 bytes \n");
}
