// The UDF reader on images made by genisoimage -udf, served by the board's "/dev/sr0".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "board/board.h"
#include "board/board_knob.h"
#include "board/board_sr0.h"
#include "tc_dvdfs.h"
#include "tc_dvdfs_layout.h"
#include "test_support.h"

// SetUp lays out a small source tree, has genisoimage build it, and keeps the result in memory as
// image_, the undamaged reference. insert() writes an image for the board, puts it in the drive
// and starts a new reader on it, so a test can swap discs as often as it needs. Tests compare the
// reader's answers with image_ directly, or edit a copy at offsets located by find_fid and
// entry_of and insert that. close_reader must come before a disc change.
extern char** environ;

namespace {

constexpr const char* conVob = "/VIDEO_TS/VTS_01_1.VOB";

// The product term repeats every 256 bytes, so (i >> 9) adds one per 512 bytes to tell blocks
// apart: with seed 1, byte 0 is 7 and byte 512 is 8. A read from the wrong block therefore shows
// up in a comparison.
std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 131 + seed * 7 + (i >> 9)) & 0xff);
  return s;
}

// An empty string stands for a path that could not be resolved.
std::string host_path(const char* rel) {
  char out[4096];
  return board_root_path(rel, out, sizeof out) == 0 ? out : "";
}

// A file that cannot be opened reads as empty, so callers have to check the size.
std::string read_host(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
  fclose(f);
  return out;
}

bool write_host(const std::string& path, const std::string& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose runs first in the expression, so the file is closed after a short write too, and an
  // error while flushing counts as a failure.
  return fclose(f) == 0 && ok;
}

// The disc's files: a title set, a menu and a nested file.
const std::string& vob() {
  // The 700 extra bytes make the file end inside its eleventh block, which exercises the rounding
  // in the read tests.
  static const std::string s = pattern(10 * conDvdBlock + 700, 1);
  return s;
}

class DvdfsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_write_file("/nand2/disc/VIDEO_TS/VTS_01_1.VOB", vob()));
    ASSERT_TRUE(test_write_file("/nand2/disc/VIDEO_TS/VIDEO_TS.IFO", pattern(3000, 2)));
    ASSERT_TRUE(test_write_file("/nand2/disc/VIDEO_TS/VTS_01_0.IFO", pattern(100, 3)));
    ASSERT_TRUE(test_write_file("/nand2/disc/DATA/SUB/NOTE.TXT", "a note\n"));
    std::string src = test_root_path("/nand2/disc"), out = host_path("board/made.iso");
    // The array borrows the buffers of out and src, so both strings must outlive the spawn call.
    const char* argv[] = {"genisoimage", "-quiet", "-udf", "-V", "TESTDISC", "-o", out.c_str(), src.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "genisoimage", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    image_ = read_host(out);
    // Besides an empty read, this rules out an image too short to reach the anchor block, where
    // entry_of begins its search.
    ASSERT_GT(image_.size(), 300u * conDvdBlock);
    insert(image_);
  }
  void TearDown() override { close_reader(); }

  void insert(const std::string& image) {
    // The old reader goes first because it works on the descriptor of the previous disc. The new
    // one starts without anything remembered from that disc, so each damaged image is judged on
    // its own.
    close_reader();
    ASSERT_TRUE(write_host(host_path("board/made.iso"), image));
    ASSERT_TRUE(board_sr0_insert(host_path("board/made.iso").c_str()));
    fd_ = tc_dvdfs_open_dev();
    ASSERT_GE(fd_, 0);
    tc_dvdfs_reader_init(&reader_, fd_);
  }
  void close_reader() {
    // A negative fd_ means no reader is set up. This makes repeated calls harmless, including
    // TearDown after a SetUp that stopped early or after a test that closed the reader itself.
    if (fd_ < 0) return;
    tc_dvdfs_reader_release(&reader_);
    EXPECT_EQ(tc_dvdfs_file_close(fd_), 0);
    fd_ = -1;
  }
  // On success r[0] is the file's first block, counted from the start of the disc, and r[1] its
  // length in bytes.
  int stat_file(const char* path, uint32_t r[2]) { return tc_dvdfs_file_stat(&reader_, path, r); }

  // The offset in the image of the file identifier named name (tag and checksum valid).
  size_t find_fid(const char* name) const {
    const auto* d = reinterpret_cast<const uint8_t*>(image_.data());
    // File identifiers are padded to multiples of 4 bytes, so stepping by 4 visits every possible
    // start.
    for (size_t at = 0; at + conUdfFidFixed < image_.size(); at += 4) {
      if (!udf_tag_is(d + at, UDF_TAG_FILE_IDENTIFIER)) continue;
      size_t impl = udf_le16(d + at + conUdfFidImplLength), len = d[at + conUdfFidNameLength];
      const uint8_t* n = d + at + conUdfFidFixed + impl;
      // The stored name begins with a byte 8, meaning 8-bit characters, and the length counts it:
      // "VIDEO_TS" is stored with length 9. The comparison is case-sensitive, and the first match
      // wins.
      if (len == strlen(name) + 1 && n[0] == 8 && memcmp(n + 1, name, len - 1) == 0) return at;
    }
    return std::string::npos;
  }
  // The offset of the file entry a file identifier points at (partition 0 starts at the
  // file set descriptor's block).
  size_t entry_of(size_t fid_at) const {
    const auto* d = reinterpret_cast<const uint8_t*>(image_.data());
    uint32_t start = 0;
    for (uint32_t b = conUdfAnchorBlock; b < image_.size() / conDvdBlock; ++b)
      if (udf_tag_is(d + (size_t)b * conDvdBlock, UDF_TAG_FILE_SET)) {
        start = b;
        break;
      }
    // The ICB field starts with a 4-byte extent length, hence the + 4 to reach the block number.
    // That number is relative to the partition: with the file set at block 260 and an ICB block of
    // 4, the entry is at image block 264.
    return ((size_t)start + udf_le32(d + fid_at + conUdfFidIcb + 4)) * conDvdBlock;
  }
  // Writes in little-endian order, as UDF stores its numbers: 2000 (0x7D0) becomes D0 07 00 00.
  static void put32(std::string& img, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = (char)(v >> (8 * i));
  }

  std::string image_;
  int fd_ = -1;
  tc_dvdfs_reader reader_{};
};

TEST_F(DvdfsTest, FilesAreFoundIgnoringCaseAndReadByBlock) {
  uint32_t r[2] = {0, 0};
  ASSERT_EQ(stat_file(conVob, r), 0);
  EXPECT_EQ(r[1], vob().size());
  EXPECT_EQ(image_.compare((size_t)r[0] * conDvdBlock, vob().size(), vob()), 0);

  // Rounds up, since the device is read in whole blocks: 10 blocks and 700 bytes need 11. The tail
  // of the last block is not part of the file, so the comparison stops at the file's size.
  uint32_t blocks = (r[1] + conDvdBlock - 1) / conDvdBlock;
  std::string got(blocks * conDvdBlock, '\0');
  ASSERT_EQ(tc_dvdfs_eccblock_read(&reader_, r[0], blocks, reinterpret_cast<uint8_t*>(got.data())),
            (int64_t)blocks * conDvdBlock);
  EXPECT_EQ(got.substr(0, vob().size()), vob());

  uint32_t lower[2];
  // The leading slash is optional as well as the case.
  ASSERT_EQ(stat_file("video_ts/vts_01_1.vob", lower), 0);
  EXPECT_EQ(lower[0], r[0]);
  uint32_t note[2];
  ASSERT_EQ(stat_file("/DATA/SUB/NOTE.TXT", note), 0);
  EXPECT_EQ(image_.substr((size_t)note[0] * conDvdBlock, note[1]), "a note\n");
  EXPECT_EQ(stat_file("/VIDEO_TS/VTS_09_1.VOB", r), -1);
  // A file in the middle of a path must not be searched as a directory.
  EXPECT_EQ(stat_file("/DATA/SUB/NOTE.TXT/X", r), -1);
  // The length of a stored name is a single byte, so 300 characters can match no entry.
  EXPECT_EQ(stat_file(("/" + std::string(300, 'A')).c_str(), r), -1);

  char id[64];
  EXPECT_EQ(tc_dvdfs_udf_get_volumeIdentifier(&reader_, id, sizeof id), 8);
  EXPECT_STREQ(id, "TESTDISC");
  // The size includes the terminating null: 5 bytes hold 4 characters, and the result counts what
  // was stored, not the full name.
  EXPECT_EQ(tc_dvdfs_udf_get_volumeIdentifier(&reader_, id, 5), 4);
  EXPECT_STREQ(id, "TEST");
  uint8_t set[200];
  EXPECT_EQ(tc_dvdfs_udf_get_volumesetIdentifier(&reader_, set, sizeof set), 128);

  // The cache: after a lookup in VIDEO_TS its directory is held whole, so a sibling is found
  // with the directory's blocks gone from the disc; without the cache it is not.
  uint32_t dir[2];
  ASSERT_EQ(stat_file("/VIDEO_TS", dir), 0);
  std::string zeroed = image_;
  zeroed.replace((size_t)dir[0] * conDvdBlock, dir[1], dir[1], '\0');
  // The served file is overwritten in place, without insert(), because a new reader would lose the
  // cache under test.
  int img = open(host_path(BOARD_SR0_IMAGE).c_str(), O_WRONLY);
  ASSERT_GE(img, 0);
  ASSERT_EQ(pwrite(img, zeroed.data(), zeroed.size(), 0), (ssize_t)zeroed.size());
  close(img);
  EXPECT_EQ(stat_file("/VIDEO_TS/VTS_01_0.IFO", r), 0);
  EXPECT_EQ(tc_dvdfs_udf_cachelevel(&reader_, -1), 1);
  EXPECT_EQ(tc_dvdfs_udf_cachelevel(&reader_, 0), 0);
  EXPECT_EQ(stat_file("/VIDEO_TS/VTS_01_0.IFO", r), -1);
  // The result is the level in force, and 5 comes back as 1.
  EXPECT_EQ(tc_dvdfs_udf_cachelevel(&reader_, 5), 1);
}

TEST_F(DvdfsTest, DamagedImagesAreRefused) {
  size_t fid = find_fid("VTS_01_1.VOB");
  size_t dir_fid = find_fid("VIDEO_TS");
  ASSERT_NE(fid, std::string::npos);
  ASSERT_NE(dir_fid, std::string::npos);
  // Offsets are taken once from the undamaged image. They hold for every case because the edits
  // overwrite bytes and never change the image's length.
  size_t entry = entry_of(fid), dir_entry = entry_of(dir_fid);
  // The allocation descriptors follow the fixed part and the extended attributes, so this length
  // is needed to reach the directory's first extent.
  uint32_t ad = udf_le32(reinterpret_cast<const uint8_t*>(image_.data()) + dir_entry + conUdfFeEaLength);

  struct damage {
    const char* what;
    std::function<void(std::string&)> apply;
    // The cache level for the case, as lookups with and without the cache take different routes to
    // the file identifiers.
    int cache;
  };
  const damage cases[] = {
      {"name length past the block", [&](std::string& i) { i[fid + conUdfFidImplLength] = i[fid + conUdfFidImplLength + 1] = (char)0xff; }, 1},
      {"name length past the block, no cache", [&](std::string& i) { i[fid + conUdfFidImplLength] = i[fid + conUdfFidImplLength + 1] = (char)0xff; }, 0},
      {"descriptors past the entry", [&](std::string& i) { put32(i, entry + conUdfFeAdLength, 2000); }, 1},
      {"extended attributes past the entry", [&](std::string& i) { put32(i, entry + conUdfFeEaLength, 0xfffffff0u); }, 1},
      {"a 2 GB directory", [&](std::string& i) { put32(i, dir_entry + conUdfFeFixed + ad, 0x7ffff800u); }, 1},
      {"a wrong anchor tag", [&](std::string& i) { i[(size_t)conUdfAnchorBlock * conDvdBlock] = 3; }, 1},
      {"a wrong file identifier checksum", [&](std::string& i) { i[fid + conUdfTagChecksum] ^= 1; }, 0},
      {"a wrong file entry checksum", [&](std::string& i) { i[entry + conUdfTagChecksum] ^= 1; }, 1},
      {"an extended file entry", [&](std::string& i) {
         i[entry] = (char)(UDF_TAG_EXTENDED_FILE_ENTRY & 0xff);
         i[entry + 1] = (char)(UDF_TAG_EXTENDED_FILE_ENTRY >> 8);
         // The checksum is recomputed after both tag bytes have changed; otherwise the entry would
         // be refused for its checksum and its type would go untested.
         i[entry + conUdfTagChecksum] = (char)udf_tag_sum(reinterpret_cast<const uint8_t*>(i.data()) + entry);
       }, 1},
  };
  for (const damage& c : cases) {
    std::string img = image_;
    c.apply(img);
    insert(img);
    // Set after insert(), which starts a new reader and would drop an earlier setting.
    tc_dvdfs_udf_cachelevel(&reader_, c.cache);
    uint32_t r[2];
    EXPECT_EQ(stat_file(conVob, r), -1) << c.what;
  }
  // The undamaged image must work again, which shows that the refusals came from the damage and
  // not from the repeated disc changes.
  insert(image_);
  uint32_t r[2];
  EXPECT_EQ(stat_file(conVob, r), 0);
}

TEST_F(DvdfsTest, ShortReadsErrorsAndAPartialLastBlock) {
  uint32_t r[2];
  // With at most 700 bytes per read, a 2048-byte block takes at least three (700 + 700 + 648), so
  // the reader has to keep going after a short count.
  ASSERT_EQ(board_knob_set("sr0", "read_max", "700"), 0);
  ASSERT_EQ(stat_file(conVob, r), 0);
  std::string got(11 * conDvdBlock, '\0');
  ASSERT_EQ(tc_dvdfs_eccblock_read(&reader_, r[0], 11, reinterpret_cast<uint8_t*>(got.data())), 11 * conDvdBlock);
  EXPECT_EQ(got.substr(0, vob().size()), vob());

  ASSERT_EQ(board_knob_set("sr0", "error_block", std::to_string(r[0] + 2).c_str()), 0);
  testing::internal::CaptureStdout();
  // The bad block is the third of the four. The result is 0 and not the two blocks before it,
  // unlike a read that meets the end of the disc.
  EXPECT_EQ(tc_dvdfs_eccblock_read(&reader_, r[0], 4, reinterpret_cast<uint8_t*>(got.data())), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("File Read Error!"), std::string::npos);
  board_knob_clear("sr0", "error_block");
  board_knob_clear("sr0", "read_max");

  // 10.5 blocks: a read of 11 gives the 10 whole ones, and the next read starts at the half.
  insert(pattern(10 * conDvdBlock + conDvdBlock / 2, 4));
  ASSERT_EQ(tc_dvdfs_eccblock_read(&reader_, 0, 11, reinterpret_cast<uint8_t*>(got.data())), 10 * conDvdBlock);
  EXPECT_EQ(tc_dvdfs_eccblock_read(&reader_, 10, 1, reinterpret_cast<uint8_t*>(got.data())), 0);
  EXPECT_EQ(stat_file(conVob, r), -1);  // no file system

  // The drive is read-only and empty without a disc.
  EXPECT_LT(open("/dev/sr0", O_RDWR), 0);
  EXPECT_EQ(errno, EROFS);
  // Closed before the disc is taken out; fd_ is then -1, so TearDown has nothing left to close.
  close_reader();
  ASSERT_TRUE(board_sr0_insert(nullptr));
  EXPECT_EQ(tc_dvdfs_open_dev(), -1);
}

TEST_F(DvdfsTest, MountGoesThroughTheDeviceShell) {
  EXPECT_EQ(tc_dvdfs_mount(), 0);
  EXPECT_EQ(tc_dvdfs_unmount(), 0);
  std::string log = test_shell_log();
  // The spaces are part of the expected command text. Naming the device keeps the umount line from
  // satisfying this search.
  EXPECT_NE(log.find("mount /dev/sr0  /mnt/cdrom"), std::string::npos) << log;
  EXPECT_NE(log.find("umount   /mnt/cdrom"), std::string::npos) << log;
  test_shell_fail("mount", true);
  EXPECT_NE(tc_dvdfs_mount(), 0);
}

}  // namespace
