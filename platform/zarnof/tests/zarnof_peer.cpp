// A second program for the tests: a main window titled by its command line with one child,
// answering the messages of zarnof_peer.h. Ends when its window closes, with status 3.
#include <signal.h>

#include <cstdio>
#include <string>

#include "entry.h"
#include "zarnof/zarnof.h"
#include "zarnof_peer.h"

namespace {

int g_paints = 0;

LRESULT CALLBACK_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PEER_ECHO: return (LRESULT)wParam * 2 + lParam;
    case PEER_ASK: return SendMessageW((HWND)wParam, PEER_ECHO, (WPARAM)lParam, 0) + 1;
    case PEER_POSTBACK: return PostMessageW((HWND)wParam, PEER_GOT, (WPARAM)lParam, (LPARAM)GetCurrentProcessId());
    case PEER_CLAIM: return (LRESULT)RequestDevice(ZAR_DEVICE_AUDIOCODEC);
    case PEER_METRIC: return GetSystemMetrics((int)wParam);
    case PEER_ELAPSE: return GetTimingtaskElapse((int)wParam);
    case PEER_START: {
      char cmd[64];
      snprintf(cmd, sizeof cmd, "/nand1/programs/peer %ld", (long)lParam);
      return (LRESULT)WinExec(cmd, 1);
    }
    case PEER_PAINTS: return g_paints;
    case PEER_FILL: {
      HDC dc = GetDC((HWND)wParam);
      RECT r{0, 0, 800, 480};
      HBRUSH b = CreateSolidBrush((COLORREF)lParam);
      FillRect(dc, &r, b);
      DeleteObject(b);
      return ReleaseDC((HWND)wParam, dc);
    }
    case PEER_SIGCHLD: {
      struct sigaction sa;
      sigaction(SIGCHLD, nullptr, &sa);
      return sa.sa_handler == SIG_DFL;
    }
    case WM_PAINT: ++g_paints; break;
    case WM_DESTROY:
      if (!GetParent(hwnd)) PostQuitMessage(3);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// Without a window: opens the video block and semaphore by name, takes the semaphore and
// keeps it until it is killed.
int windowless() {
  HANDLE shm = OpenShareMemory(u"/dev/shm/csvideoshm", 964);
  HANDLE sem = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"cs_video");
  if (!shm || !sem || WaitForSingleObject(sem, INFINITE) != WAIT_OBJECT_0) return 1;
  static_cast<char*>(GetShareMemoryAddress(shm))[0] = 'H';  // tells the test it holds it
  for (;;) Sleep(1000);
}

int WinMain(HINSTANCE inst, HINSTANCE, char* cmdline, int show) {
  if (std::string(cmdline) == "windowless") return windowless();
  std::u16string title(cmdline, cmdline + std::char_traits<char>::length(cmdline));
  std::u16string child = title + u"-child";
  WNDCLASSW wc{};
  wc.lpfnWndProc = CALLBACK_proc;
  wc.hInstance = inst;
  wc.lpszClassName = u"Peer";
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, u"Peer", title.c_str(), 0, 0, 0, 800, 480, 0, 0, inst, nullptr);
  CreateWindowExW(0, u"Peer", child.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, main, 7, inst, nullptr);
  ShowWindow(main, show);
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
  return (int)m.wParam;
}
