// A program that saves its options late: when its window was closed and its session ended, it
// waits 200 ms, writes "/nand1/settings/x.conf" and ends (a test's own device program).
#include <unistd.h>

#include <cstdio>

#include "zarnof/zarnof.h"

namespace {

LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int, char** argv) {
  if (!sysUserSessionLocalInit(argv[0])) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = u"ConfWriter";
  RegisterClassW(&wc);
  if (!CreateWindowExW(0, u"ConfWriter", u"ConfWriter", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, wc.hInstance, nullptr))
    return 1;
  MSG m;
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  int status = sysUserSessionLocalClose(0);
  usleep(200 * 1000);
  FILE* f = fopen("/nand1/settings/x.conf", "w");
  if (!f) return 1;
  fputs("late=1\n", f);
  return fclose(f) == 0 ? status : 1;
}
