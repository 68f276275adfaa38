// The music player's control layer: classes registered from tables, state at window long -21,
// notifications to the owner, and the few wide-string helpers the controls share.
#pragma once

#include <cstddef>

#include "zarnof/zarnof.h"

// A class table row; a table ends with a row whose procedure is 0.
struct CtrlClassEntry {
  LPCWSTR name;
  WNDPROC proc;
};

// Registers one class (style 3, stock object 0 as background); 1 on success, 0 on failure.
int myRegisterClass(LPCWSTR name, WNDPROC proc);
// Register every row of a table in order; 1 when all were registered.
int myRegisterWindow(const CtrlClassEntry* table);
int myRegisterControl(const CtrlClassEntry* table);

// Posts WM_COMMAND (code << 16 | id, lParam) to target; target 0 means the parent of the window
// in lParam. Returns 0.
LRESULT control_NotifyWindow(HWND target, int code, int id, LPARAM lParam);
// Sends WM_NOTIFY {control, its id, code} to target (0: the control's parent); the answer.
LRESULT control_SendNotify(HWND target, HWND control, UINT code);

// A control's state block at window long -21 (0 before WM_CREATE and after WM_DESTROY).
template <class T>
T* ctrl_state(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongW(hwnd, GWL_USERDATA));
}

// Replaces what follows the file name's last '.' by ext; a name without one gets "." + ext.
// size is the path buffer's in units; nothing changes when the result would not fit.
void share_ChangeFileExt(LPCWSTR ext, LPWSTR path, size_t size = 780);
// How many characters of stock font 101 fit on a line of the window's client width.
int share_GetFontCount(HWND hwnd);
// The decimal digits of n (0 to 9999), NUL-terminated.
void int2tchar(LPWSTR buffer, int n);
// Removes the first n characters of a text longer than n (0); a shorter text stays (1).
int share_CutString(LPWSTR text, int n);
// The part of the path after its last backslash.
void share_getfilename(LPWSTR out, LPCWSTR path);
// "E:\EmluatorStore\" + drive letter + the path from its third character on.
void share_getpcpath(LPWSTR out, LPCWSTR path);

// The full-screen dialogs' parts: a child on display layer 1, the two-button tool bar's
// 18-word layout {instance, 4 words, an empty rectangle, 2, two hit rectangles}.
HWND ctrl_create_child(HWND parent, LPCWSTR cls, LPCWSTR title, DWORD style, const RECT& at, int id,
                       HINSTANCE inst);
// Adds n buttons {picture, command} to a tool bar.
void ctrl_toolbar_buttons(HWND toolbar, const int* images, const int* commands, int n);
void ctrl_toolbar_layout(HWND toolbar, HINSTANCE inst, uint32_t w0, uint32_t w1, const RECT& hit0, const RECT& hit1);
// A full-screen dialog window (800x480, style 0xCF0000) of a class registered here on first
// use with extra window bytes; 0 when it or its state (the window long at state_index, set by
// its WM_CREATE) could not be made.
HWND ctrl_create_dialog(LPCWSTR cls, WNDPROC proc, int extra, HWND owner, int state_index);
// Ends a modal dialog: destroys it and ends its loop with code.
void ctrl_end_dialog(HWND hwnd, int code);
// Paints the dialog: optionally transparent first, then a PNG of the instance at (140,5).
void ctrl_paint_background(HWND hwnd, HINSTANCE inst, UINT png, bool clear);
