// The overlay "Front": showing and hiding the controls, the input filter, the trackbars, the
// waiting animation and the message boxes.
#include "player_cs_log.h"
#include "player_video.h"
#include "player_video_ui.h"
#include "video_subtitle.h"
#include "video_window.h"

namespace {

// The band of the overlay where a release hides the controls on the LCD (rows 72 to 344).
constexpr LPARAM conHideBandLow = 0x47FFFF;
// A mouse message packs the row in the high word of lParam and the column in the low word, so
// whole values can be compared without unpacking. 0x47FFFF is the last possible column of row 71
// and 0x1590000 is the first column of row 345, the LCD time bar's top row.
constexpr LPARAM conHideBandHigh = 0x1590000;
// A box 50 wide and 49 high in the middle of an 800x480 screen; its corner is also where the
// animation frames are drawn.
constexpr RECT conWaitBox{375, 215, 425, 264};

constexpr int conShownWithOverlay[] = {ID_TIMEBAR, ID_VOLUMEBAR, ID_PLAY, ID_NEXT, ID_PREV, ID_EXIT, ID_TOOLBAR};

// The toolbar's own buttons follow only while bToolbarShown is set, so a closed toolbar stays
// closed when the overlay comes back.
void show_controls(bool show) {
  int cmd = show ? SW_SHOW : SW_HIDE;
  for (int id : conShownWithOverlay) ShowWindow(GetDlgItem(g_VideoUI.hwndMain, id), cmd);
  if (g_VideoUI.bToolbarShown)
    for (int id = ID_SCREENMODE; id <= ID_REPEAT; ++id) ShowWindow(GetDlgItem(g_VideoUI.hwndMain, id), cmd);
  if (g_VideoUI.hwndNotifybar) ShowWindow(g_VideoUI.hwndNotifybar, cmd);
}

void clear_overlay() {
  HDC dc = GetDC(g_VideoUI.hwndFront);
  RECT all{0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(g_VideoUI.hwndFront, dc);
}

// Both trackbars set afresh by posted messages: the animation thread must not wait on the
// window thread, which waits for it.
void post_trackbars() {
  HWND time = g_VideoUI.hwndTimeBar, volume = g_VideoUI.hwndVolumeBar;
  uint32_t second = player_video_get_current_time() / 1000;
  PostMessageW(time, TBM_SETRANGEMAX, 0, (LPARAM)(player_video_get_total_time() / 1000));
  PostMessageW(time, TBM_SETRANGEMIN, 0, 0);
  PostMessageW(time, TBM_SETPOS, 0, (LPARAM)second);
  // Recorded so that the next unforced UpdateTimeTrackbar does not set the same second again.
  g_VideoUI.dwLastShownSecond = second;
  PostMessageW(volume, TBM_SETRANGEMIN, 0, 0);
  PostMessageW(volume, TBM_SETRANGEMAX, 0, 100);
  PostMessageW(volume, TBM_SETPOS, 0, (LPARAM)player_video_get_volume());
}

void command_to_main(WPARAM wParam, LPARAM lParam) { WndProc(g_VideoUI.hwndMain, WM_COMMAND, wParam, lParam); }

}  // namespace

bool VideoOnLCD() { return player_video_get_output_mode() == CS_OUTPUT_LCD; }
bool VideoOnHDMI() { return player_video_get_output_mode() == CS_OUTPUT_HDMI; }
bool VideoOnTV() { return player_video_get_output_mode() == CS_OUTPUT_TV; }

void RestartInputClock() { g_VideoUI.dwLastInputTick = GetTickCount(); }

// The overlay window itself stays shown: hidden controls leave it cleared, carrying the
// subtitle band alone.
void ShowUI(int show, int keep) {
  bool hdmi = VideoOnHDMI();
  // A nonzero keep skips the subtitle when hiding, so the overlay is cleared and its layers are
  // hidden even with a subtitle open.
  if (show) {
    zarglFillLayer(0, 0);
    if (hdmi) {
      zarglSetLayerVisibleEx(0, 0, 1);
      zarglSetLayerVisibleEx(1, 1, 0);
    } else {
      zarglSetLayerVisible(0, 1);
    }
    // Set before the repaint is requested, because WndFrontPaintTo draws the controls only while
    // this flag is set.
    g_VideoUI.bOverlayShown = 1;
    show_controls(true);
    InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
    return;
  }
  g_VideoUI.bOverlayShown = 0;
  if (g_VideoUI.bHDMIMessageBox && hdmi) {
    g_VideoUI.bHDMIMessageBox = 0;
    zarglLeaveHDMI_MessageBox();
  }
  show_controls(false);
  // The subtitle band still needs a visible layer, so this path returns before the layers are
  // hidden below.
  if (!keep && SubtitleIsExist()) {
    SubtitlePaint(0, 1, 1, 1);
    ValidateRect(g_VideoUI.hwndFront, nullptr);
    return;
  }
  clear_overlay();
  // Drops any pending WM_PAINT, as the window has just been cleared directly.
  ValidateRect(g_VideoUI.hwndFront, nullptr);
  if (hdmi) zarglSetLayerVisibleEx(1, 0, 0);
  zarglSetLayerVisible(0, 0);
}

// Returning 1 swallows the message, since the message loop then skips dispatching it. While the
// controls are hidden, the press is dropped and the release only shows them, so the first key or
// tap wakes the overlay without triggering a command. Off the LCD, touches never reach the
// controls: a release just shows or hides them.
int FiltrateMessage(HWND main, MSG* msg) {
  bool shown = g_VideoUI.bOverlayShown != 0;
  bool lcd = VideoOnLCD();
  switch (msg->message) {
    case WM_KEYDOWN:
      // Keys go to the main window whichever child has the focus; the loop dispatches the changed
      // message.
      msg->hwnd = main;
      if (!shown) return 1;
      RestartInputClock();
      return 0;
    case WM_KEYUP:
      msg->hwnd = main;
      if (shown) return 0;
      RestartInputClock();
      ShowUI(1, 0);
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      if (!shown) return 1;
      RestartInputClock();
      return lcd ? 0 : 1;
    case WM_LBUTTONUP:
      if (!shown) {
        RestartInputClock();
        ShowUI(1, 0);
        return 1;
      }
      if (!lcd) {
        ShowUI(0, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT WndFrontProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    case WM_PAINT:
      WndFrontOnPaint(hwnd);
      return 0;
    case WM_COMMAND:
      command_to_main(wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      // Only the LCD needs this test, because FiltrateMessage already handles releases on the
      // other outputs.
      if (VideoOnLCD() && g_VideoUI.bOverlayShown && lParam > conHideBandLow && lParam < conHideBandHigh)
        ShowUI(0, 0);
      break;
    case WM_NOTIFYBKPAINT:
      // Only the status bar found at open is painted: any process can send this.
      if (g_VideoUI.hwndNotifybar && (HWND)wParam == g_VideoUI.hwndNotifybar)
        WndFrontOnNotifyBkPaint(hwnd, (HWND)wParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Returns 1 when the position was set and 0 when there was nothing to do. Times are cut to whole
// seconds, so 61200 and 61900 ms both count as 61 and the second call leaves the bar alone unless
// the total changed or force is set. It sends its messages and waits for the bar, which is why the
// animation thread uses post_trackbars instead.
int UpdateTimeTrackbar(int force, int redraw) {
  HWND bar = g_VideoUI.hwndTimeBar;
  uint32_t second = player_video_get_current_time() / 1000;
  uint32_t total = player_video_get_total_time() / 1000;
  if (force || (uint32_t)SendMessageW(bar, TBM_GETRANGEMAX, 0, 0) != total) {
    SendMessageW(bar, TBM_SETRANGEMAX, 0, (LPARAM)total);
    SendMessageW(bar, TBM_SETRANGEMIN, 0, 0);
  } else if (second == g_VideoUI.dwLastShownSecond) {
    return 0;
  }
  g_VideoUI.dwLastShownSecond = second;
  SendMessageW(bar, TBM_SETPOS, (WPARAM)redraw, (LPARAM)second);
  return 1;
}

void UpdateVolumeTrackbar(int range, int redraw) {
  HWND bar = g_VideoUI.hwndVolumeBar;
  if (range) {
    SendMessageW(bar, TBM_SETRANGEMIN, 0, 0);
    SendMessageW(bar, TBM_SETRANGEMAX, 0, 100);
  }
  SendMessageW(bar, TBM_SETPOS, (WPARAM)redraw, (LPARAM)player_video_get_volume());
}

// Draws the overlay now (from any thread) and asks its children and the bar to repaint.
void PaintChildWindows() {
  HDC dc = GetDC(g_VideoUI.hwndFront);
  WndFrontPaintTo(g_VideoUI.hwndFront, dc);
  ReleaseDC(g_VideoUI.hwndFront, dc);
  // The bar's background is drawn directly as well, while the children are only invalidated and
  // paint themselves later.
  if (g_VideoUI.hwndNotifybar) WndFrontOnNotifyBkPaint(g_VideoUI.hwndFront, g_VideoUI.hwndNotifybar);
  for (int id : conShownWithOverlay) InvalidateRect(GetDlgItem(g_VideoUI.hwndMain, id), nullptr, TRUE);
}

void RepaintOverlay() {
  if (!g_VideoUI.bOverlayShown) {
    // Repeats the hiding, which draws the subtitle band again or clears the overlay.
    ShowUI(0, 0);
    return;
  }
  PaintChildWindows();
  if (g_VideoUI.bToolbarShown)
    for (int id = ID_SCREENMODE; id <= ID_REPEAT; ++id) InvalidateRect(GetDlgItem(g_VideoUI.hwndMain, id), nullptr, TRUE);
  zarglFlush();
}

void RedrawFront() {
  InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
  // Paints at once instead of waiting for the message loop, so the flush below sends out the
  // finished picture.
  UpdateWindow(g_VideoUI.hwndFront);
  UpdateTimeTrackbar(1, 1);
  zarglFlushLayer(2);
}

namespace {

// The box this process shows goes as if its button were tapped.
void close_own_box(HWND, UINT, UINT_PTR, DWORD) {
  // The search covers the windows of every process, hence the comparison of process ids before
  // closing. If another process's box is found first, nothing happens until the timer fires again.
  HWND box = FindWindowW(u"ZarMessageBox", nullptr);
  DWORD pid = 0;
  if (box && GetWindowThreadProcessId(box, &pid) && pid == GetCurrentProcessId()) PostMessageW(box, WM_CLOSE, 0, 0);
}

}  // namespace

int VideoTimedMessageBox(HWND owner, LPCWSTR text, UINT type) {
  // A timer without a window gets its id from the system, and the box's own message loop runs the
  // callback. It repeats, so it must be killed once the box returns or it could close a later one.
  // If no timer could be set, the box waits for the user.
  UINT_PTR timer = SetTimer(0, 0, VIDEO_BOX_MS, close_own_box);
  int result = MessageBoxW(owner, text, nullptr, type);
  if (timer) KillTimer(0, timer);
  return result;
}

int VideoMessageBox(HWND window, UINT string, UINT type) {
  char16_t text[VIDEO_STRING_MAX + 1] = {0};
  LoadStringW(g_VideoUI.hInstance, string, text, VIDEO_STRING_MAX + 1);
  KillTimer(g_VideoUI.hwndMain, VIDEO_TIMER_ID);
  // Read once, so that entering and leaving the TV message box stay paired even if the output
  // changes while the box is up.
  bool tv = VideoOnTV();
  if (tv) {
    uint32_t w = 0, h = 0;
    player_video_get_outresolution(&w, &h);
    zarglEnterHDMI_MessageBox((int)w, (int)h);
  }
  if (!g_VideoUI.bOverlayShown) ShowUI(1, 0);
  int result = VideoTimedMessageBox(window, text, type | 0x200000);
  if (tv) zarglLeaveHDMI_MessageBox();
  RedrawFront();
  // Time spent in the box does not count as idle time.
  RestartInputClock();
  SetTimer(g_VideoUI.hwndMain, VIDEO_TIMER_ID, VIDEO_TIMER_MS, nullptr);
  return result;
}

void StartFilePlaying() {
  RecalcOutVideoSize();
  if (SubtitleIsExist() && !g_VideoUI.bOverlayShown) ShowUI(1, 0);
}

// Frame 0 must come first, as it calls zarglEnter and shows the layer; later numbers cycle through
// the pictures, and a negative n ends the animation with the matching zarglLeave.
void WaitingUIFrame(int n) {
  if (!VideoOnLCD()) return;
  HWND front = g_VideoUI.hwndFront;
  if (n >= 0) {
    if (n == 0) {
      zarglEnter();
      zarglFillLayerEx(0, 0xFF000000, 0);
      zarglSetLayerVisible(0, 1);
    }
    HDC dc = GetDC(front);
    FillRect(dc, &conWaitBox, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRectAlpha(dc, &conWaitBox, 255);
    DrawBmpResource(dc, conWaitBox.left, conWaitBox.top, g_VideoUI.hInstance,
                    IDB_WAIT_FIRST + (UINT)(n % VIDEO_WAIT_FRAMES));
    ReleaseDC(front, dc);
    zarglFlushWindow(front);
    // The backlight comes on only after the first frame has been flushed, so the screen lights up
    // with that frame already drawn.
    if (n == 0) BacklightPowerOn();
    return;
  }
  if (g_VideoUI.bOverlayShown) {
    // The bars get their new range and position before everything is repainted, and the input
    // clock restarts afterwards so that the wait does not count as idle time.
    post_trackbars();
    PaintChildWindows();
    zarglFlush();
    RestartInputClock();
  } else {
    zarglSetLayerVisible(0, 0);
  }
  zarglLeave();
}
