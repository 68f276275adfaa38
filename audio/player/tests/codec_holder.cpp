// A program that claims the audio codec (a test's own device program). It writes what its claim
// answered to "/nand2/codec_holder.txt" (0 granted, else the holder's id), then keeps a window;
// "release" gives the codec back and ends on WM_CLOSE, "never" ignores WM_CLOSE.
#include <cstdio>
#include <cstring>

#include "zarnof/zarnof.h"

namespace {

bool g_release = false;

LRESULT holder_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    if (!g_release) return 0;
    ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (!sysUserSessionLocalInit(argv[0])) return 1;
  g_release = argc > 1 && strcmp(argv[1], "release") == 0;
  DWORD claim = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  WNDCLASSW wc{};
  wc.lpfnWndProc = holder_proc;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = u"CodecHolder";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"CodecHolder", u"holder", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, wc.hInstance,
                           nullptr);
  if (!w) return 1;
  if (FILE* f = fopen("/nand2/codec_holder.txt", "w")) {
    fprintf(f, "%u\n", unsigned(claim));
    fclose(f);
  }
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
