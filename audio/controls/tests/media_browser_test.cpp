// The media browser on a device root of generated tagged files: rescans, the library by kind,
// favourites, folders and drives, the results written, and the faults a rescan must survive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "board/board.h"
#include "board/board_knob.h"
#include "consel_favo.h"
#include "consel_tag_bytes.h"
#include "ctl_test_support.h"
#include "media_browser.h"
#include "msc_gui_state.h"

namespace {

// Runs the media browser's modal dialog over a small tree of generated files and checks the lists
// it shows, the paths it returns and the files it leaves. Steps are queued with script before
// OpenMedia is called; they run while the dialog is up, each from the screen the previous one
// left, and copy rows into locals that are compared after it returns. The idle wrapper holds a
// step back while the wait box is up, so steps read finished lists. Paths on D: are files under
// /nand2 on the device root.
constexpr const char16_t* conFilter = u"*.mp3;*.mp2;*.wav;*.ogg;*.wma;*.aac;*.ape;*.flac;*.ac3;*.bsac;*.cdda";

// The leading zero byte is the ID3v2 text encoding mark for single-byte Latin text.
std::string text_frame(const char* id, const std::string& text) { return id3_frame(id, std::string(1, 0) + text); }

void tagged(const std::string& path, const std::string& title, const std::string& artist, const std::string& album) {
  std::string tag = id3_v2(text_frame("TIT2", title) + text_frame("TPE1", artist) + text_frame("TALB", album));
  // The filler after the tag plays the audio part; 0x55 bytes contain no 0xFF, the byte that
  // starts an MPEG frame sync.
  write_file(path.c_str(), tag + std::string(512, '\x55'));
}

std::string read_all(const char* path) {
  std::string s;
  FILE* f = fopen(path, "rb");
  // A missing file reads as empty, so a test that compares two reads must also check that the
  // first one is not empty.
  if (!f) return s;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  fclose(f);
  return s;
}

HWND dialog() { return FindWindowW(u"OpenMedia", nullptr); }
HWND dlg_list() { return GetDlgItem(dialog(), 1); }
std::vector<std::string> rows() { return list_rows(dlg_list()); }

int row_of(const std::string& name) {
  std::vector<std::string> v = rows();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == name) return (int)i;
  // The failure is recorded but the script carries on with row 0, so later mismatches in the same
  // test may only follow from this one.
  ADD_FAILURE() << "no row " << name;
  return 0;
}

// A visible row is tapped; one below the list's bottom is made hot and chosen with key 18.
void choose_row(int row) {
  // Rows are 60 high from y 46, so row 5 is tapped at 46 + 300 + 30 = 376, while row 6 would start
  // at 406 and be tapped at 436. The sum holds only while the list is scrolled to its top.
  if (row < 6) {
    tap(400, 46 + 60 * row + 30);
    return;
  }
  SendMessageW(dlg_list(), LVM_SETHOTITEM, row, 0);
  key(18);
}
void choose(const std::string& name) { choose_row(row_of(name)); }
void tap_back() { tap(76, 80); }

// A step waits while a listing or rescan runs (the timer also ticks inside the wait loop).
std::function<void()> idle(std::function<void()> f) {
  // The step is captured by value because the queued function outlives this call. Locals that the
  // step itself captures by reference must live until OpenMedia returns.
  return [f] {
    if (IsWindow(FindWindowW(u"WAITbox", nullptr))) {
      // Takes back the script's advance, so the same step is tried again on the next tick instead
      // of being lost.
      --g_step;
      return;
    }
    f();
  };
}

std::vector<std::string> result_paths(const WCHAR* buf) {
  std::vector<std::string> v;
  // The names lie end to end, each with its own terminator, and an empty name ends the list; a
  // buffer that starts with a zero gives no paths.
  for (const WCHAR* p = buf; *p; p += std::char_traits<char16_t>::length(p) + 1) v.push_back(narrow(p));
  return v;
}

class MediaBrowser : public MusicScreen {
 protected:
  void SetUp() override {
    // The base SetUp comes first, since it prepares the device root on which the folders below are
    // made.
    MusicScreen::SetUp();
    mkdir("/nand2/music", 0755);
    mkdir("/nand2/music/sub", 0755);
    for (int i = 1; i <= 5; ++i)
      tagged("/nand2/music/t" + std::to_string(i) + ".mp3", "Song " + std::to_string(i), "Ann", "First");
    tagged("/nand2/music/u1.mp3", "Other", "Bob", "Second");
    write_file("/nand2/music/sub/s1.mp3", std::string(600, '\x55'));  // no tags: only under all tracks
    // Neither this file, whose extension is not in the filter, nor the dot file below may show up
    // in a list; the dot file carries Ann's tags, so it would make her group six instead of five.
    write_file("/nand2/music/notes.txt", "x");
    tagged("/nand2/music/.hidden.mp3", "Hidden", "Ann", "First");
    // Filled with x, not zeros, so the terminators that result_paths relies on have to be written
    // by the browser.
    buf_.assign(0xC3000, u'x');
    ofn_ = OPENFILENAMEW{};
    ofn_.lStructSize = 80;
    ofn_.lpstrFilter = conFilter;
    ofn_.lpstrFile = buf_.data();
    ofn_.nMaxFile = 0xC3000;
    ofn_.lpstrInitialDir = u"D:\\";
    ofn_.Flags = OFN_ALLOWMULTISELECT;
  }
  void TearDown() override {
    // Knobs outlast the dialog, so they are cleared here even when an assertion ends a test early;
    // a fault left set could reach the next test.
    for (const char* k : {"find_fail", "write_fail_after", "fault_files", "msgbox_answer"})
      board_knob_clear("zarnof", k);
    MusicScreen::TearDown();
  }
  // The player stopped: the root's rows are 1 to 7, shown from 0.
  static void rescan() { choose_row(6); }
  // The dialog's structure holds a pointer into this buffer, so it must not be resized after
  // SetUp.
  std::u16string buf_;
  OPENFILENAMEW ofn_;
};

// The steps choose by index into this order: 0 all music, 4 favourites, 5 folders, 6 the rescan.
// While a track plays, an extra first row moves each of them down by one.
const std::vector<std::string> conRoot = {"All Music", "Titles", "Artists", "Albums", "Favourites", "Folders",
                                          "Update Media Library"};

TEST_F(MediaBrowser, RescanThenBrowseByKindAndChooseInAGroup) {
  std::vector<std::string> root, all, titles, artists, albums, ann, ann_again, first_album;
  bool written = false;
  script({idle([&] {
            root = rows();
            rescan();
          }),
          idle([&] {
            // This step is held until the rescan's wait box has gone, so the library file is
            // looked for only after the scan has ended.
            written = access("/nand2/MEDIA.BIN", F_OK) == 0;
            choose_row(0);
          }),
          idle([&] {
            all = rows();
            tap_back();
          }),
          idle([] { choose_row(1); }),
          idle([&] {
            titles = rows();
            tap_back();
          }),
          idle([] { choose_row(3); }),
          idle([&] {
            albums = rows();
            choose("First");
          }),
          idle([&] {
            first_album = rows();
            // Leaving a group takes two backs: this one returns to the albums, the next step's to
            // the root.
            tap_back();
          }),
          idle([] { tap_back(); }),
          idle([] { choose_row(2); }),
          idle([&] {
            artists = rows();
            choose("Ann");
          }),
          idle([&] {
            ann = rows();
            tap_back();
          }),
          idle([&] {
            ann_again = rows();
            choose("Ann");
          }),
          idle([] { choose_row(2); })});
  EXPECT_EQ(OpenMedia(&ofn_), 1);
  EXPECT_FALSE(IsWindow(dialog()));
  EXPECT_EQ(root, conRoot);
  EXPECT_TRUE(written);
  // The order of all tracks is not fixed by the test, so a sorted copy is compared and the shown
  // order is left as it was.
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"s1.mp3", "t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3", "t5.mp3", "u1.mp3"}));
  std::sort(titles.begin(), titles.end());
  // The untagged s1.mp3 is among all tracks but has no title, so six titles stand against seven
  // tracks.
  EXPECT_EQ(titles, (std::vector<std::string>{"Other", "Song 1", "Song 2", "Song 3", "Song 4", "Song 5"}));
  EXPECT_EQ(artists, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(albums, (std::vector<std::string>{"First", "Second"}));
  // Fatal, because the code below indexes all five rows.
  ASSERT_EQ(ann.size(), 5u);
  EXPECT_EQ(first_album, ann);
  EXPECT_EQ(ann_again, artists);  // back returns the same list
  std::vector<std::string> want;
  // The result starts at the chosen row and wraps round the group: row 2 of five gives 2, 3, 4, 0,
  // 1.
  for (int k : {2, 3, 4, 0, 1}) want.push_back("D:\\music\\" + ann[(size_t)k]);
  EXPECT_EQ(result_paths(buf_.data()), want);
  EXPECT_EQ(g_MusicInfo.browse_mode, 1);
  EXPECT_EQ(g_MusicInfo.browse_kind, 2);
  // Zero matches Ann's row among the artists, not row 2 of the chosen track.
  EXPECT_EQ(g_MusicInfo.browse_index, 0);
}

// A folder the rescan cannot list is skipped; a library that cannot be written stays as it was,
// and the next rescan that can write finds what was added.
TEST_F(MediaBrowser, RescanSkipsUnlistableFoldersAndKeepsTheOldLibraryOnAFailedWrite) {
  mkdir("/nand2/bad", 0755);
  tagged("/nand2/bad/x.mp3", "Bad", "Ann", "First");
  // The fault is set before the first rescan, so x.mp3, although tagged like the others, must be
  // missing from every list.
  ASSERT_EQ(board_knob_set("zarnof", "find_fail", "bad"), 0);
  std::string first, after_fail;
  std::vector<std::string> all_first, all_after_fail, all_last;
  script({idle(rescan),
          idle([&] {
            first = read_all("/nand2/MEDIA.BIN");
            choose_row(0);
          }),
          idle([&] {
            all_first = rows();
            tagged("/nand2/music/new.mp3", "New", "Cid", "Third");
            // The fault is tied to the temporary name: a new library is written beside the old
            // one, so a failed write leaves MEDIA.BIN alone. The file new.mp3 is added first, so a
            // rescan that wrongly succeeded would show eight rows.
            board_knob_set("zarnof", "fault_files", "MEDIA.BIN.tmp");
            board_knob_set("zarnof", "write_fail_after", "0");
            tap_back();
          }),
          idle(rescan),
          idle([&] {
            after_fail = read_all("/nand2/MEDIA.BIN");
            choose_row(0);
          }),
          idle([&] {
            all_after_fail = rows();
            // Lifting the write failure alone is enough for the next rescan to succeed; the file
            // name knob stays set until TearDown.
            board_knob_clear("zarnof", "write_fail_after");
            tap_back();
          }),
          idle(rescan),
          idle([] { choose_row(0); }),
          idle([&] {
            all_last = rows();
            tap_back();
          }),
          idle(tap_back)});
  EXPECT_EQ(OpenMedia(&ofn_), -1);
  EXPECT_EQ(all_first.size(), 7u);  // D:\bad skipped, the rest found
  EXPECT_EQ(std::count(all_first.begin(), all_first.end(), "x.mp3"), 0);
  // Without this check, two missing library files would also compare equal below.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(after_fail, first);
  EXPECT_EQ(all_after_fail, all_first);
  EXPECT_EQ(access("/nand2/MEDIA.BIN.tmp", F_OK), -1);
  EXPECT_EQ(all_last.size(), 8u);
  EXPECT_EQ(std::count(all_last.begin(), all_last.end(), "new.mp3"), 1);
}

TEST_F(MediaBrowser, FoldersAboveFilesAndTheFolderResult) {
  std::vector<std::string> top, music;
  script({idle([] { choose_row(5); }),
          idle([&] {
            top = rows();
            choose("music");
          }),
          idle([&] {
            music = rows();
            choose("t3.mp3");
          })});
  EXPECT_EQ(OpenMedia(&ofn_), 1);
  // No SD card, no USB disk: straight into the initial folder.
  EXPECT_EQ(std::count(top.begin(), top.end(), "music"), 1);
  EXPECT_EQ(std::count(top.begin(), top.end(), "FLASH"), 0);
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(music[0], "sub");
  // Skips the one folder row, leaving the files in the order the dialog showed them.
  std::vector<std::string> files(music.begin() + 1, music.end());
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3", "t5.mp3", "u1.mp3"}));
  std::vector<std::string> got = result_paths(buf_.data());
  ASSERT_EQ(got.size(), 6u);
  // The place of t3.mp3 is looked up because the order of files is not assumed. In name order it
  // would be 2, and the result would run t3, t4, t5, u1, t1, t2.
  size_t at = (size_t)(std::find(files.begin(), files.end(), "t3.mp3") - files.begin());
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(got[k], "D:\\music\\" + files[(at + k) % 6]);
  EXPECT_EQ(g_MusicInfo.browse_mode, 3);
  EXPECT_EQ(narrow(g_MusicInfo.browse_path), "D:\\music\\");
}

TEST_F(MediaBrowser, DrivesWhenACardIsInAndThePlayingRoot) {
  mkdir("/mnt/SD/sd", 0755);
  tagged("/mnt/SD/sd/c.mp3", "Card", "Ann", "First");
  SetSystemMetrics(94, 1);
  // A state of 1 makes the root begin with the row for the current track, so the folders are at
  // row 6 here, not 5.
  g_cmd.state = 1;
  std::vector<std::string> root, drives, card;
  script({idle([&] {
            root = rows();
            choose_row(6);
          }),
          idle([&] {
            drives = rows();
            choose("TF-CARD");
          }),
          idle([&] {
            card = rows();
            // Back from the card leads to the drive list, and only the next back to the root.
            tap_back();
          }),
          idle([] { tap_back(); }),
          idle([] { choose_row(0); })});
  EXPECT_EQ(OpenMedia(&ofn_), 0);  // the track now playing
  std::vector<std::string> want = conRoot;
  want.insert(want.begin(), "Now Playing");
  EXPECT_EQ(root, want);
  EXPECT_EQ(drives, (std::vector<std::string>{"FLASH", "TF-CARD"}));
  EXPECT_EQ(card, (std::vector<std::string>{"sd"}));
  // The fixture's TearDown clears knobs only, so the card is taken out again here.
  SetSystemMetrics(94, 0);
}

NMITEMACTIVATE row_note(int code, int row) {
  NMITEMACTIVATE n{};
  // The list's window is looked up by this call, so a note can be built only while the dialog is
  // open.
  n.hdr = {dlg_list(), 1, (UINT)code};
  n.iItem = row;
  return n;
}

// Code -25 deletes only in the favourites; elsewhere it is refused with string 38.
TEST_F(MediaBrowser, DeleteGesturesActOnlyOnTheFavourites) {
  ConselFavo* f = consel_favo_open();
  consel_favo_play(f, u"D:\\FAVO.BIN");  // none yet: the name is kept
  consel_favo_addfile(f, u"D:\\music\\t1.mp3", 1);
  consel_favo_addfile(f, u"D:\\music\\t2.mp3", 1);
  // Written to disk before the dialog opens, because the browser has to find these two favourites
  // in the file.
  ASSERT_EQ(consel_favo_flush(f), 0);
  consel_favo_close(f);
  ASSERT_EQ(board_knob_set("zarnof", "msgbox_answer", "6"), 0);
  std::vector<std::string> fav_before, fav_after;
  int32_t answer[2] = {};
  LRESULT asked = 0;
  script({idle([] { choose_row(5); }),  // the folder list: not the favourites
          idle([] {
            NMITEMACTIVATE n = row_note(-25, 0);
            SendMessageW(dialog(), WM_NOTIFY, 1, (LPARAM)&n);
            // Makes row 0 hot first, so that the refusal of 0x233 cannot be put down to there
            // being no row to act on.
            SendMessageW(dlg_list(), LVM_SETHOTITEM, 0, 0);
            SendMessageW(dialog(), 0x233, 0, 0);
            tap_back();
          }),
          idle([] { choose_row(4); }),
          idle([&] {
            fav_before = rows();
            NMITEMACTIVATE n = row_note(-25, 0);
            SendMessageW(dialog(), WM_NOTIFY, 1, (LPARAM)&n);
          }),
          idle([&] {
            fav_after = rows();
            // One favourite is left at this point, so row 5 is past the end and the note must
            // delete nothing.
            NMITEMACTIVATE n = row_note(-25, 5);  // no such row
            SendMessageW(dialog(), WM_NOTIFY, 1, (LPARAM)&n);
            // With a pointer in lParam the message returns 1 and fills in two numbers; the
            // remaining favourite is not deleted.
            asked = SendMessageW(dialog(), 0x233, 0, (LPARAM)answer);
            zar_input_key(27, FALSE);  // a key-up without its key-down is not back
          }),
          idle([] { key(27); }),
          idle([] { EXPECT_TRUE(IsWindow(dialog())) << "root still shown"; key(27); })});
  EXPECT_EQ(OpenMedia(&ofn_), -1);
  EXPECT_EQ(fav_before, (std::vector<std::string>{"t1.mp3", "t2.mp3"}));
  EXPECT_EQ(fav_after, (std::vector<std::string>{"t2.mp3"}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(answer[0], 75);
  EXPECT_EQ(answer[1], 260);
  std::string log = read_all((std::string(board_root()) + "/board/zarnof.msgbox.log").c_str());
  EXPECT_NE(log.find("Only favourites can be deleted."), std::string::npos) << log;
  // Opens the file afresh, so the check covers what was saved and not just the rows on screen.
  ConselFavo* back = consel_favo_open();
  ASSERT_EQ(consel_favo_play(back, u"D:\\FAVO.BIN"), 0);
  char16_t path[256];
  EXPECT_GT(consel_favo_enumfile(back, 0, path), 0);
  EXPECT_EQ(narrow(path), "D:\\music\\t2.mp3");
  // Zero marks the end of the list, so t2.mp3 is the only entry left.
  EXPECT_EQ(consel_favo_enumfile(back, 1, path), 0);
  consel_favo_close(back);
}

// Names from removable media are not bounded: a folder whose path would pass 780 units is not
// entered, and the rescan skips it.
TEST_F(MediaBrowser, OverLongFolderIsNotEntered) {
  std::string dir = "/nand2";
  std::vector<std::string> names;
  // Nests four folders with names of 200 units. Three levels come to 3 + 3 x 201 = 606 units and
  // fit in 780, while the fourth brings the path to 807.
  for (char c : {'a', 'b', 'c', 'd'}) {
    names.push_back(std::string(200, c));
    dir += "/" + names.back();
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  tagged(dir + "/deep.mp3", "Deep", "Ann", "First");
  std::vector<std::string> third, still;
  script({idle([] { choose_row(5); }),
          idle([&] { choose(names[0]); }),
          idle([&] { choose(names[1]); }),
          idle([&] {
            third = rows();
            choose(names[2]);
          }),
          idle([&] {
            choose(names[3]);
          }),
          idle([&] {
            still = rows();
            tap_back();
          }),
          idle(tap_back), idle(tap_back), idle(tap_back), idle(tap_back),
          idle(rescan),
          idle(tap_back)});
  EXPECT_EQ(OpenMedia(&ofn_), -1);
  EXPECT_EQ(third, (std::vector<std::string>{names[2]}));
  // Had the fourth folder been entered, the list would show deep.mp3 instead of the folder's own
  // name.
  EXPECT_EQ(still, (std::vector<std::string>{names[3]}));  // 3 + 4 x 201 units would not fit
}

// Tag texts of any length fill at most 63 units and a terminator of each 128-byte field.
TEST(MediaID3load, TextsAreBoundedUtf16) {
  mkdir("/nand2/tags", 0755);
  const std::string long_title(120, 'T');
  tagged("/nand2/tags/long.mp3", long_title, "Ann", "");
  write_file("/nand2/tags/none.mp3", std::string(600, '\x55'));
  struct Case {
    const char16_t* path;
    int result;
    std::string title, artist;
  };
  const Case cases[] = {
      {u"D:\\tags\\long.mp3", 0, std::string(63, 'T'), "Ann"},
      {u"D:\\tags\\none.mp3", 0, "", ""},  // no tags: still a song
      {u"D:\\tags\\missing.mp3", 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    ConselId3Info info;
    // Fills the structure with a non-zero byte, so the zero lengths and terminators checked below
    // must have been written by the call.
    memset(&info, 0x7F, sizeof info);
    EXPECT_EQ(MediaID3load(c.path, &info, 7, -1), c.result);
    const auto* title = reinterpret_cast<const char16_t*>(info.text[CONSEL_ID3_TITLE]);
    const auto* artist = reinterpret_cast<const char16_t*>(info.text[CONSEL_ID3_ARTIST]);
    // For a file that is not there only the result is checked, as the texts may still hold the
    // filler and have no terminator.
    if (c.result != 0) continue;
    EXPECT_EQ(narrow(title), c.title);
    // Lengths count bytes, not units: 120 letters are cut to 63 units, which is 126 bytes, and the
    // terminator takes bytes 126 and 127.
    EXPECT_EQ(info.length[CONSEL_ID3_TITLE], (int)c.title.size() * 2);
    EXPECT_EQ(narrow(artist), c.artist);
    EXPECT_EQ(info.wide[CONSEL_ID3_TITLE], 1);
    EXPECT_EQ(info.length[CONSEL_ID3_ALBUM], 0);
    EXPECT_EQ(info.text[CONSEL_ID3_TITLE][126], 0);
    EXPECT_EQ(info.text[CONSEL_ID3_TITLE][127], 0);
  }
}

}  // namespace
