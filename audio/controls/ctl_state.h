// Inside the control classes: the zeroed state block each keeps at window long -21.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "ctrl_framework.h"

// Made zeroed on WM_CREATE, freed on WM_DESTROY (after the class's own clean-up); the block of
// a window, or null before its WM_CREATE and after its WM_DESTROY.
template <class T>
T* ctl_state_for(HWND hwnd, UINT msg) {
  if (msg == WM_CREATE) {
    T* t = static_cast<T*>(calloc(1, sizeof(T)));
    SetWindowLongW(hwnd, GWL_USERDATA, (LONG_PTR)t);
    return t;
  }
  return ctrl_state<T>(hwnd);
}

template <class T>
void ctl_state_free(HWND hwnd) {
  free(ctrl_state<T>(hwnd));
  SetWindowLongW(hwnd, GWL_USERDATA, 0);
}

// The signed client point of a mouse message.
inline POINT ctl_point(LPARAM lParam) { return {(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)}; }

// Clears the client area to the layers' transparent key.
inline void ctl_clear(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRectAlpha(dc, &r, 0);
}

inline void ctl_repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Key and pointer messages, which the display controls ignore.
inline bool ctl_is_input(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE;
}
// What a control does not handle: focus changes and (when input is ignored) input give 0.
inline LRESULT ctl_default(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ignore_input) {
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || (ignore_input && ctl_is_input(msg))) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Draws a picture of the program clipped to a rectangle, then restores the clip.
inline void ctl_draw_clipped(HDC dc, const RECT& clip, int x, int y, UINT id) {
  if (!id || clip.right <= clip.left || clip.bottom <= clip.top) return;
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  DrawImageResource(dc, x, y, GetInstanceHandle(), id, 0);
  SelectClipRgn(dc, 0);
}

// The full-screen dialogs' answer to the list's message 0x233 with a record: 75 and 260.
inline constexpr UINT WM_LIST_DELETE_ASK = 0x233;
inline LRESULT ctl_list_answer(LPARAM record) {
  auto* words = reinterpret_cast<int32_t*>(record);
  words[0] = 75;
  words[1] = 260;
  return 1;
}
