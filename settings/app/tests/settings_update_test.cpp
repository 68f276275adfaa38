// The software update over built packs: each refusal's notice with nothing changed, the
// confirmation text, the battery limit from a status bar, the digest check behind the busy
// box and the reboot into the updater.
#include "pack_build.h"
#include "settings_test_fixture.h"

namespace {

// Millivolts that bar_proc answers. It is a global because the window procedure gets nothing from
// the test, and a case can change it while the window stays open.
int g_mv = 0;

LRESULT bar_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETBATTERYVOLTAGE) return g_mv;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SettingsUpdate : public SettingsSession {
 protected:
  // A status bar answering mv; none with -1.
  static void bar(int mv) {
    // Stored before the window exists, so the first query already gets it. A negative value stops
    // here and leaves no window to be found.
    g_mv = mv;
    if (mv < 0) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = bar_proc;
    wc.hInstance = GetInstanceHandle();
    wc.lpszClassName = u"Notifybar";
    RegisterClassW(&wc);
    // The tests look the bar up by its title, so the third argument matters as much as the class
    // name. A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(CreateWindowExW(0, u"Notifybar", u"Notifybar", WS_POPUP, 0, 0, 92, 24, 0, 0, GetInstanceHandle(), nullptr));
  }
  static std::string power() { return test_read_file("board/zarnof.power"); }
};

// A pack with one small application file, so that only the version and the chosen fault differ
// between tests.
std::string pack(uint16_t major, uint16_t minor, const PackBuildFaults& faults = {}) {
  return pack_build({{u"app\\programs\\x", "new program", ""}}, major, minor, faults);
}

TEST_F(SettingsUpdate, RefusalsShowTheirNoticeAndChangeNothing) {
  PackBuildFaults bad_magic;
  bad_magic.magic = "PAKK";
  // The expected log is compared whole, so a missing, extra or reordered box fails the case. The
  // minor version is shown with at least two digits: 2.0 gives V2.00 and 1.123 gives V1.123. Both
  // cut packs are below the smallest size of 96 bytes, the second holding the 80-byte header and
  // 10 bytes more.
  struct Case {
    const char* what;
    std::string file;  // "" no file
    int mv;
    int answer;
    std::string shown;   // what the boxes logged, in order
  } cases[] = {
      {"no file", "", 4000, 6, "MessageBoxW " + text(306) + "\n"},
      {"bad magic", pack(2, 0, bad_magic), 4000, 6, "MessageBoxW " + text(307) + "\n"},
      {"50 bytes", pack(2, 0).substr(0, 50), 4000, 6, "MessageBoxW " + text(307) + "\n"},
      {"a header and no digest", pack(2, 0).substr(0, 90), 4000, 6, "MessageBoxW " + text(307) + "\n"},
      {"version 1.18", pack(1, 18), 4000, 6, "MessageBoxW " + text(305) + "\n"},
      {"version 0.99", pack(0, 99), 4000, 6, "MessageBoxW " + text(305) + "\n"},
      {"1.19 answered no", pack(1, 19), 4000, 7, "MessageBoxW " + text(304) + " V1.19\n" + text(233) + "\n"},
      {"2.0 answered no", pack(2, 0), 4000, 7, "MessageBoxW " + text(304) + " V2.00\n" + text(233) + "\n"},
      {"minor 123 in decimal", pack(1, 123), 4000, 7, "MessageBoxW " + text(304) + " V1.123\n" + text(233) + "\n"},
      {"battery 3529 mV", pack(2, 0), 3529, 6,
       "MessageBoxW " + text(304) + " V2.00\n" + text(233) + "\nMessageBoxW " + text(308) + "\n"},
      {"bar answering 0", pack(2, 0), 0, 6,
       "MessageBoxW " + text(304) + " V2.00\n" + text(233) + "\nMessageBoxW " + text(308) + "\n"},
  };
  for (const Case& c : cases) {
    // Boxes of the case before would otherwise be part of this one's comparison.
    unlink(test_root_path("board/zarnof.msgbox.log").c_str());
    unlink(test_root_path("/nand2/PV-K20.pak").c_str());
    if (!c.file.empty()) {
      ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", c.file));
    }
    answer(c.answer);
    g_mv = c.mv;
    // The first case creates the window, and it stays for the rest of the loop. Later cases change
    // only g_mv, so an answer of 0 is tested with a bar present.
    if (!FindWindowW(0, u"Notifybar")) {
      bar(c.mv);
    }
    // A known value to start from: these refusals come before the backlight is touched, so it must
    // still be 0 afterwards.
    SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, 0);
    Updater(GetInstanceHandle());
    EXPECT_EQ(boxes(), c.shown) << c.what;
    EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), 0) << c.what;
    EXPECT_EQ(power(), "") << c.what;
    // A missing file reads as an empty string, which is also what the case without a file holds.
    EXPECT_EQ(test_read_file("/nand2/PV-K20.pak"), c.file) << c.what;
  }
}

// No bar() call here, so there is no window to ask. The notice is the one a low battery gets, and
// no busy box means the refusal came before the digest check.
TEST_F(SettingsUpdate, WithoutAStatusBarTheUpdateIsRefused) {
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pack(2, 0)));
  answer(6);
  Updater(GetInstanceHandle());
  EXPECT_NE(boxes().find("MessageBoxW " + text(308) + "\n"), std::string::npos) << boxes();
  EXPECT_EQ(boxes().find("CreateBusyBox"), std::string::npos);
  EXPECT_EQ(power(), "");
}

// 3530 mV is one above the 3529 refused earlier, so the two tests fix the limit from both sides.
// The fault is in the digest alone, which lets the pack pass the version question and the battery
// and fail only behind the busy box.
TEST_F(SettingsUpdate, ABadDigestIsRefusedAfterTheBusyBoxAndTheBacklightRunsAgain) {
  PackBuildFaults bad;
  bad.bad_digest = true;
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pack(1, 19, bad)));
  answer(6);
  bar(3530);
  Updater(GetInstanceHandle());
  std::string log = boxes();
  size_t busy = log.find("CreateBusyBox " + text(309) + "\n"), refused = log.find("MessageBoxW " + text(307) + "\n");
  ASSERT_NE(busy, std::string::npos) << log;
  ASSERT_NE(refused, std::string::npos) << log;
  EXPECT_LT(busy, refused);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_RESTART);
  EXPECT_EQ(power(), "");
}

// The counterpart of the bad digest: notice 307 must be absent, the reboot is requested, and the
// backlight task stays suspended instead of being restarted.
TEST_F(SettingsUpdate, AGoodPackRebootsIntoTheUpdateWithTheBacklightSuspended) {
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pack(1, 19)));
  answer(6);
  bar(3530);
  Updater(GetInstanceHandle());
  EXPECT_NE(boxes().find("CreateBusyBox " + text(309) + "\n"), std::string::npos) << boxes();
  EXPECT_EQ(boxes().find(text(307)), std::string::npos) << boxes();
  EXPECT_EQ(power(), "reboot update\n");
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_SUSPEND);
}

}  // namespace
