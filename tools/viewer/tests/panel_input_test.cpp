// The viewer's mouse and keys reach the device as touches at panel coordinates and as keys.
#include <gtest/gtest.h>

#include "panel_input.h"
#include "zarnof/zarnof.h"

namespace {

std::vector<MSG> g_seen;
// Keeps the touch and key messages in order of arrival for the checks; every message still gets
// its default handling.
LRESULT seen_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN || m == WM_MOUSEMOVE || m == WM_LBUTTONUP || m == WM_KEYDOWN || m == WM_KEYUP)
    g_seen.push_back({h, m, wp, lp, 0, {}});
  return DefWindowProcW(h, m, wp, lp);
}

TEST(PanelInput, MouseInAScaledWindowIsATouchAndKeysAreDeviceKeys) {
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/viewertest"));
  WNDCLASSW wc{};
  wc.lpfnWndProc = seen_proc;
  wc.lpszClassName = u"Seen";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"Seen", u"", WS_VISIBLE, 100, 100, 200, 200, 0, 0, GetInstanceHandle(), nullptr);
  // Key messages go to the window with the focus, so without this the key would not reach
  // seen_proc.
  SetFocus(w);
  // The window shows the panel twice as large: (400, 300) is panel point (200, 150).
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 400;
  e.button.y = 300;
  EXPECT_TRUE(panel_input_event(e, 1600, 960));
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 420;
  e.motion.y = 300;
  EXPECT_TRUE(panel_input_event(e, 1600, 960));
  // SDL_Event is a union: the motion fields lie over the button fields, so it is cleared before it
  // is filled as another kind of event.
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 420;
  e.button.y = 300;
  EXPECT_TRUE(panel_input_event(e, 1600, 960));
  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_BACKSPACE;
  EXPECT_TRUE(panel_input_event(e, 1600, 960));
  e.key.keysym.sym = SDLK_p;  // the viewer's own key
  EXPECT_FALSE(panel_input_event(e, 1600, 960));
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  // Down, move, up and the Backspace key; a fifth message would mean that P had been forwarded
  // too.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].message, (UINT)WM_LBUTTONDOWN);
  // Messages carry client coordinates: panel point (200, 150) less the window's corner (100, 100)
  // is (100, 50).
  EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(100, 50));
  EXPECT_EQ(g_seen[1].message, (UINT)WM_MOUSEMOVE);
  // 420 / 2 = 210 on the panel, less 100, is 110.
  EXPECT_EQ(g_seen[2].lParam, MAKELPARAM(110, 50));
  EXPECT_EQ(g_seen[3].message, (UINT)WM_KEYUP);
  EXPECT_EQ(g_seen[3].wParam, (WPARAM)27);
  sysUserSessionLocalClose(0);
}

}  // namespace
