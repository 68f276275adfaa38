// The home theme (metric 113 = 1): a drawn home picture with seven hot areas that animate
// while focused, a decoration that always animates, and a picture in the left strip that
// moves while pressed. Timer 12 repaints while the desktop is the top window of its layer.
#include "desktop.h"
#include "soc_log.h"

// Each paint draws the whole picture and moves the running animations on by one frame, then starts
// the timer if it is stopped. The timer handler asks for the next paint, but only once the layer
// has been swapped since the last one. Touch and keys change the focus and the pressed flag kept
// here, and a repaint makes them visible. Stopping the timer is therefore never final: the next
// paint resumes the animation.
DesktopHomeState g_DesktopHome;

namespace {

constexpr UINT_PTR conAnimTimer = 12;
constexpr UINT conAnimMs = 200;
constexpr int conBackground = 43, conPressFirst = 79, conPressLast = 80;
constexpr POINT conPressAt{12, 275};
constexpr int conPrograms = 7;  // the areas that launch; the eighth is the decoration

// A counter below first is raised to it before the increment, so a counter of 0 works for any
// range. With 79 and 80, 0 gives 80, 80 wraps to 79 and 79 gives 80. A range of one picture keeps
// returning that picture.
int step(int counter, int first, int last) {
  int next = (counter > first ? counter : first) + 1;
  return next > last ? first : next;
}

constexpr UINT conActivateApp = 28;  // wParam 0: the program lost the foreground

// Right and bottom are exclusive, so a rectangle with no width or height contains no point; this
// keeps the decoration from being hit.
bool in_rect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
bool hits(const HomeItem& a, int x, int y) { return in_rect(RECT{a.left, a.top, a.right, a.bottom}, x, y); }

// timer_running is the only record of the timer, and it must change together with SetTimer and
// KillTimer. With complain set, a stop without a running timer is logged.
void stop_timer(HWND hwnd, bool complain) {
  if (!g_DesktopHome.timer_running) {
    if (complain) soc_log_error("Unknow timer id exsit \n");
    return;
  }
  KillTimer(hwnd, conAnimTimer);
  g_DesktopHome.timer_running = 0;
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HINSTANCE inst = g_Desktop.instance;
  DrawBmpResource(dc, 0, 0, inst, conBackground);
  for (const HomeItem& a : conHomeItems) {
    int picture = a.first;
    if (&a == g_DesktopHome.focus) {
      // The new frame is stored as well as drawn, so any repaint, not just one from the timer,
      // advances the animation.
      picture = g_DesktopHome.focus_picture = step(g_DesktopHome.focus_picture, a.first, a.last);
    } else if (a.program < 0) {
      picture = g_DesktopHome.decoration_picture = step(g_DesktopHome.decoration_picture, a.first, a.last);
    }
    DrawBmpResource(dc, a.x, a.y, inst, picture);
  }
  if (g_DesktopHome.pressed) {
    g_DesktopHome.pressed_picture = step(g_DesktopHome.pressed_picture, conPressFirst, conPressLast);
    DrawBmpResource(dc, conPressAt.x, conPressAt.y, inst, g_DesktopHome.pressed_picture);
  }
  EndPaint(hwnd, &ps);
  // Noted after EndPaint, so that on_timer can tell whether the layer has been swapped since this
  // frame was drawn.
  g_DesktopHome.swap_count = zarglGetLayerSwapCount(GetWindowLayer(hwnd));
  if (!g_DesktopHome.timer_running) {
    SetTimer(hwnd, conAnimTimer, conAnimMs, nullptr);
    g_DesktopHome.timer_running = 1;
  }
}

void on_timer(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // When another window is on top at this place, the animation stops instead of drawing unseen.
  if (FindWindowByLayerRect(GetWindowLayer(hwnd), &rc) != hwnd) {
    stop_timer(hwnd, true);
    return;
  }
  // A tick may still arrive after the timer was killed, hence the flag test. An unchanged swap
  // count skips this tick, and the next one tries again.
  if (!g_DesktopHome.timer_running || zarglGetLayerSwapCount(GetWindowLayer(hwnd)) == g_DesktopHome.swap_count) return;
  zarglEnter();
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  zarglLeave();
  zarglFlushWindow(hwnd);
}

void set_focus(const HomeItem* area) {
  // Pictures belong to an area's own range, so a new area starts its counter afresh. Setting the
  // same area again does not restart its animation.
  if (area != g_DesktopHome.focus) g_DesktopHome.focus_picture = 0;
  g_DesktopHome.focus = area;
}

// Launches the focused area; false (the area kept) when the launch call returned 0.
bool launch(HWND hwnd) {
  g_Desktop.home_count = 5;
  const HomeItem* area = g_DesktopHome.focus;
  // The focus is cleared whether or not the launch works, so a caller that wants it back must save
  // it first. There must be a focused area on entry.
  set_focus(nullptr);
  // On a 0 result the touch hold is not started and the timer keeps running.
  if (!RunItemProgram(area->program)) return false;
  desktop_launched();
  stop_timer(hwnd, false);
  return true;
}

}  // namespace

LRESULT HomeTheme_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = false;
  // Creation and destruction are dealt with before the theme test, so the state is reset and the
  // timer killed under either theme.
  if (msg == WM_CREATE) g_DesktopHome = {};
  if (msg == WM_DESTROY) stop_timer(hwnd, false);
  if (GetSystemMetrics(SM_ZAR_THEME) != 1) {
    // If the theme changes while the timer runs, its next tick arrives here and ends it.
    if (msg == WM_TIMER && wParam == conAnimTimer) stop_timer(hwnd, true);
    return 0;
  }
  int x = (int)(lParam & 0xFFFF), y = (int)((lParam >> 16) & 0xFFFF);
  switch (msg) {
    case WM_PAINT:
      paint(hwnd);
      break;
    case WM_NOTIFYBKPAINT:
      // Reported as handled with nothing drawn, since paint covers the background with its own
      // picture.
      break;
    case conActivateApp:
      if (wParam != 0) return 0;
      stop_timer(hwnd, false);
      break;
    case WM_TIMER:
      if (wParam != conAnimTimer) return 0;
      on_timer(hwnd);
      break;
    case WM_LBUTTONDOWN: {
      const HomeItem* hit = nullptr;
      for (const HomeItem& a : conHomeItems)
        if (hits(a, x, y)) {
          hit = &a;
          break;
        }
      if (hit && desktop_focus_allowed()) {
        set_focus(hit);
      } else if (!hit && in_rect(conrcHomeTitterTigerResponse, x, y)) {
        g_DesktopHome.pressed = 1;
        g_DesktopHome.pressed_picture = conPressFirst;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case WM_LBUTTONUP: {
      g_DesktopHome.pressed = 0;
      const HomeItem* area = g_DesktopHome.focus;
      // The release must be inside the focused area to launch. Anywhere else it drops the focus,
      // even one set by the keys.
      if (area && hits(*area, x, y))
        launch(hwnd);
      else
        set_focus(nullptr);
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case WM_KEYDOWN: {
      int dir = desktop_key_direction(wParam);
      if (!dir) return 0;
      int cur = g_DesktopHome.focus ? (int)(g_DesktopHome.focus - conHomeItems) : -1;
      if (cur >= conPrograms) cur = -1;
      // Steps through the seven launching areas only, so the keys never focus the decoration.
      set_focus(&conHomeItems[desktop_step(cur, conPrograms, dir)]);
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case WM_KEYUP: {
      if (wParam != 18 || !g_DesktopHome.focus) return 0;
      const HomeItem* area = g_DesktopHome.focus;
      // After a failed launch the key path restores the focus, so the key can be pressed again;
      // the touch path leaves it cleared.
      if (!launch(hwnd)) set_focus(area);
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    default:
      return 0;
  }
  *handled = true;
  return 1;
}
