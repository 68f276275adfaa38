// Inside the control classes: the zeroed state block each keeps at window long -21.
#pragma once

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
