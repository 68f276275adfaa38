// The wait box "WAITbox" and its loop.
#include "dlg_waitbox.h"

#include <cstdlib>

#include "ctrl_framework.h"

namespace {

// WAITBox creates the window and its animation, and dlgWAITBoxCircle then runs a nested message
// loop over it. The text and the animation's handle live in a block whose pointer sits in the
// window's extra bytes, allocated in WM_CREATE and freed in WM_DESTROY. The loop ends by a flag or
// by the box going away, and hands any quit on to the loop outside.
constexpr int conWaitTextUnits = 254;
constexpr UINT conWaitBitmap = 1998;
constexpr int conAnimateId = 31;
constexpr LPARAM conAnimateFrames = 0x080D0809;  // pictures 2057 to 2061

struct WaitState {
  WCHAR text[conWaitTextUnits];
  HWND animate;
};

WaitState* wait_state(HWND h) { return reinterpret_cast<WaitState*>(GetWindowLongW(h, 0)); }

LRESULT wait_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  WaitState* s = wait_state(h);
  switch (msg) {
    case WM_CREATE: {
      auto* n = static_cast<WaitState*>(calloc(1, sizeof(WaitState)));
      if (!n) return -1;
      SetWindowLongW(h, 0, (LONG_PTR)n);
      return 0;
    }
    case WM_DESTROY:
      free(s);
      // Messages that come after WM_DESTROY then find no state instead of a freed one.
      SetWindowLongW(h, 0, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      DrawBmpResource(dc, 0, 0, GetInstanceHandle(), conWaitBitmap);
      if (s && s->text[0]) {
        RECT r;
        GetClientRect(h, &r);
        r.left += 32;
        r.right -= 32;
        r.top += 16;
        // The window is 260 high, so the text ends at 170 at the lowest, above the animation that
        // starts at 195.
        r.bottom -= 90;
        SetBkMode(dc, 1);
        DrawTextW(dc, s->text, -1, &r, 5);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_COMMAND:
      DestroyWindow(h);
      PostQuitMessage(LOWORD(wParam));
      return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

bool is_input(UINT msg) {
  // Covers key down, key up and characters, and mouse moves with the left button; other messages
  // are never dropped by the loop.
  return (msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP);
}

}  // namespace

HWND WAITBox(HWND owner, LPCWSTR text, LPCWSTR title, UINT) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = wait_WndProc;
  wc.cbWndExtra = 8;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = u"WAITbox";
  RegisterClassW(&wc);  // already there after the first box
  // Saved before the box is created, because a new window can take the focus.
  HWND focus = GetFocus();
  HINSTANCE inst = GetInstanceHandle();
  HWND box = CreateWindowExW(0, u"WAITbox", title ? title : u"", 0x90C00000, 200, 110, 400, 260, owner, 0, inst,
                             nullptr);
  WaitState* s = box ? wait_state(box) : nullptr;
  if (!s) {
    if (box) DestroyWindow(box);
    SetFocus(focus);
    return conWaitBoxFailed;
  }
  SetWindowLayer(box, 1);
  ShowWindow(box, SW_SHOW);
  UpdateWindow(box);
  // Cut to 253 units and a NUL. UpdateWindow has already painted by now, so the InvalidateRect
  // below is what brings the text onto the screen.
  if (text) lstrcpynW(s->text, text, conWaitTextUnits);
  s->animate = ctrl_create_child(box, u"SysAnimate32", u"Animate", 0x50000000, {130, 195, 263, 212},
                                 conAnimateId, inst);
  ZarAnimateImages anim{inst, 500, {100, 0, 0, 0}};
  SendMessageW(s->animate, WM_SETCTRLIMAGES, 0, (LPARAM)&anim);
  // A repeat count of -1 plays without end.
  SendMessageW(s->animate, ACM_PLAY, (WPARAM)-1, conAnimateFrames);
  InvalidateRect(box, nullptr, FALSE);
  return box;
}

void dlgWAITBoxCircle(HWND box, const std::atomic<bool>* done) {
  bool has_box = box != conWaitBoxFailed && IsWindow(box);
  HWND animate = has_box ? wait_state(box)->animate : 0;
  bool quit = false;
  int quit_code = 0;
  MSG m;
  // The flag is looked at only between messages and GetMessageW blocks, so whoever sets it must
  // then post a message to wake the loop.
  while (done ? !done->load() : (has_box && IsWindow(box))) {
    // Sends from the worker are served inside GetMessageW.
    if (!GetMessageW(&m, 0, 0, 0)) {
      // Remembered, not obeyed: the worker may still be running, so the loop goes on and the code
      // is posted again at the end.
      quit = true;
      quit_code = (int)m.wParam;
      continue;
    }
    // The box blocks the screen: input meant for another window is dropped, the rest is served.
    if (is_input(m.message) && (!has_box || (m.hwnd != box && m.hwnd != animate))) continue;
    DispatchMessageW(&m);
  }
  if (quit) PostQuitMessage(quit_code);
}
