// The file layer on a device root: wide virtual paths, the three origins, refusals and the
// platform's failure knobs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "board/board_knob.h"
#include "consel_file.h"
#include "consel_test_util.h"
#include "test_support.h"

namespace {

TEST(ConselFile, CreateWriteSeekReadByVirtualPath) {
  HANDLE h = consel_fopen(u"d:\\Music\\notes.bin", CONSEL_FILE_READ | CONSEL_FILE_WRITE, CONSEL_CREATE_NEW);
  // Creating a file does not create its folder; writing the keep file next brings the folder into
  // being.
  EXPECT_EQ(h, 0u);  // the folder does not exist yet
  ASSERT_TRUE(test_write_file("/nand2/Music/keep", ""));
  h = consel_fopen(u"d:\\Music\\notes.bin", CONSEL_FILE_READ | CONSEL_FILE_WRITE, CONSEL_CREATE_NEW);
  ASSERT_NE(h, 0u);
  // The result counts bytes, 5 x 2 = 10, not blocks as fwrite would.
  std::string out = consel_printed([&] { EXPECT_EQ(consel_fwrite("0123456789", 5, 2, h), 10); });
  // The write prints its handle in hex, the two size arguments, the success flag and the bytes
  // written, so the expected text is built from the handle at run time.
  EXPECT_EQ(out, "file handle=" + [&] {
    char b[16];
    snprintf(b, sizeof b, "%x", h);
    return std::string(b);
  }() + ",size=5,block=2,rlt=1,rd=10\n");
  // Origins: 0 current, 1 end, 2 beginning.
  EXPECT_EQ(consel_fseek(h, 0, CONSEL_SEEK_END), 10);
  EXPECT_EQ(consel_ftell(h), 10);
  EXPECT_EQ(consel_fseek(h, 3, CONSEL_SEEK_SET), 3);
  EXPECT_EQ(consel_fseek(h, 2, CONSEL_SEEK_CUR), 5);
  // Counted back from the end: 10 - 4 = 6, which leaves "6789" for the read below.
  EXPECT_EQ(consel_fseek(h, -4, CONSEL_SEEK_END), 6);
  EXPECT_EQ(consel_fseek(h, 1, 3), 0);  // another origin does nothing
  EXPECT_EQ(consel_ftell(h), 6);
  char buf[8] = {};
  // Eight bytes are asked for and four remain, so a short read at the end gives its count. The
  // zeroed buffer terminates the text.
  EXPECT_EQ(consel_fread(buf, 1, 8, h), 4);
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(consel_fread(buf, 1, 8, h), 0);
  consel_fclose(h);
  EXPECT_EQ(test_read_file("/nand2/Music/notes.bin"), "0123456789");
}

TEST(ConselFile, DispositionsAndBadPaths) {
  ASSERT_TRUE(test_write_file("/nand1/settings/a.conf", "old text"));
  constexpr const char* a = "/nand1/settings/a.conf";
  constexpr const char* b = "/nand1/settings/b.conf";
  struct Case {
    const char16_t* path;
    int access, disposition;
    bool opens;
    const char* file;   // checked afterwards
    const char* after;  // its content then (null: absent)
  };
  // The cases run in order on the same two files: b.conf stays absent until the create-always case
  // makes it, and the final case empties a.conf. A new case has to fit the state left by those
  // before it.
  const Case cases[] = {
      {u"c:\\settings\\a.conf", 1, CONSEL_CREATE_NEW, false, a, "old text"},
      {u"c:\\settings\\a.conf", 1, CONSEL_OPEN_EXISTING, true, a, "old text"},
      {u"C:\\settings\\a.conf", 3, CONSEL_OPEN_ALWAYS, true, a, "old text"},
      {u"c:\\settings\\b.conf", 1, CONSEL_OPEN_EXISTING, false, b, nullptr},
      {u"c:\\settings\\b.conf", 2, CONSEL_TRUNCATE_EXISTING, false, b, nullptr},
      {u"c:\\settings\\b.conf", 2, CONSEL_CREATE_ALWAYS, true, b, ""},
      {u"c:\\settings\\a.conf", 1, 5, false, a, "old text"},  // no such disposition
      {u"x:\\settings\\a.conf", 1, CONSEL_OPEN_EXISTING, false, a, "old text"},
      {u"c:\\..\\..\\etc\\passwd", 1, CONSEL_OPEN_EXISTING, false, a, "old text"},
      {u"", 1, CONSEL_OPEN_EXISTING, false, a, "old text"},
      {nullptr, 1, CONSEL_OPEN_EXISTING, false, a, "old text"},
      {u"c:\\settings\\a.conf", 2, CONSEL_TRUNCATE_EXISTING, true, a, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    HANDLE h = consel_fopen(c.path, c.access, c.disposition);
    EXPECT_EQ(h != 0, c.opens) << "case " << i;
    // Reached with handle 0 too, whenever the open was refused.
    consel_fclose(h);
    // Checked apart from the content, so that an absent file is told from an empty one.
    bool exists = access(test_root_path(c.file).c_str(), F_OK) == 0;
    EXPECT_EQ(exists, c.after != nullptr) << "case " << i;
    if (c.after) {
      EXPECT_EQ(test_read_file(c.file), c.after) << "case " << i;
    }
    ++i;
  }
  EXPECT_EQ(consel_fread(nullptr, 1, 1, 0), 0);
  EXPECT_EQ(consel_fwrite("x", 1, 1, 0), 0);
}

TEST(ConselFile, FailingAndShortWritesGiveZero) {
  ASSERT_TRUE(test_write_file("/nand2/keep", ""));
  // Writing fails once 6 bytes are through: the first 4 pass, and the second write gets 2 more
  // before it fails.
  ASSERT_EQ(board_knob_set("zarnof", "write_fail_after", "6"), 0);
  HANDLE h = consel_fopen(u"d:\\db.bin", CONSEL_FILE_WRITE, CONSEL_CREATE_ALWAYS);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(consel_fwrite("abcd", 1, 4, h), 4);
  // The result is 0 although 2 bytes were written; the printed rd=2 is what shows the partial
  // write.
  std::string out = consel_printed([&] { EXPECT_EQ(consel_fwrite("efgh", 1, 4, h), 0); });
  EXPECT_NE(out.find(",size=1,block=4,rlt=0,rd=2\n"), std::string::npos) << out;
  consel_fclose(h);
  // The two bytes of the failed write remain in the file, as nothing is rolled back.
  EXPECT_EQ(test_read_file("/nand2/db.bin"), "abcdef");
  // A medium that reports the short count as success still gives 0.
  board_knob_clear("zarnof", "write_fail_after");
  // Now 3 of the 4 bytes are written and the platform reports success, rlt=1. The result is still
  // 0, so it depends on the full count and not on the flag alone.
  ASSERT_EQ(board_knob_set("zarnof", "write_short_after", "3"), 0);
  h = consel_fopen(u"d:\\db.bin", CONSEL_FILE_WRITE, CONSEL_CREATE_ALWAYS);
  out = consel_printed([&] { EXPECT_EQ(consel_fwrite("abcd", 2, 2, h), 0); });
  EXPECT_NE(out.find(",size=2,block=2,rlt=1,rd=3\n"), std::string::npos) << out;
  consel_fclose(h);
  // A short read hands what it got.
  board_knob_clear("zarnof", "write_short_after");
  ASSERT_EQ(board_knob_set("zarnof", "read_short_after", "5"), 0);
  h = consel_fopen(u"d:\\db.bin", CONSEL_FILE_READ, CONSEL_OPEN_EXISTING);
  // Ten bytes are there, so the stop after 4 + 1 = 5 comes from the knob and not from the end of
  // the file.
  ASSERT_TRUE(test_write_file("/nand2/db.bin", "0123456789"));
  char buf[16] = {};
  EXPECT_EQ(consel_fread(buf, 1, 4, h), 4);
  EXPECT_EQ(consel_fread(buf, 1, 4, h), 1);
  EXPECT_EQ(consel_fread(buf, 1, 4, h), 0);
  consel_fclose(h);
}

}  // namespace
