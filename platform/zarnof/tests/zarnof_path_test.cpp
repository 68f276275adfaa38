// Virtual paths, files, folder listing, name specs and text helpers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zarnof/zarnof.h"

namespace {

// Compares path translation, name matching, folder listing, file access and text helpers with
// expected results, many of them held in tables of cases. The path tests pin down how drive
// letters map to device folders. The file tests depend on that mapping: the listing test makes its
// files under /nand2 and then reads them through drive D. Output goes to buffers of the caller, so
// the checks also cover what a buffer holds after a failure.
TEST(Paths, VirtualToActual) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"c:\\settings\\audio.conf", "/nand1/settings/audio.conf"},
      {"C:\\programs\\install.exe", "/nand1/programs/install.exe"},
      {"d:\\MEDIA.BIN", "/nand2/MEDIA.BIN"},
      {"D:\\", "/nand2/"},
      {"e:\\a\\b", "/mnt/SD/a/b"},
      {"F:\\x", "/mnt/OTG/x"},
      {"d:\\a\\..\\b\\.\\c", "/nand2/b/c"},
      {"/nand1/programs/moviesrv", "/nand1/programs/moviesrv"},
      {"d:\\..\\nand1\\x", nullptr},  // leaves its drive
      {"/nand2/../etc/passwd", nullptr},
      {"g:\\x", nullptr},
      {"/etc/passwd", nullptr},
      {"relative\\x", nullptr},
  };
  for (auto& c : cases) {
    // Starts with junk so that a refused path is seen to clear the buffer, not just to return
    // FALSE.
    char out[780] = "junk";
    BOOL ok = PathVirtualToActualA(c.in, out, sizeof out);
    EXPECT_EQ(ok, c.out ? TRUE : FALSE) << c.in;
    EXPECT_STREQ(out, c.out ? c.out : "") << c.in;
  }
  char wide_out[64];
  // The character U+4E2D becomes the three UTF-8 bytes E4 B8 AD.
  EXPECT_TRUE(PathVirtualToActual2(u"D:\\\u4E2D.mp3", wide_out, sizeof wide_out));
  EXPECT_STREQ(wide_out, "/nand2/\xE4\xB8\xAD.mp3");
}

TEST(Paths, ResultThatDoesNotFitFailsWholly) {
  const char* in = "d:\\music\\song.mp3";  // "/nand2/music/song.mp3" is 21 characters
  char out[22];
  // 21 characters and the terminator need exactly 22 bytes, so 22 is the smallest size that works
  // and 21 must fail.
  EXPECT_TRUE(PathVirtualToActualA(in, out, 22));
  EXPECT_FALSE(PathVirtualToActualA(in, out, 21));
  EXPECT_STREQ(out, "");  // never a cut path
  char v[32];
  EXPECT_TRUE(PathActualToVirtualA("/nand2/music/song.mp3", v, sizeof v));
  EXPECT_STREQ(v, "D:\\music\\song.mp3");
  EXPECT_FALSE(PathActualToVirtualA("/home/x", v, sizeof v));
}

TEST(Paths, MatchSpec) {
  // A spec is a list split at semicolons and compared without case. Spaces after a semicolon are
  // dropped unless PMSF_DONT_STRIP_SPACES is given; then " *.txt" asks for a name with a leading
  // space and a.txt fails. The spec *.* also matches a name without a dot.
  struct Case {
    const char16_t* name;
    const char16_t* spec;
    DWORD flags;
    long want;
  } cases[] = {
      {u"Song.MP3", u"*.mp3", 0, S_OK},
      {u"a.txt", u"*.mp3;*.txt", 0, S_OK},  // a list with flag 0 too
      {u"a.txt", u"*.mp3; *.txt", PMSF_MULTIPLE, S_OK},
      {u"a.txt", u"*.mp3; *.txt", PMSF_DONT_STRIP_SPACES, S_FALSE},
      {u"noext", u"*.*", 0, S_OK},
      {u"abc", u"a?c", 0, S_OK},
      {u"abd", u"a?c", 0, S_FALSE},
      {u"movie.srt.bak", u"*.srt", 0, S_FALSE},
      {u"", u"*", 0, S_OK},
  };
  for (auto& c : cases)
    EXPECT_EQ(PathMatchSpecExW(c.name, c.spec, c.flags), c.want)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  EXPECT_EQ(PathFindFileNameW(u"d:\\a\\b.txt"), std::u16string_view(u"b.txt"));
  EXPECT_STREQ(PathFindFileNameA("/nand2/a/b.txt"), "b.txt");
}

// Must return void, because ASSERT_NE leaves the function with a bare return. A failed open
// therefore ends put, but the calling test goes on.
void put(const char* path, const char* text) {
  FILE* f = fopen(path, "w");
  ASSERT_NE(f, nullptr) << path;
  fputs(text, f);
  fclose(f);
}

TEST(Files, ListingKeepsTheFolderOrderAndMarksHiddenNames) {
  mkdir("/nand2/list", 0755);
  mkdir("/nand2/list/sub", 0755);
  put("/nand2/list/b.mp3", "12345");
  put("/nand2/list/a.txt", "x");
  put("/nand2/list/.hidden", "");
  // The expected order is whatever readdir gives, with "." and ".." included, so the listing may
  // neither sort nor drop entries.
  std::vector<std::string> want;
  DIR* d = opendir("/nand2/list");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) want.push_back(e->d_name);
  closedir(d);

  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(u"D:\\list\\*.*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::string> got;
  // FindFirstFileW has already filled fd with the first entry, so the body runs before
  // FindNextFileW is asked for another.
  do {
    // Narrows each UTF-16 unit to one char, which holds only while the names here are ASCII.
    std::string name(fd.cFileName, fd.cFileName + lstrlenW(fd.cFileName));
    got.push_back(name);
    bool folder = name == "." || name == ".." || name == "sub";
    EXPECT_EQ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, folder) << name;
    EXPECT_EQ((fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0, name == ".hidden") << name;
    if (name == "b.mp3") {
      EXPECT_EQ(fd.nFileSizeLow, 5u);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_EQ(got, want);

  h = FindFirstFileW(u"d:\\list\\*.MP3", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string_view(fd.cFileName), u"b.mp3");
  // b.mp3 is the only match, found although the spec is in capitals, so the search ends here.
  EXPECT_FALSE(FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_EQ(FindFirstFileW(u"d:\\none\\*.*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(PathFileExistsW(u"D:\\list\\a.txt"));
  EXPECT_FALSE(PathFileExistsW(u"D:\\list\\z.txt"));
}

TEST(Files, CreateReadWriteSeek) {
  HANDLE h = CreateFileW(u"d:\\f.bin", GENERIC_READ | GENERIC_WRITE, 3, nullptr, CREATE_NEW, 128, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Five back from the end of 11 bytes is 6, where "world" starts.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  // Asks for 16 bytes with 5 left: a read that meets the end succeeds with the smaller count. The
  // zeroed buf supplies the terminator for the string check.
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  // A move of 0 from the current place reports the position, here 6 + 5 = 11.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));  // closed
  // CREATE_NEW refuses a file that exists, and f.bin is still there from above.
  EXPECT_EQ(CreateFileW(u"d:\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(u"d:\\none.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileW(u"D:\\f.bin"));
  EXPECT_FALSE(PathFileExistsW(u"d:\\f.bin"));
}

TEST(Text, NumbersAndCompares) {
  WCHAR w[16];
  struct Num {
    int v, radix;
    const char16_t* text;
  } nums[] = {{0, 10, u"0"}, {-45, 10, u"-45"}, {255, 16, u"ff"}, {2147483647, 10, u"2147483647"}};
  for (auto& c : nums) EXPECT_EQ(std::u16string_view(litot(c.v, w, c.radix)), c.text);
  // Leading spaces are skipped and reading stops at the first character that is no digit. Text
  // without digits gives 0, which the caller can't tell from a real zero.
  EXPECT_EQ(lttoi(u"  42\r\n"), 42);
  EXPECT_EQ(lttoi(u"-7x"), -7);
  EXPECT_EQ(lttoi(u"x"), 0);
  // 3725 seconds are 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(std::u16string_view(litotime(3725, w)), u"01:02:05");
  EXPECT_EQ(std::u16string_view(litotime(59, w)), u"00:00:59");
  EXPECT_EQ(lstrcmpiW(u"Notifybar", u"NOTIFYBAR"), 0);
  // Only the first 4 characters count, so the x after the backslash is left out.
  EXPECT_EQ(lstrcmpin(u"APP\\x", u"app\\", 4), 0);
}

}  // namespace
