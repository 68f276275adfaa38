// The reader program on a device root: the first page and its title, pages turned by keys,
// taps, drags and the timer, resume through reader.conf, the go-to-page, colour and bookmark
// dialogs, commands posted from another process, the volume bounds and read-aloud, checked in
// the drawn-text log, on the panel and in the test card's recording.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_knob.h"
#include "ebook_save.h"
#include "ebook_window.h"
#include "sound_fixture.h"
#include "test_input.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* conBook = "D:\\ebook\\a.txt";
constexpr const char* conTextLog = "/board/zarnof.text.log";
constexpr int conPages = 10;  // 150 lines of 15 per page in font 104 with fixed metrics

// 150 short lines, two of them with CP936 characters ("中文").
std::string book() {
  std::string s;
  for (int i = 1; i <= 150; ++i) s += "Line " + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) +
                                      (i % 15 == 2 ? " \xD6\xD0\xCE\xC4" : "") + "\r\n";
  return s;
}

std::u16string wide(const char* s) { return std::u16string(s, s + strlen(s)); }

class ReaderProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(READER_RES, "/nand1/programs/reader.res"));
    ASSERT_TRUE(test_install(IVTTS_RESOURCE, "/nand1/Resource.irf"));
    ASSERT_TRUE(test_write_file("/nand2/ebook/a.txt", book()));
    ASSERT_EQ(mkdir(test_root_path("/nand1/settings").c_str(), 0755), 0);
    board_knob_set("zarnof", "fixed_metrics", "1");
    board_knob_set("zarnof", "text_log", "1");
    board_knob_set("zarnof", "msgbox_answer", "1");
    board_knob_set("tts", "backend", "tone");
  }
  void TearDown() override {
    if (HasFailure()) {
      std::string log = test_read_file(conTextLog);
      fprintf(stderr, "drawn text, last lines:\n%s\n", log.c_str());
    }
    if (pid_ > 0) test_wait(pid_, 0);
  }
  void start(const char* path = conBook) {
    ASSERT_TRUE(test_write_file(conTextLog, ""));
    pid_ = path ? test_start_program("reader", {path}) : test_start_program("reader");
    ASSERT_GT(pid_, 0);
    if (path) {
      ASSERT_TRUE(until([] { return main_window() != 0; }));
    }
  }
  int wait_exit(int ms = 10000) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
  static HWND main_window() { return FindWindowW(u"Ebook_Main", u"Ebook"); }
  static void key(UINT vk) { test_press(vk); }
  static void tap(int x, int y) { test_tap(x, y); }
  static void drag(int x, int y0, int y1, int steps) {
    zar_input_touch(ZAR_TOUCH_DOWN, x, y0);
    for (int i = 1; i <= steps; ++i) {
      std::this_thread::sleep_for(20ms);
      zar_input_touch(ZAR_TOUCH_MOVE, x, y0 + (y1 - y0) * i / steps);
    }
    zar_input_touch(ZAR_TOUCH_UP, x, y1);
  }
  // A colour bar's thumb (at 0) dragged along the bar at y to x.
  static void drag_bar(int y, int x) {
    zar_input_touch(ZAR_TOUCH_DOWN, 228, y);
    for (int i = 1; i <= 8; ++i) {
      std::this_thread::sleep_for(20ms);  // the press is taken (and the capture set) first
      zar_input_touch(ZAR_TOUCH_MOVE, 228 + (x - 228) * i / 8, y);
    }
    zar_input_touch(ZAR_TOUCH_UP, x, y);
  }
  static bool starts(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }
  // The last text drawn at y with x in [x0, x1], with its colour ("RRGGBB text", the COLORREF
  // in hex); "" for none.
  static std::string drawn_at(int x0, int y, int x1 = -1) {
    if (x1 < 0) x1 = x0;
    std::string log = test_read_file(conTextLog), found;
    for (size_t p = 0; p < log.size();) {
      size_t end = log.find('\n', p);
      if (end == std::string::npos) break;
      int x = 0, ty = 0, used = 0;
      if (sscanf(log.c_str() + p, "%d %d %n", &x, &ty, &used) == 2 && ty == y && x >= x0 && x <= x1)
        found = log.substr(p + used, end - p - used);
      p = end + 1;
    }
    return found;
  }
  static std::string title() {
    std::string t = drawn_at(660, 13);
    return t.size() > 7 ? t.substr(7) : "";
  }
  static std::string pages(int page) {
    char text[32];
    snprintf(text, sizeof text, "%05d / %05d", page, conPages);
    return text;
  }
  static bool shows(int page) { return title() == pages(page); }
  // The page's first line as drawn (without its colour).
  static std::string first_line() {
    std::string t = drawn_at(15, 48);
    return t.size() > 7 ? t.substr(7) : "";
  }
  static void post(UINT command, LPARAM lParam = 0) { PostMessageW(main_window(), WM_COMMAND, command, lParam); }
  // The settings menu, then its row (0-based) by the keys.
  static void menu_row(int row) {
    tap(560, 450);
    ASSERT_TRUE(until([] { return IsWindowVisible(FindWindowW(u"Umenu", nullptr)) != 0; }));
    for (int i = 0; i <= row; ++i) key(40);
    key(18);
  }
  static Ebook_SaveFile saved() {
    Ebook_SaveFile rec{};
    std::string bytes = test_read_file("/nand1/settings/reader.conf");
    if (bytes.size() == sizeof rec) memcpy(&rec, bytes.data(), sizeof rec);
    return rec;
  }
  static void write_settings(const Ebook_SaveFile& rec) {
    ASSERT_TRUE(test_write_file("/nand1/settings/reader.conf",
                                std::string(reinterpret_cast<const char*>(&rec), sizeof rec)));
  }
  static Ebook_SaveFile defaults() {
    Ebook_SaveFile rec{};
    rec.font = 104;
    rec.speed = rec.pitch = 5;
    rec.style = 1;
    rec.backcolor = 0xFFFFFF;
    return rec;
  }
  // In the file dialog: waits for its first row to read name, then taps it.
  static void choose_first_row(const char* name) {
    ASSERT_TRUE(until([&] { return drawn_at(56, 20) == std::string("FFFFFF ") + name; })) << name;
    ASSERT_TRUE(test_write_file(conTextLog, ""));
    tap(400, 86);
  }
  static bool dialog_shown(const char16_t* cls) { return IsWindowVisible(FindWindowW(cls, nullptr)) != 0; }

  pid_t pid_ = -1;
};

TEST_F(ReaderProgram, FirstPageAndPagesTurnedByKeysTapsAndDrags) {
  // Another program holds the idle tasks off (music playing): opening a book leaves them so.
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  EXPECT_EQ(drawn_at(95, 13), "000000 a.txt");
  EXPECT_EQ(first_line(), "Line 001");  // CR and LF trimmed
  EXPECT_EQ(drawn_at(15, 48 + 24).substr(7), "Line 002 \u4E2D\u6587");
  EXPECT_EQ(drawn_at(15, 48 + 14 * 24).substr(7), "Line 015");
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_SUSPEND);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_SUSPEND);
  // The page on the panel: dark text on the light background.
  Panel p = panel();
  int dark = 0;
  for (int x = 15; x < 120; ++x)
    for (int y = 48; y < 68; ++y) dark += p.dark(x, y);
  EXPECT_GT(dark, 40);

  struct Step {
    std::function<void()> act;
    int page;
    const char* line;
  };
  const Step steps[] = {
      {[] { key(34); }, 2, "Line 016"},
      {[] { key(37); }, 1, "Line 001"},
      {[] { drag(400, 150, 400, 40); }, 2, "Line 016"},  // 250 pixels down: one page
      {[] { drag(400, 300, 279, 3); }, 1, "Line 001"},   // 21 pixels up: one page back
      {[] { tap(400, 230); tap(400, 300); }, 2, "Line 016"},  // the middle band does nothing
      {[] { tap(400, 100); }, 1, "Line 001"},
      {[] { key(37); key(34); key(34); key(34); }, 4, "Line 046"},  // page up on the first: nothing
  };
  for (const Step& s : steps) {
    s.act();
    ASSERT_TRUE(until([&] { return shows(s.page) && first_line() == s.line; })) << s.page << " " << title();
  }
  post(EBOOK_CMD_SEEK, 999999);
  ASSERT_TRUE(until([] { return shows(conPages); }));
  key(34);  // on the last page: nothing
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(shows(conPages));
  key(27);
  EXPECT_EQ(wait_exit(), 0);
}

// UTF-16 books in both orders: the same pages and lines as the 8-bit book.
TEST_F(ReaderProgram, Utf16BooksInBothOrders) {
  for (bool big : {false, true}) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (int i = 1; i <= 150; ++i) {
      char line[32];
      snprintf(line, sizeof line, "Line %03d", i);
      std::u16string units = wide(line);
      if (i % 15 == 2) units += u" \u4E2D\u6587";
      units += u"\r\n";
      for (char16_t u : units) {
        char lo = (char)(u & 0xFF), hi = (char)(u >> 8);
        bytes += big ? std::string{hi, lo} : std::string{lo, hi};
      }
    }
    ASSERT_TRUE(test_write_file(big ? "/nand2/ebook/be.txt" : "/nand2/ebook/le.txt", bytes));
    start(big ? "D:\\ebook\\be.txt" : "D:\\ebook\\le.txt");
    ASSERT_TRUE(until([] { return shows(1); })) << big;
    EXPECT_EQ(drawn_at(15, 48 + 24).substr(7), "Line 002 \u4E2D\u6587") << big;
    key(34);
    ASSERT_TRUE(until([] { return shows(2) && first_line() == "Line 016"; })) << big;
    key(27);
    ASSERT_EQ(wait_exit(), 0);
  }
}

TEST_F(ReaderProgram, ResumesWhereItEndedAndAPageBeyondTheEndShowsTheLast) {
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  key(34);
  key(34);
  ASSERT_TRUE(until([] { return shows(3); }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);
  Ebook_SaveFile rec = saved();
  EXPECT_EQ(std::u16string(rec.resumepath), wide(conBook));
  EXPECT_EQ(rec.resumepage, 2);

  start();
  ASSERT_TRUE(until([] { return shows(3); }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);

  rec.resumepage = 50;
  write_settings(rec);
  start();
  ASSERT_TRUE(until([] { return shows(conPages); }));
  key(27);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(ReaderProgram, WithoutABookTheDialogChoosesBackReturnsToItAndLeavingItEnds) {
  start(nullptr);
  auto dialog = [] { return dialog_shown(u"GetFileName"); };
  ASSERT_TRUE(until(dialog));
  choose_first_row("ebook");  // the only folder of D:
  choose_first_row("a.txt");
  ASSERT_TRUE(until([] { return shows(1); }));
  EXPECT_FALSE(dialog());
  key(34);
  ASSERT_TRUE(until([] { return shows(2); }));
  ASSERT_TRUE(test_write_file(conTextLog, ""));
  key(27);  // back to the dialog in the book's folder: its first row is the book again
  ASSERT_TRUE(until(dialog));
  choose_first_row("a.txt");
  ASSERT_TRUE(until([] { return shows(2); }));  // the resume point of the book
  ASSERT_TRUE(test_write_file(conTextLog, ""));
  key(27);
  ASSERT_TRUE(until([&] { return dialog() && drawn_at(56, 20) == "FFFFFF a.txt"; }));
  tap(70, 400);  // leaving the dialog ends the program
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_EQ(saved().resumepage, 1);
}

TEST_F(ReaderProgram, ABookPathTooLongForTheReaderIsRefusedWhole) {
  std::string dir = "/nand2/ebook/" + std::string(100, 'd') + "/" + std::string(100, 'e');
  std::string name = std::string(60, 'n') + ".txt";
  ASSERT_TRUE(test_write_file((dir + "/" + name).c_str(), book()));
  std::string device = "D:\\ebook\\" + std::string(100, 'd') + "\\" + std::string(100, 'e') + "\\" + name;
  ASSERT_GE(device.size(), 260u);
  start(device.c_str());
  ASSERT_TRUE(until([] { return dialog_shown(u"GetFileName"); }));
  EXPECT_EQ(title(), "");  // no book was opened under a cut path
  tap(70, 400);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(ReaderProgram, AutomaticTimerTurnsPagesRestartsAfterCommandsAndHoldsTheIdleTasks) {
  Ebook_SaveFile rec = defaults();
  rec.autotime = 10;
  write_settings(rec);
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_SUSPEND);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_SUSPEND);
  zar_clock_advance(10100);
  ASSERT_TRUE(until([] { return shows(2); }));
  // A command 6 s into the period starts it again: 6 s later nothing has turned yet.
  zar_clock_advance(6000);
  tap(245, 450);  // the page-up button: back to 1
  ASSERT_TRUE(until([] { return shows(1); }));
  zar_clock_advance(6000);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(shows(1));
  zar_clock_advance(4200);
  ASSERT_TRUE(until([] { return shows(2); }));
  key(27);
  EXPECT_EQ(wait_exit(), 0);
}

// Go to page: the keys typed, the entry shown and the page shown after go.
TEST_F(ReaderProgram, GoToPageDialog) {
  struct Row {
    const char* keys;  // digits, 'd' delete
    const char* entry;
    int page;
  };
  const Row rows[] = {
      {"12dd5", "5", 5},
      {"1234567", "123456", conPages},
      {"999999", "999999", conPages},
      {"0", "0", 0},  // go with 0 does nothing
  };
  auto key_at = [](char c) -> POINT {
    if (c == 'd') return {596, 372};
    int d = c - '0';
    if (d == 0) return {385, 372};
    return {176 + ((d - 1) % 4) * 140 + 69, (d - 1) / 4 == 0 ? 267 : (d - 1) / 4 == 1 ? 320 : 372};
  };
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  for (const Row& r : rows) {
    menu_row(4);
    ASSERT_TRUE(until([] { return dialog_shown(u"SeekPage") && drawn_at(370, 136, 585) == "000000 0"; })) << r.keys;
    std::this_thread::sleep_for(300ms);  // the menu's list has settled under it
    for (const char* k = r.keys; *k; ++k) {
      POINT at = key_at(*k);
      tap(at.x, at.y);
      std::this_thread::sleep_for(60ms);  // a key is let go before the next is pressed
    }
    // Right-aligned in the entry's box, font 107 centred at y 136.
    ASSERT_TRUE(until([&] { return drawn_at(370, 136, 585) == std::string("000000 ") + r.entry; })) << r.keys;
    tap(658, 155);
    if (r.page == 0) {
      std::this_thread::sleep_for(200ms);
      EXPECT_TRUE(dialog_shown(u"SeekPage"));
      PostMessageW(FindWindowW(u"SeekPage", nullptr), WM_CLOSE, 0, 0);
      PostMessageW(FindWindowW(u"Umenu", nullptr), WM_CLOSE, 0, 0);
      ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Umenu", nullptr)); }));
      continue;
    }
    ASSERT_TRUE(until([&] { return shows(r.page) && !IsWindow(FindWindowW(u"Umenu", nullptr)); })) << r.keys;
    EXPECT_FALSE(IsWindow(FindWindowW(u"SeekPage", nullptr)));
  }
  key(27);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(ReaderProgram, ColourDialogAppliesKeepsAndResets) {
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  auto colour = [] {
    menu_row(8);
    ASSERT_TRUE(until([] { return dialog_shown(u"Setcolor") && drawn_at(190, 80) != ""; }));
    std::this_thread::sleep_for(300ms);  // the menu's list has settled under it
  };
  // Apply without moving a bar: black stays.
  colour();
  tap(660, 335);
  ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Setcolor", nullptr)) && !IsWindow(FindWindowW(u"Umenu", nullptr)); }));
  InvalidateRect(main_window(), nullptr, FALSE);
  ASSERT_TRUE(until([] { return drawn_at(15, 48) == "000000 Line 001"; }));

  // Red to 255: the preview and then the page in the platform's red (byte 0).
  colour();
  drag_bar(160, 545);
  ASSERT_TRUE(until([] { return drawn_at(549, 141).substr(7) == "255"; }));
  EXPECT_TRUE(starts(drawn_at(600, 90), "0000FF Test text"));
  tap(660, 335);
  ASSERT_TRUE(until([] { return drawn_at(15, 48) == "0000FF Line 001"; }));
  Panel p = panel();
  int red = 0;
  for (int x = 15; x < 120; ++x)
    for (int y = 48; y < 68; ++y) {
      uint32_t c = p.at(x, y);
      red += (c >> 16) > 150 && ((c >> 8) & 255) < 100 && (c & 255) < 100;
    }
  EXPECT_GT(red, 20);

  // Green moved, then reset: the stored red comes back and stays applied.
  colour();
  drag_bar(260, 545);
  ASSERT_TRUE(until([] { return drawn_at(549, 241).substr(7) == "255"; }));
  tap(660, 395);
  ASSERT_TRUE(until([] { return drawn_at(549, 241).substr(7) == "0" && starts(drawn_at(600, 90), "0000FF Test text"); }));
  tap(660, 335);
  ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Setcolor", nullptr)); }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);
  EXPECT_EQ(saved().textcolor, 0xFF0000u);  // the settings keep red in byte 2
}

TEST_F(ReaderProgram, BookmarksAddListOpenAndDelete) {
  board_knob_set("zarnof", "msgbox_answer", "6");
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  key(34);
  key(34);
  ASSERT_TRUE(until([] { return shows(3); }));
  menu_row(1);  // add bookmark
  ASSERT_TRUE(until([] { return test_read_file("/board/zarnof.msgbox.log").find("The bookmark was added.") != std::string::npos; }));
  key(27);  // leave the menu
  ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Umenu", nullptr)); }));
  post(EBOOK_CMD_SEEK, 7);
  ASSERT_TRUE(until([] { return shows(8); }));

  // The list's rows as drawn: the first row's label, "" when no row was drawn since the log
  // was cleared.
  auto first_row = [] { return drawn_at(56, 20); };
  ASSERT_TRUE(test_write_file(conTextLog, ""));
  menu_row(3);  // the list: one row, its label
  ASSERT_TRUE(until([&] { return dialog_shown(u"BookMark") && first_row() == "FFFFFF a.txt_003"; }));
  tap(400, 76);
  ASSERT_TRUE(until([] { return dialog_shown(u"BookMarkSet"); }));
  EXPECT_FALSE(IsWindow(FindWindowW(u"BookMark", nullptr)));
  tap(400, 76);  // open
  ASSERT_TRUE(until([] { return shows(3) && !IsWindow(FindWindowW(u"Umenu", nullptr)); }));

  ASSERT_TRUE(test_write_file(conTextLog, ""));
  menu_row(3);
  ASSERT_TRUE(until([&] { return first_row() == "FFFFFF a.txt_003"; }));
  tap(400, 76);
  ASSERT_TRUE(until([] { return dialog_shown(u"BookMarkSet"); }));
  ASSERT_TRUE(test_write_file(conTextLog, ""));
  tap(400, 136);  // delete, yes: the list again, empty
  ASSERT_TRUE(until([&] { return !IsWindow(FindWindowW(u"BookMarkSet", nullptr)) && dialog_shown(u"BookMark"); }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(first_row(), "");
  PostMessageW(FindWindowW(u"BookMark", nullptr), WM_CLOSE, 0, 0);
  PostMessageW(FindWindowW(u"Umenu", nullptr), WM_CLOSE, 0, 0);
  ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Umenu", nullptr)); }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);
  EXPECT_EQ(saved().marks[0].namelen, 0);
}

TEST_F(ReaderProgram, CommandsFromAnotherProcessAreCheckedBeforeTheyAct) {
  Ebook_SaveFile rec = defaults();
  rec.marks[0] = {5, 1, 3, 0, {}};
  std::u16string path = wide(conBook);
  memcpy(rec.marks[0].path, path.c_str(), (path.size() + 1) * 2);
  write_settings(rec);
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  post(EBOOK_CMD_DELMARK, 30);
  post(EBOOK_CMD_DELMARK, -1);
  post(EBOOK_CMD_OPENMARK, 1);  // an empty slot
  post(EBOOK_CMD_OPENMARK, 30);
  post(EBOOK_CMD_TTSSET, 2000);
  post(EBOOK_CMD_SEEK, -5);
  post(conEbookCmdTtsDown);  // not speaking: nothing
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(shows(1));
  post(EBOOK_CMD_OPENMARK, 0);  // the bookmark itself opens
  ASSERT_TRUE(until([] { return shows(4); }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);
  Ebook_SaveFile after = saved();
  EXPECT_EQ(after.marks[0].namelen, 5);
  EXPECT_EQ(after.marks[0].page, 3);
  EXPECT_EQ(after.speed, 5u);
}

// Volume keys: the start value, the key, the value after it; a change reaches the mixer.
TEST_F(ReaderProgram, VolumeKeysStayWithinTheRange) {
  struct Row {
    int start;
    UINT key;
    int after;
  };
  const Row rows[] = {{100, 38, 100}, {0, 40, 0}, {50, 38, 51}, {50, 180, 49}};
  for (const Row& r : rows) {
    SetSystemMetrics(SM_ZAR_VOLUME, r.start);
    long mixer = sound_mixer_value(1, 0);
    start();
    ASSERT_TRUE(until([] { return shows(1); }));
    zar_input_key(r.key, TRUE);
    zar_input_key(r.key, FALSE);
    if (r.after != r.start) {
      ASSERT_TRUE(until([&] { return GetSystemMetrics(SM_ZAR_VOLUME) == r.after; })) << r.start;
      EXPECT_TRUE(until([] { return sound_mixer_value(1, 0) == GetSystemMetrics(SM_ZAR_HWVOLUME); })) << r.start;
    } else {
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(GetSystemMetrics(SM_ZAR_VOLUME), r.start);
      EXPECT_EQ(sound_mixer_value(1, 0), mixer);
    }
    key(27);
    ASSERT_EQ(wait_exit(), 0);
  }
}

TEST_F(ReaderProgram, FontChangeWhileSpeakingRepaginatesAndSpeaksOn) {
  std::string rec = sound_record_begin();
  start();
  ASSERT_TRUE(until([] { return shows(1); }));
  key(34);
  ASSERT_TRUE(until([] { return shows(2); }));
  key(250);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_SUSPEND; }));
  // Font size, its last row: font 108, 36 pixels, 9 lines a page.
  menu_row(6);
  for (int i = 0; i < 7; ++i) key(40);
  key(18);
  std::this_thread::sleep_for(300ms);
  PostMessageW(FindWindowW(u"Umenu", nullptr), WM_CLOSE, 0, 0);
  ASSERT_TRUE(until([] { return !IsWindow(FindWindowW(u"Umenu", nullptr)); }));
  ASSERT_TRUE(until([] { return title() == "00002 / 00017" && first_line() == "Line 010"; })) << title();
  // Speaking again from the page's start: the codec is held and the sound goes on.
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_SUSPEND);
  auto played = [&] {
    size_t n = 0;
    for (const sound_segment& s : sound_record_read(rec)) n += s.data.size();
    return n;
  };
  size_t now = played();
  EXPECT_TRUE(until([&] { return played() > now + 16000; }));
  key(27);
  ASSERT_EQ(wait_exit(), 0);
  EXPECT_EQ(saved().font, 108u);
}

TEST_F(ReaderProgram, ReadAloudSpeaksPausesAndBackWhileSpeakingIsSafe) {
  std::string rec = sound_record_begin();
  start(nullptr);
  ASSERT_TRUE(until([] { return dialog_shown(u"GetFileName"); }));
  choose_first_row("ebook");
  choose_first_row("a.txt");
  ASSERT_TRUE(until([] { return shows(1); }));
  key(250);
  auto played = [&] {
    size_t n = 0;
    for (const sound_segment& s : sound_record_read(rec)) n += s.data.size();
    return n;
  };
  ASSERT_TRUE(until([&] { return played() > 16000; }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_SUSPEND);
  key(250);  // pause: the idle tasks run again
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_RESTART; }));
  key(250);  // continue
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_SUSPEND; }));
  // Back while speaking closes the book: speech stops, the codec is given back, and a late
  // "page spoken" finds nothing to act on.
  key(27);
  ASSERT_TRUE(until([] { return dialog_shown(u"GetFileName"); }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_RESTART);
  size_t stopped = played();
  post(conEbookCmdTtsDown);
  InvalidateRect(main_window(), nullptr, FALSE);
  std::this_thread::sleep_for(500ms);
  EXPECT_LT(played(), stopped + 16000 * 4);  // at most what was queued
  tap(70, 400);
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
