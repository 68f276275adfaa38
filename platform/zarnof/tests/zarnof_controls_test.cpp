// The tool bar, the list, the animation, the message and busy boxes, and what a window leaves
// behind when it goes: driven by injected touches and keys, checked on the panel and in what
// the owner receives.
#include <atomic>
#include <chrono>
#include <thread>

#include "board/board_knob.h"
#include "zarnof_screen_fixture.h"

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Taps (x, y) once a window of class cls is shown, from another thread (the caller is in a
// modal loop by then).
std::thread tap_when_shown(LPCWSTR cls, int x, int y) {
  return std::thread([cls, x, y] {
    for (int i = 0; i < 500 && !FindWindowW(cls, nullptr); ++i) sleep_ms(5);
    sleep_ms(20);
    zar_input_touch(ZAR_TOUCH_DOWN, x, y);
    zar_input_touch(ZAR_TOUCH_UP, x, y);
  });
}

std::string msgbox_log() {
  std::string path = std::string(board_root()) + "/board/zarnof.msgbox.log", text;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, f)) text += line;
    fclose(f);
  }
  return text;
}

TEST_F(Screen, ToolbarHitRectanglePostsItsCommand) {
  HWND main = make(0, 0, 800, 480);
  HWND tb = make(0, 0, 180, 480, main, 2, u"ToolbarWindow32");
  TBBUTTON b[2] = {};
  b[0].iBitmap = 12;
  b[0].idCommand = 32766;
  b[1].iBitmap = 10;
  b[1].idCommand = 32765;
  EXPECT_TRUE(SendMessageW(tb, TB_ADDBUTTONS, 2, (LPARAM)b));
  // The 18-word layout of two buttons.
  uint32_t rec[18] = {GetInstanceHandle(), 180, 109, 0, 0, 0, 0, 0, 0, 2, 40, 0, 113, 165, 0, 365, 175, 470};
  SendMessageW(tb, WM_SETCTRLIMAGES, 0, (LPARAM)rec);
  pump();
  Panel p = panel();
  EXPECT_EQ(p.at(50, 10), q(0x00C000));   // button 1's picture at its rectangle
  EXPECT_EQ(p.at(10, 380), q(0x3060C0));  // button 2's
  zar_input_touch(ZAR_TOUCH_DOWN, 20, 400);
  zar_input_touch(ZAR_TOUCH_UP, 20, 400);
  zar_input_touch(ZAR_TOUCH_DOWN, 20, 200);  // between the rectangles: nothing
  zar_input_touch(ZAR_TOUCH_UP, 20, 200);
  pump();
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].wParam, (WPARAM)32765);
}

TEST_F(Screen, ListRowsTapsKeysAndMarks) {
  HWND main = make(0, 0, 800, 480);
  HWND list = make(180, 56, 590, 372, main, 1, u"SysListView32");
  ZarListImages layout{GetInstanceHandle(), 590, 60, 56, 46, {0, 0}, {0, 0, 0, 0}, 0, 0};
  SendMessageW(list, WM_SETCTRLIMAGES, 0, (LPARAM)&layout);
  for (int i = 0; i < 8; ++i) {
    std::u16string t = u"row " + std::u16string(1, (char16_t)(u'0' + i));
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = i;
    it.pszText = t.data();
    it.iImage = 12;
    it.lParam = 100 + i;
    EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it), i);
  }
  EXPECT_EQ(ctrllv_InsertTextIDImage(list, 0, 1, 12), 0);  // string 1 "Hello" at the top
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 9);
  WCHAR text[780];
  LVITEMW get{};
  get.mask = LVIF_TEXT | LVIF_PARAM;
  get.iItem = 3;
  get.pszText = text;
  get.cchTextMax = 780;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&get));
  EXPECT_EQ(std::u16string(text), u"row 2");
  EXPECT_EQ(get.lParam, 102);
  get.iItem = 9;
  EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&get));

  LVITEMW mark{};
  mark.state = mark.stateMask = LVIS_MARKED;
  SendMessageW(list, LVM_SETITEMSTATE, 2, (LPARAM)&mark);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_MARKED), (LRESULT)LVIS_MARKED);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_MARKED), 0);

  // A tap on the third row shown (row 2): NM_CLICK with the row, and the row becomes hot.
  zar_input_touch(ZAR_TOUCH_DOWN, 300, 56 + 2 * 60 + 30);
  zar_input_touch(ZAR_TOUCH_UP, 300, 56 + 2 * 60 + 30);
  pump();
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].lParam, (LPARAM)(int)NM_CLICK);
  EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), 2);
  // Keys move the hot row (and scroll it into view); enter answers NM_RETURN.
  SetFocus(list);
  for (int i = 0; i < 10; ++i) zar_input_key(40, TRUE);
  zar_input_key(13, FALSE);
  pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), 8);
  EXPECT_EQ(g_got.back().lParam, (LPARAM)(int)NM_RETURN);
  // In mark mode a tap asks to delete the row instead.
  SendMessageW(list, LVM_SETMARKMODE, (WPARAM)-1, 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETMARKMODE, (WPARAM)-1, 0), 1);
  zar_input_touch(ZAR_TOUCH_DOWN, 300, 100);
  zar_input_touch(ZAR_TOUCH_UP, 300, 100);
  pump();
  EXPECT_EQ(g_got.back().lParam, (LPARAM)(int)NM_LIST_DELETE);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), -1);
}

TEST_F(Screen, MessageBoxAnswersAndLogsItsText) {
  struct Case {
    UINT type;
    int x, y, answer;
  };
  // The box is (200,140)-(600,340); OK at the middle, yes left and no right of it.
  const Case cases[] = {{0x200000, 400, 300, IDOK}, {36, 320, 300, IDYES}, {4, 480, 300, IDNO}};
  for (const Case& c : cases) {
    std::thread t = tap_when_shown(u"ZarMessageBox", c.x, c.y);
    EXPECT_EQ(MessageBoxW(0, u"Question", nullptr, c.type), c.answer) << c.type;
    t.join();
    EXPECT_FALSE(FindWindowW(u"ZarMessageBox", nullptr));
  }
  EXPECT_NE(msgbox_log().find("MessageBoxW Question"), std::string::npos);
  board_knob_set("zarnof", "msgbox_answer", "6");
  EXPECT_EQ(MessageBoxW(0, u"Auto", nullptr, 36), IDYES);
  EXPECT_EQ(MessageBoxW(0, u"Notice", nullptr, 0), IDOK);
}

TEST_F(Screen, BusyBoxTurnsUntilClosedFromAnotherThread) {
  HWND box = CreateBusyBox(0, u"Checking", nullptr, 0);
  ASSERT_NE(box, 0u);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    sleep_ms(300);
    done = true;
    PostMessageW(box, WM_CLOSE, 0, 0);
  });
  DoBusyBox(box);
  EXPECT_TRUE(done);
  worker.join();
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(Screen, AnimationStepsThroughItsPictures) {
  HWND main = make(0, 0, 800, 480);
  HWND anim = make(130, 195, 133, 17, main, 31, u"SysAnimate32");
  ZarAnimateImages img{GetInstanceHandle(), 20, {0, 0, 0, 0}};
  SendMessageW(anim, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
  SendMessageW(anim, ACM_PLAY, (WPARAM)-1, MAKELPARAM(10, 12));  // bitmap 10, PNG 11, PNG 12
  std::vector<uint32_t> seen;
  for (int i = 0; i < 40; ++i) {
    pump();
    uint32_t v = panel().at(140, 200);
    if (seen.empty() || seen.back() != v) seen.push_back(v);
    sleep_ms(10);
  }
  EXPECT_GE(seen.size(), 3u);
}

TEST_F(Screen, HiddenOrDestroyedWindowLeavesTransparencyAndRepaintsBelow) {
  video_pattern();
  static int s_paints;
  s_paints = 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return DefWindowProcW(h, m, wp, lp);
    ++s_paints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &ps.rcPaint, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  };
  wc.lpszClassName = u"Red";
  RegisterClassW(&wc);
  HWND below = CreateWindowExW(0, u"Red", u"", WS_VISIBLE, 0, 0, 400, 400, 0, 0, GetInstanceHandle(), nullptr);
  pump();
  HWND cover = make(100, 100, 100, 100);
  fill(cover, RGB(0, 0, 255));
  HWND side = make(500, 100, 100, 100);
  fill(side, RGB(0, 0, 255));
  EXPECT_EQ(panel().at(150, 150), 0x0000FFu);
  int before = s_paints;
  ShowWindow(cover, SW_HIDE);
  DestroyWindow(side);
  Panel p = panel();
  EXPECT_TRUE(is_video(p.at(150, 150)));  // transparent at once
  EXPECT_TRUE(is_video(p.at(550, 150)));
  pump();
  EXPECT_GT(s_paints, before);
  EXPECT_EQ(panel().at(150, 150), 0xFF0000u);  // and painted again by the window below
  // A window moved to the other layer leaves nothing on the old one.
  HWND bar = make(500, 300, 100, 50);
  SetWindowLayer(bar, 1);
  fill(bar, RGB(0, 0, 255));
  SetWindowLayer(bar, 0);
  EXPECT_EQ(zar_screen_layer(1)[320 * 800 + 550], 0);
  (void)below;
}

}  // namespace
