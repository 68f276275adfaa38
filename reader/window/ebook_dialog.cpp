// The reader's dialogs' shared parts: class, window and record, tool bar, buttons and list.
#include "ebook_dialog.h"

#include <cstdlib>

#include "ctrl_framework.h"

namespace {

// Builds the frame and controls that the reader's dialogs have in common. ebook_dlg_open creates
// the window, whose procedure must pass its messages to ebook_dlg_lifecycle so that a cleared
// record hangs at window long 0 before the opener goes on. The dialog then adds its tool bar,
// buttons or list, each created first and given its images by a message afterwards. Closing
// destroys the window, and that frees the record.
constexpr DWORD conDlgStyle = 0xCF0000;
constexpr DWORD conToolbarStyle = 0x50000003;
constexpr DWORD conButtonStyle = 0x50800000;
constexpr COLORREF conDlgBackground = RGB(0x28, 0x30, 0x3C);

}  // namespace

HWND ebook_dlg_open(LPCWSTR cls, LPCWSTR title, WNDPROC proc) {
  Ebook_register(g_instance, cls, proc);  // already registered from an earlier opening: kept
  HWND hwnd = CreateWindowExW(0, cls, title, conDlgStyle, 0, 0, 800, 480, 0, 0, g_instance, nullptr);
  if (!hwnd) return 0;
  // Without a record the callers would write through a null pointer, so such a window is destroyed
  // and reported as a failure.
  if (!GetWindowLongW(hwnd, 0)) {
    DestroyWindow(hwnd);
    return 0;
  }
  // Above the menu's rows, which are on layer 1 too.
  SetWindowLayer(hwnd, 1);
  return hwnd;
}

bool ebook_dlg_lifecycle(HWND hwnd, UINT msg, size_t size, LRESULT* result) {
  if (msg == WM_CREATE) {
    // size must be that of the type later given to ebook_dlg_record, which casts without a check.
    // calloc leaves its handles and pointers null.
    void* rec = calloc(1, size);
    SetWindowLongW(hwnd, 0, (LONG_PTR)rec);
    *result = rec ? 0 : -1;
    return true;
  }
  if (msg == WM_DESTROY) {
    free(reinterpret_cast<void*>(GetWindowLongW(hwnd, 0)));
    // Cleared after the free so that messages arriving later in the window's end find null, not a
    // dangling record.
    SetWindowLongW(hwnd, 0, 0);
    *result = 0;
    return true;
  }
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
    *result = 0;
    return true;
  }
  return false;
}

HWND ebook_dlg_toolbar(HWND dialog, LPCWSTR name, UINT command) {
  HWND bar = ctrl_create_child(dialog, u"ToolbarWindow32", name, conToolbarStyle, {0, 0, 180, 480}, 0, g_instance);
  if (!bar) return 0;
  TBBUTTON back{};
  back.iBitmap = (int)IDB_EBOOK_DLGBACK;
  back.idCommand = (int)command;
  SendMessageW(bar, TB_ADDBUTTONS, 1, (LPARAM)&back);
  ZarToolbarImages layout{g_instance, {180, 109, 0, 0}, {0, 0, 0, 0}, 1, {{0, 365, 175, 470}}};
  SendMessageW(bar, WM_SETCTRLIMAGES, 0, (LPARAM)&layout);
  return bar;
}

HWND ebook_dlg_child(HWND dialog, LPCWSTR cls, int id, const RECT& at) {
  return ctrl_create_child(dialog, cls, u"", 0x50000000, at, id, g_instance);
}

HWND ebook_dlg_button(HWND dialog, int id, const RECT& at, UINT normal, UINT pressed, LPCWSTR text) {
  HWND b = ctrl_create_child(dialog, u"Button", text, conButtonStyle, at, id, g_instance);
  if (!b) return 0;
  ZarButtonImages images{g_instance, normal, {pressed, pressed}};
  SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  return b;
}

HWND ebook_dlg_list(HWND dialog) {
  HWND list = ctrl_create_child(dialog, u"SysListView32", u"listview", conToolbarStyle, {180, 46, 770, 418},
                                conDlgListId, g_instance);
  if (!list) return 0;
  RECT client{};
  // A client rectangle starts at 0, so its right edge is the width given to the rows.
  GetClientRect(list, &client);
  ZarListImages layout{g_instance, (uint32_t)client.right, 60, 56, 46, {0, 0}, {0, 0, 0, 0}, IDB_EBOOK_LISTROW,
                       IDB_EBOOK_LISTROW};
  SendMessageW(list, WM_SETCTRLIMAGES, 0, (LPARAM)&layout);
  return list;
}

HDC ebook_dlg_begin_paint(HWND hwnd, PAINTSTRUCT* ps) {
  HDC dc = BeginPaint(hwnd, ps);
  RECT all{0, 0, 800, 480};
  HBRUSH brush = CreateSolidBrush(conDlgBackground);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // Text drawn later leaves the filled background visible between its strokes.
  SetBkMode(dc, TRANSPARENT);
  return dc;
}
