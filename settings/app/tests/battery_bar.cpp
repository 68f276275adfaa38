// A status bar that answers the battery's voltage (a test's own device program, standing in for
// the desktop's): the child "Notifybar" of a small top-level window answers WM_GETBATTERYVOLTAGE
// with the millivolts of its first argument.
#include <cstdlib>

#include "zarnof/zarnof.h"

namespace {

int g_mv = 0;

LRESULT bar_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETBATTERYVOLTAGE) return g_mv;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT host_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !sysUserSessionLocalInit(argv[0])) return 1;
  g_mv = atoi(argv[1]);
  HINSTANCE inst = GetInstanceHandle();
  WNDCLASSW wc{};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = inst;
  wc.lpszClassName = u"BarHost";
  RegisterClassW(&wc);
  wc.lpfnWndProc = bar_proc;
  wc.lpszClassName = u"Notifybar";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, u"BarHost", u"Desktop", WS_POPUP, 0, 0, 92, 24, 0, 0, inst, nullptr);
  if (!host || !CreateWindowExW(0, u"Notifybar", u"Notifybar", WS_CHILD, 0, 0, 92, 24, host, 0, inst, nullptr)) return 1;
  MSG m;
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  return sysUserSessionLocalClose(0);
}
