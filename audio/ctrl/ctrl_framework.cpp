// Class registration from tables and the notifications controls send their owners.
#include "ctrl_framework.h"

// Wraps class registration, window creation, notification and painting for the controls and the
// full-screen dialogs. A dialog comes from ctrl_create_dialog, which relies on the window
// procedure storing its state in WM_CREATE; children come from ctrl_create_child, and the tool bar
// receives its buttons and hit areas as messages. Controls report to their owner by a queued
// WM_COMMAND or by a WM_NOTIFY that waits for the answer.
int myRegisterClass(LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetInstanceHandle();
  wc.hbrBackground = GetStockObject(0);
  wc.lpszClassName = name;
  return RegisterClassW(&wc) ? 1 : 0;
}

int myRegisterWindow(const CtrlClassEntry* table) {
  int ok = 1;
  // Goes on after a failure, so a class that is already registered does not keep the later ones
  // out, though the result is then 0.
  for (; table && table->proc; ++table) ok &= myRegisterClass(table->name, table->proc);
  return ok;
}

int myRegisterControl(const CtrlClassEntry* table) { return myRegisterWindow(table); }

LRESULT control_NotifyWindow(HWND target, int code, int id, LPARAM lParam) {
  if (!target && lParam) target = GetParent((HWND)lParam);
  if (target) PostMessageW(target, WM_COMMAND, MAKELONG((WORD)id, (WORD)code), lParam);
  return 0;
}

LRESULT control_SendNotify(HWND target, HWND control, UINT code) {
  if (!target) target = GetParent(control);
  // May live on the stack because SendMessageW returns after the target has handled it.
  NMHDR hdr{control, (UINT_PTR)GetWindowLongW(control, GWL_ID), code};
  return SendMessageW(target, WM_NOTIFY, hdr.idFrom, (LPARAM)&hdr);
}

HWND ctrl_create_child(HWND parent, LPCWSTR cls, LPCWSTR title, DWORD style, const RECT& at, int id,
                       HINSTANCE inst) {
  HWND h = CreateWindowExW(0, cls, title, style, at.left, at.top,
                           at.right - at.left, at.bottom - at.top, parent, (HMENU)id, inst, nullptr);
  SetWindowLayer(h, 1);
  return h;
}

void ctrl_toolbar_layout(HWND toolbar, HINSTANCE inst, uint32_t w0, uint32_t w1, const RECT& hit0, const RECT& hit1) {
  uint32_t rec[18] = {inst, w0, w1, 0, 0, 0, 0, 0, 0, 2};
  const RECT* hit[2] = {&hit0, &hit1};
  for (int i = 0; i < 2; ++i) {
    rec[10 + 4 * i] = (uint32_t)hit[i]->left;
    rec[11 + 4 * i] = (uint32_t)hit[i]->top;
    rec[12 + 4 * i] = (uint32_t)hit[i]->right;
    rec[13 + 4 * i] = (uint32_t)hit[i]->bottom;
  }
  SendMessageW(toolbar, WM_SETCTRLIMAGES, 0, (LPARAM)rec);
}

void ctrl_paint_background(HWND hwnd, HINSTANCE inst, UINT png, bool clear) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even without a picture; otherwise the area would stay invalid and
  // WM_PAINT would come again.
  HDC dc = BeginPaint(hwnd, &ps);
  if (clear) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRectAlpha(dc, &r, 0);
  }
  if (png) DrawPngResource(dc, 140, 5, inst, png);
  EndPaint(hwnd, &ps);
}

HWND ctrl_create_dialog(LPCWSTR cls, WNDPROC proc, int extra, HWND owner, int state_index) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = cls;
  RegisterClassW(&wc);  // already registered by an earlier dialog of this program
  HWND hwnd = CreateWindowExW(0, cls, u"", 0xCF0000, 0, 0, 800, 480, owner, 0, GetInstanceHandle(), nullptr);
  // WM_CREATE has run by the time CreateWindowExW returns, so a zero here means that no state was
  // stored.
  if (hwnd && !GetWindowLongW(hwnd, state_index)) {
    DestroyWindow(hwnd);
    return 0;
  }
  return hwnd;
}

void ctrl_end_dialog(HWND hwnd, int code) {
  // WM_DESTROY runs before this returns, so a state freed there is gone for the caller.
  DestroyWindow(hwnd);
  PostQuitMessage(code);
}

void ctrl_toolbar_buttons(HWND toolbar, const int* images, const int* commands, int n) {
  TBBUTTON buttons[ZAR_TOOLBAR_MAX] = {};
  // Buttons beyond the fixed array are dropped.
  n = n < ZAR_TOOLBAR_MAX ? n : ZAR_TOOLBAR_MAX;
  for (int i = 0; i < n; ++i) {
    buttons[i].iBitmap = images[i];
    buttons[i].idCommand = commands[i];
  }
  SendMessageW(toolbar, TB_ADDBUTTONS, (WPARAM)n, (LPARAM)buttons);
}
