// A stand-in for the desktop's status bar (a test's own device program, installed as the
// desktop): a small top-level window on layer 1 holding the child "Notifybar" (92x24, topmost
// on its layer). WM_NOTIFYBKWND stores the background window and returns the one before; a
// paint first asks that window for the background (WM_NOTIFYBKPAINT), then draws a white mark
// at the bar's right end. Every background change is logged to "/nand2/notifybar.log".
// WM_GETBATTERYVOLTAGE answers the millivolts of the first argument (0 without one); with
// "hang" it never answers (a bar that is alive but stuck).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zarnof/zarnof.h"

namespace {

HWND g_background = 0;
int g_mv = 0;
bool g_hang = false;

LRESULT bar_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETBATTERYVOLTAGE) {
    while (g_hang) pause();
    return g_mv;
  }
  if (msg == WM_NOTIFYBKWND) {
    HWND before = g_background;
    g_background = (HWND)wParam;
    if (FILE* f = fopen("/nand2/notifybar.log", "a")) {
      fprintf(f, "bkwnd %u\n", (unsigned)wParam);
      fclose(f);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return (LRESULT)before;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (g_background) SendMessageW(g_background, WM_NOTIFYBKPAINT, hwnd, 0);
    RECT mark{84, 8, 92, 16};
    FillRect(dc, &mark, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT host_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (!sysUserSessionLocalInit(argv[0])) return 1;
  if (argc > 1) {
    g_hang = strcmp(argv[1], "hang") == 0;
    g_mv = atoi(argv[1]);
  }
  HINSTANCE inst = GetInstanceHandle();
  WNDCLASSW wc{};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = inst;
  wc.lpszClassName = u"NotifyHost";
  RegisterClassW(&wc);
  wc.lpfnWndProc = bar_proc;
  wc.lpszClassName = u"Notifybar";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, u"NotifyHost", u"Desktop", WS_POPUP | WS_VISIBLE, 0, 0, 92, 24, 0, 0, inst, nullptr);
  HWND bar = CreateWindowExW(WS_EX_TOPMOST, u"Notifybar", u"Notifybar", WS_CHILD | WS_VISIBLE, 0, 0, 92, 24, host, 0,
                             inst, nullptr);
  if (!host || !bar) return 1;
  SetWindowLayer(host, 1);
  SetWindowLayer(bar, 1);
  MSG m;
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  return sysUserSessionLocalClose((int)m.wParam);
}
