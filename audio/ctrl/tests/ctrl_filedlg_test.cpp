// The file browser on a device root: driven by injected touches and keys while its modal loop
// (or the program's, for the hooked dialog) runs; checked on the panel and in the result record.
#include "ctrl_filedlg.h"

#include <fcntl.h>
#include <unistd.h>

#include "ctrl_test_fixture.h"

namespace {

void touch_file(const char* path) {
  int fd = open(path, O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The result list: the paths up to the empty string.
std::vector<std::string> paths(const WCHAR* buf) {
  std::vector<std::string> v;
  for (const WCHAR* p = buf; *p; p += std::char_traits<char16_t>::length(p) + 1) v.push_back(narrow(p));
  return v;
}

HWND dialog() { return FindWindowW(u"GetFileName", nullptr); }
HWND dialog_list() { return GetDlgItem(dialog(), 1); }

std::vector<std::string> rows() { return ctrl_list_rows(dialog_list()); }


int row_of_in(const std::vector<std::string>& v, const std::string& name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == name) return (int)i;
  ADD_FAILURE() << "no row " << name;
  return 0;
}

int row_of(const std::string& name) { return row_of_in(rows(), name); }

// The list starts at (180,56) with rows of 60.
int row_y(int row) { return 56 + 60 * row + 30; }
void tap_row(const std::string& name) { tap(400, row_y(row_of(name))); }
void tap_back() { tap(80, 80); }
void tap_close() { tap(70, 400); }

// The folder's files as the file system lists them: the order the dialog must keep.
std::vector<std::string> listed(const char* folder, const char* ext) {
  std::vector<std::string> v;
  WIN32_FIND_DATAW fd;
  std::u16string pattern = std::u16string(folder, folder + strlen(folder)) + u"*.*";
  HANDLE f = FindFirstFileW(pattern.c_str(), &fd);
  do {
    std::string n = narrow(fd.cFileName);
    if (n[0] != '.' && n.size() > strlen(ext) && n.compare(n.size() - strlen(ext), std::string::npos, ext) == 0)
      v.push_back(n);
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  return v;
}

class FileDlg : public CtrlScreen {
 protected:
  void SetUp() override {
    CtrlScreen::SetUp();
    mkdir("/nand2/m", 0755);
    mkdir("/nand2/m/sub", 0755);
    mkdir("/nand2/m/.secret", 0755);
    for (const char* f : {"/nand2/m/e.mp3", "/nand2/m/b.mp3", "/nand2/m/d.mp3", "/nand2/m/a.mp3",
                          "/nand2/m/c.mp3", "/nand2/m/.hidden.mp3", "/nand2/m/notes.txt", "/nand2/m/sub/x.mp3"})
      touch_file(f);
    mkdir("/mnt/SD/music", 0755);
    touch_file("/mnt/SD/music/s.mp3");
    files_ = listed("D:\\m\\", ".mp3");
    ASSERT_EQ(files_.size(), 5u);
    buf_.assign(4096, u'x');
    ofn_ = OPENFILENAMEW{};
    ofn_.lStructSize = 76;
    ofn_.lpstrFilter = u"*.mp3";
    ofn_.lpstrFile = buf_.data();
    ofn_.nMaxFile = 4096;
  }
  std::vector<std::string> files_;
  std::u16string buf_;
  OPENFILENAMEW ofn_;
};

TEST_F(FileDlg, SisterFilesFromTheChosenOneRoundTheFolder) {
  ofn_.Flags = OFN_ALLOWMULTISELECT;
  std::vector<std::string> shown;
  Panel p;
  script({[] { tap_row("m"); },
          [&] {
            shown = rows();
            p = panel();
            tap_row(files_[2]);
          }});
  EXPECT_EQ(GetOpenFileNameW(&ofn_), 1);  // starts in "D:\"
  EXPECT_FALSE(IsWindow(dialog()));
  // Folders and matching files in the file system's order; hidden, dot and filtered names never.
  std::vector<std::string> want;
  for (const auto& n : listed("D:\\m\\", "")) {
    if (n[0] == '.' || n == "notes.txt") continue;
    want.push_back(n);
  }
  EXPECT_EQ(shown, want);
  EXPECT_EQ(p.at(200, row_y(row_of_in(shown, "sub"))), q(0xFFC000));       // folder icon
  EXPECT_EQ(p.at(200, row_y(row_of_in(shown, files_[0]))), q(0x0000FF));  // music icon
  EXPECT_EQ(p.at(90, 30), q(0x00C000));                                     // back button
  EXPECT_EQ(p.at(160, 20), q(0xFF00FF));                                    // background
  std::vector<std::string> got = paths(buf_.data());
  std::vector<std::string> order;
  for (int k : {2, 3, 4, 0, 1}) order.push_back("D:\\m\\" + files_[k]);
  EXPECT_EQ(got, order);
}

// Ways out and single results: each case runs the dialog to its end.
TEST_F(FileDlg, SingleFileAndWaysOut) {
  struct Case {
    const char16_t* initial;
    DWORD flags, size;
    std::vector<std::function<void()>> steps;
    int result;
    std::string first;  // the buffer's first path; "x" when untouched
  };
  std::string chosen = "d:\\m\\" + files_[1];
  std::vector<Case> cases = {
      {u"d:\\m", 0, 4096, {[&] { tap_row(files_[1]); }}, 1, chosen},
      {u"d:\\m\\", 0, 9, {[&] { tap_row(files_[1]); }}, 0, "x"},  // does not fit: untouched
      {u"d:\\m\\", OFN_ALLOWMULTISELECT, 10, {[&] { tap_row(files_[1]); }}, 0, "x"},
      {nullptr, 0, 4096, {[] { key(27); }}, 0, "x"},                 // back at "D:\"
      {u"d:\\", 0, 4096, {[] { key(178); }}, 0, "x"},                // a lower-case root
      {u"d:\\m\\sub", 0, 4096, {tap_back, tap_back, [] { tap_row("m"); }, [] { tap_row("sub"); },
                                [] { tap_row("x.mp3"); }}, 1, "d:\\m\\sub\\x.mp3"},
      {u"d:\\m", 0, 4096, {tap_close}, 0, "x"},
      {u"E:\\", 0, 4096, {[] { tap_row("music"); }, [] { tap_row("s.mp3"); }}, 1, "E:\\music\\s.mp3"},  // the SD card
      {u"c:", 0, 4096, {[] { key(27); }}, 0, "x"},  // a root without its backslash
      {u"d:\\none", 0, 4096, {tap_back}, 1, "x"},  // unreadable: empty list, back goes up
  };
  cases.back().steps.push_back([&] { tap_row("m"); });
  cases.back().steps.push_back([&] { tap_row(files_[0]); });
  cases.back().first = "d:\\m\\" + files_[0];
  for (size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    buf_.assign(4096, u'x');
    buf_[4095] = 0;
    ofn_.lpstrInitialDir = c.initial;
    ofn_.Flags = c.flags;
    ofn_.nMaxFile = c.size;
    script(c.steps);
    EXPECT_EQ(GetOpenFileNameW(&ofn_), c.result) << "case " << i;
    std::string first = narrow(std::u16string(buf_.c_str()));
    EXPECT_EQ(first.substr(0, c.first == "x" ? 1 : std::string::npos), c.first) << "case " << i;
    EXPECT_FALSE(IsWindow(dialog())) << "case " << i;
  }
}

// Names from a removable disk can be long: a folder that would pass 780 units is not entered.
TEST_F(FileDlg, OverlongFolderIsNotEntered) {
  std::string deep = "/nand2";
  std::u16string virt = u"D:";
  for (int i = 0; i < 3; ++i) {
    std::string name(200, (char)('a' + i));
    deep += "/" + name;
    virt += u"\\" + std::u16string(name.begin(), name.end());
    mkdir(deep.c_str(), 0755);
  }
  std::string far(200, 'z');
  mkdir((deep + "/" + far).c_str(), 0755);
  touch_file((deep + "/" + far.substr(0, 10) + ".mp3").c_str());
  ofn_.lpstrInitialDir = virt.c_str();
  std::vector<std::string> before, after;
  script({[&] {
            before = rows();
            tap_row(far);
          },
          [&] {
            after = rows();
            tap_row(far.substr(0, 10) + ".mp3");
          }});
  EXPECT_EQ(GetOpenFileNameW(&ofn_), 1);
  EXPECT_EQ(before, after);
  EXPECT_EQ(narrow(buf_.c_str()).size(), virt.size() + 1 + 14);
}

std::vector<UINT> g_hook;
HWND g_hookDialog;
UINT_PTR hook(HWND dialog, UINT msg) {
  g_hook.push_back(msg);
  g_hookDialog = dialog;
  return 0;
}

// With a hook the dialog stays open: the program's loop runs it, choices reach the hook, leaving
// ends the loop.
TEST_F(FileDlg, HookedDialogReportsChoicesAndEndsTheLoop) {
  g_hook.clear();
  ofn_.lStructSize = 80;
  ofn_.Flags = 0x3000220;
  ofn_.lpfnHook = hook;
  ofn_.lpstrInitialDir = u"D:\\m";
  ofn_.nFileIndex = 7;
  ASSERT_EQ(GetOpenFileNameW(&ofn_), 1);
  EXPECT_EQ(g_hook, std::vector<UINT>{WM_INITDIALOG});
  EXPECT_EQ(g_hookDialog, dialog());
  pump();
  tap_row(files_[4]);
  pump();
  EXPECT_EQ(g_hook, (std::vector<UINT>{WM_INITDIALOG, WM_OFNFILESCHOSEN}));
  EXPECT_EQ(ofn_.nFileIndex, 0);
  std::vector<std::string> order;
  for (int k : {4, 0, 1, 2, 3}) order.push_back("D:\\m\\" + files_[k]);
  EXPECT_EQ(paths(buf_.data()), order);
  EXPECT_TRUE(IsWindow(dialog()));

  std::u16string name(files_[3].begin(), files_[3].end());
  SetGetFileNameDlgCurrentFileName(g_hookDialog, name.c_str());
  EXPECT_EQ(SendMessageW(dialog_list(), LVM_GETHOTITEM, 0, 0), row_of(files_[3]));
  SetGetFileNameDlgCurrentFileName(dialog_list(), name.c_str());  // not a dialog: ignored

  tap_close();
  MSG m;
  int got = -1;
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  got = (int)m.wParam;
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(IsWindow(g_hookDialog));
}

// A command line naming a file gives what a choice of it would; anything else gives 0.
TEST_F(FileDlg, FileNamedOnTheCommandLine) {
  std::string third = files_[2];
  std::u16string v = u"D:\\m\\" + std::u16string(third.begin(), third.end());
  std::u16string a = u"/nand2/m/" + std::u16string(third.begin(), third.end());
  struct Case {
    std::u16string line;
    DWORD flags, size;
    BOOL result;
    std::vector<std::string> list;
  } cases[] = {
      {v, OFN_ALLOWMULTISELECT, 0, TRUE, {}},
      {a, 0, 0, TRUE, {"/nand2/m/" + third}},
      {u" " + a + u" ", 0, 260, TRUE, {"/nand2/m/" + third}},
      {a, 0, 10, FALSE, {}},
      {u"D:\\m\\missing.mp3", 0, 0, FALSE, {}},
      {u"D:\\m\\sub", OFN_ALLOWMULTISELECT, 0, FALSE, {}},
      {u"", 0, 0, FALSE, {}},
  };
  for (int k : {2, 3, 4, 0, 1}) cases[0].list.push_back("D:\\m\\" + files_[k]);
  for (const Case& c : cases) {
    buf_.assign(4096, 0);
    ofn_.Flags = c.flags;
    ofn_.nFileIndex = 9;
    EXPECT_EQ(GetOpenFileNameByFilePath(c.line.c_str(), &ofn_, c.size), c.result) << narrow(c.line);
    EXPECT_EQ(paths(buf_.data()), c.list) << narrow(c.line);
    EXPECT_EQ(ofn_.nFileIndex, c.result ? 0 : 9);
  }
}

}  // namespace
