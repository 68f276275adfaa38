// Inside the controls: the shared pieces of the platform's control classes.
#pragma once

#include "zarnof/zarnof_controls.h"

// Registers the platform's control classes in this process (once).
void zar_controls_register();

// Each control class: its procedure, registered by zar_controls_register.
LRESULT zar_button_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT zar_trackbar_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT zar_toolbar_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT zar_listview_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT zar_animate_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT zar_msgbox_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A control's state at window long -21, made on WM_CREATE and freed on WM_DESTROY.
template <typename T>
T* zar_control_state(HWND hwnd, UINT msg) {
  if (msg == WM_CREATE) {
    T* t = new T{};
    SetWindowLongW(hwnd, GWL_USERDATA, (LONG_PTR)t);
    return t;
  }
  T* t = (T*)GetWindowLongW(hwnd, GWL_USERDATA);
  if (msg == WM_DESTROY && t) {
    SetWindowLongW(hwnd, GWL_USERDATA, 0);
    delete t;
    return nullptr;
  }
  return t;
}

// Posts WM_COMMAND (code << 16 | id, control) to the control's parent.
void zar_control_command(HWND control, WORD code);
// Sends WM_NOTIFY with the control's header to its parent; the parent's answer.
LRESULT zar_control_notify(HWND control, UINT code);
// The point of a mouse message's lParam (signed client coordinates).
POINT zar_control_point(LPARAM lParam);
