// The control layer's registration, notifications and string helpers.
#include "ctrl_framework.h"
#include "ctrl_menu.h"

#include "ctrl_test_fixture.h"

namespace {

std::string narrow(const WCHAR* s) { return std::string(s, s + lstrlenW(s)); }

TEST(CtrlShare, ChangeFileExt) {
  struct {
    const char16_t* path;
    size_t size;
    const char* want;
  } cases[] = {
      {u"D:\\a.b\\song.mp3", 780, "D:\\a.b\\song.lrc"},  // only the name's own dot
      {u"D:\\a.b\\song", 780, "D:\\a.b\\song.lrc"},      // no dot: one is added
      {u"D:\\music\\x.flac", 780, "D:\\music\\x.lrc"},
      {u"D:\\a\\song", 14, "D:\\a\\song.lrc"},           // just fits
      {u"D:\\a\\song", 13, "D:\\a\\song"},               // would not fit: unchanged
  };
  for (const auto& c : cases) {
    WCHAR buf[780];
    lstrcpyW(buf, c.path);
    share_ChangeFileExt(u"lrc", buf, c.size);
    EXPECT_EQ(narrow(buf), c.want) << c.want;
  }
}

TEST(CtrlShare, NumbersCutsAndNames) {
  WCHAR buf[64];
  // 1005 and 70 show that zeros inside and at the end of a number survive the reversal of the
  // digits.
  for (auto [n, want] : {std::pair{0, "0"}, {1005, "1005"}, {70, "70"}, {9999, "9999"}}) {
    int2tchar(buf, n);
    EXPECT_EQ(narrow(buf), want);
  }
  lstrcpyW(buf, u"abcdef");
  EXPECT_EQ(share_CutString(buf, 2), 0);
  EXPECT_EQ(narrow(buf), "cdef");
  // The text is only four units long by now, so a cut of four is refused and the text stays.
  EXPECT_EQ(share_CutString(buf, 4), 1);
  EXPECT_EQ(narrow(buf), "cdef");
  share_getfilename(buf, u"D:\\music\\a.mp3");
  EXPECT_EQ(narrow(buf), "a.mp3");
  share_getpcpath(buf, u"D:\\music\\a.mp3");
  EXPECT_EQ(narrow(buf), "E:\\EmluatorStore\\D\\music\\a.mp3");
}

std::vector<MSG> g_got;
// Keeps the notification's code instead of the pointer to its header, which need not outlive the
// call. The answer 5 lets the test see that the owner's result travels back to the sender.
LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_got.push_back({hwnd, msg, wParam, lParam, 0, {}});
  if (msg == WM_NOTIFY) {
    const NMHDR* h = (const NMHDR*)lParam;
    g_got.push_back({hwnd, msg, wParam, (LPARAM)(int)h->code, 0, {}});
    return 5;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(CtrlScreen, ClassesAndNotificationsReachTheOwner) {
  // Both classes share one procedure, so a message that went to the child by mistake would be
  // recorded too; the entry of null pointers ends the table.
  const CtrlClassEntry table[] = {{u"Owner", record_proc}, {u"Child", record_proc}, {nullptr, nullptr}};
  EXPECT_EQ(myRegisterWindow(table), 1);
  EXPECT_EQ(myRegisterControl(table), 0);  // already there
  const CtrlClassEntry menu[] = {{u"Umenu", ctlmenu_WndProc}, {nullptr, nullptr}};
  EXPECT_EQ(myRegisterControl(menu), 1);
  HWND owner = CreateWindowExW(0, u"Owner", u"", WS_VISIBLE, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
  // For a child window the menu argument carries its id, here 7, which comes back as the wParam of
  // the notification.
  HWND child = CreateWindowExW(0, u"Child", u"", WS_VISIBLE | WS_CHILD, 10, 10, 50, 50, owner, (HMENU)7,
                               GetInstanceHandle(), nullptr);
  EXPECT_EQ(control_NotifyWindow(0, 0, 7, (LPARAM)child), 0);  // target 0: the child's parent
  control_NotifyWindow(0, 3, 7, 0);                            // no target at all: nothing
  EXPECT_EQ(control_SendNotify(0, child, NM_RELEASEDCAPTURE), 5);
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  // The notification is first although it was made last: it is sent and handled at once, while the
  // command waits in the queue until the loop above dispatches it.
  ASSERT_EQ(g_got.size(), 2u);
  EXPECT_EQ(g_got[0].hwnd, owner);
  EXPECT_EQ(g_got[0].message, (UINT)WM_NOTIFY);
  EXPECT_EQ(g_got[0].wParam, 7u);
  // This is NM_RELEASEDCAPTURE; the cast to int in record_proc keeps the unsigned code negative
  // when it is widened to LPARAM.
  EXPECT_EQ(g_got[0].lParam, -16);
  EXPECT_EQ(g_got[1].message, (UINT)WM_COMMAND);
  EXPECT_EQ(g_got[1].wParam, (WPARAM)MAKELONG(7, 0));
  EXPECT_EQ(g_got[1].lParam, (LPARAM)child);
}

}  // namespace
