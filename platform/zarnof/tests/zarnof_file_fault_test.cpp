// The failure knobs of the wide file functions, as tests and the test tool set them.
#include <gtest/gtest.h>

#include <string>

#include "board/board_knob.h"
#include "test_support.h"
#include "zarnof/zarnof.h"

namespace {

// Sets failure knobs, then checks what the wide file calls return while a knob is set and after it
// is cleared. The first test makes opening and listing fail by name; the second walks a table of
// byte limits with three transfers on one handle per row. A knob is set before the handle it
// should affect is opened. Output files are opened here with CREATE_ALWAYS, which empties an
// existing file, so each row writes from byte 0.
HANDLE open_write(LPCWSTR path) { return CreateFileW(path, GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 128, 0); }

TEST(FileFaults, CreateAndFindFailForTheirNames) {
  ASSERT_TRUE(test_write_file("/nand2/Music/a.mp3", "x"));
  // Names are separated by commas and compared with the whole last part of the path, ignoring case
  // and folder: MEDIA.BIN stops both d:\media.bin and /nand2/MEDIA.BIN, but not media.bin.new.
  ASSERT_EQ(board_knob_set("zarnof", "create_fail", "MEDIA.BIN,audio.conf"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "find_fail", "music"), 0);
  struct Case {
    LPCWSTR path;
    bool opens;
  };
  const Case cases[] = {
      {u"d:\\media.bin", false}, {u"/nand2/MEDIA.BIN", false}, {u"c:\\settings\\Audio.Conf", false},
      {u"d:\\media.bin.new", true}, {u"d:\\favo.bin", true},
  };
  // Makes sure the settings folder exists, so that the refusal of Audio.Conf can't come from a
  // missing folder.
  ASSERT_TRUE(test_write_file("/nand1/settings/keep", ""));
  for (const Case& c : cases) {
    HANDLE h = open_write(c.path);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << (char)c.path[3];
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  WIN32_FIND_DATAW fd;
  EXPECT_EQ(FindFirstFileW(u"D:\\Music\\*.*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileW(u"d:\\music\\", &fd), INVALID_HANDLE_VALUE);
  // Listing the drive root still works although it contains Music: the knob goes by the folder
  // being listed, not by its entries.
  HANDLE f = FindFirstFileW(u"D:\\*.*", &fd);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  FindClose(f);
  board_knob_clear("zarnof", "find_fail");
  f = FindFirstFileW(u"D:\\Music\\*.*", &fd);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  FindClose(f);
}

TEST(FileFaults, CountedFaultsPerHandleAndByFile) {
  // The limit counts bytes over the whole handle. With write_fail_after at 10, two transfers of 4
  // pass and the third moves the last 2 and returns FALSE. The short knobs cut at the limit too
  // but still return TRUE: 6 gives 4, 2, 0.
  struct Case {
    const char* knob;
    const char* value;
    DWORD size;  // of each of three transfers
    BOOL ok[3];
    DWORD done[3];
  };
  const Case cases[] = {
      {"write_fail_after", "10", 4, {TRUE, TRUE, FALSE}, {4, 4, 2}},
      {"write_fail_after", "0", 4, {FALSE, FALSE, FALSE}, {0, 0, 0}},
      {"write_short_after", "6", 4, {TRUE, TRUE, TRUE}, {4, 2, 0}},
      {"read_fail_after", "5", 4, {TRUE, FALSE, FALSE}, {4, 1, 0}},
      {"read_short_after", "9", 4, {TRUE, TRUE, TRUE}, {4, 4, 1}},
  };
  ASSERT_TRUE(test_write_file("/nand2/src.bin", std::string(64, 's')));
  char buf[16] = "0123456789abcde";
  for (const Case& c : cases) {
    ASSERT_EQ(board_knob_set("zarnof", c.knob, c.value), 0);
    bool reading = c.knob[0] == 'r';
    HANDLE h = reading ? CreateFileW(u"d:\\src.bin", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 128, 0)
                       : open_write(u"d:\\out.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    for (int i = 0; i < 3; ++i) {
      // 99 is a count no row expects, so a call that leaves n unset is noticed.
      DWORD n = 99;
      BOOL ok = reading ? ReadFile(h, buf, c.size, &n, nullptr) : WriteFile(h, buf, c.size, &n, nullptr);
      EXPECT_EQ(ok, c.ok[i]) << c.knob << "=" << c.value << " #" << i;
      EXPECT_EQ(n, c.done[i]) << c.knob << "=" << c.value << " #" << i;
    }
    // A handle opened before the knob was cleared keeps it; a new one is free of it.
    board_knob_clear("zarnof", c.knob);
    // The clean write goes to out2.bin, so that out.bin keeps what the limited handle wrote for
    // the check after the loop.
    HANDLE free_h = reading ? CreateFileW(u"d:\\src.bin", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 128, 0)
                            : open_write(u"d:\\out2.bin");
    DWORD n = 0;
    EXPECT_TRUE(reading ? ReadFile(free_h, buf, 12, &n, nullptr) : WriteFile(free_h, buf, 12, &n, nullptr));
    EXPECT_EQ(n, 12u);
    CloseHandle(free_h);
    CloseHandle(h);
  }
  // Each write sends buf from its start, hence 0123 and then 01. The write rows must stay ahead of
  // the read rows, which overwrite buf with 's' bytes.
  EXPECT_EQ(test_read_file("/nand2/out.bin"), "012301");  // the last write case: 6 of 12 bytes
  // fault_files limits the counted knobs to the files it names.
  ASSERT_EQ(board_knob_set("zarnof", "write_fail_after", "0"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "fault_files", "out.bin"), 0);
  HANDLE other = open_write(u"d:\\other.bin");
  // Opened in capitals to show that fault_files ignores case too.
  HANDLE named = open_write(u"d:\\OUT.BIN");
  DWORD n;
  EXPECT_TRUE(WriteFile(other, buf, 4, &n, nullptr));
  EXPECT_FALSE(WriteFile(named, buf, 4, &n, nullptr));
  CloseHandle(other);
  CloseHandle(named);
}

}  // namespace
