// A program the desktop starts (a test's own device program, installed under each program's
// path): a small window at the bottom right, clear of the launcher's grid, titled with its
// name; its start is logged to "/nand2/stubs.log".
// With the argument "background" it lends the status bar its background (red); with "hang"
// it does the same but never answers the bar's paint request.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zarnof/zarnof.h"

namespace {

bool g_hang;

LRESULT stub_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_NOTIFYBKPAINT) {
    while (g_hang) pause();
    HWND bar = (HWND)wParam;
    HDC dc = GetDC(bar);
    RECT r{0, 0, 92, 24};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(bar, dc);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (!sysUserSessionLocalInit(argv[0])) return 1;
  const char* name = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
  if (FILE* f = fopen("/nand2/stubs.log", "a")) {
    fprintf(f, "start %s\n", name);
    fclose(f);
  }
  const char* mode = argc > 1 ? argv[1] : "";
  g_hang = strcmp(mode, "hang") == 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = stub_proc;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = u"Stub";
  RegisterClassW(&wc);
  char16_t title[32] = {};
  for (int i = 0; i < 31 && name[i]; ++i) title[i] = (char16_t)name[i];
  HWND w = CreateWindowExW(0, u"Stub", title, WS_POPUP | WS_VISIBLE, 700, 430, 100, 50, 0, 0, GetInstanceHandle(), nullptr);
  if (!w) return 1;
  if (g_hang || strcmp(mode, "background") == 0) {
    HWND bar = FindWindowW(nullptr, u"Notifybar");
    SendMessageW(bar, WM_NOTIFYBKWND, w, 0);
  }
  MSG m;
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  return sysUserSessionLocalClose((int)m.wParam);
}
