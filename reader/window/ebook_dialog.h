// What the reader's four dialogs share: a full-screen top-level window of its own class on
// layer 1 with a record at window long 0, the left tool bar with its back button, and the
// list of rows the bookmark dialogs show.
#pragma once

#include <cstddef>

#include "ebook_window.h"

constexpr int conDlgListId = 10;

// Registers the class and opens the dialog (800x480 at 0, 0, shown and updated); 0 on failure.
HWND ebook_dlg_open(LPCWSTR cls, LPCWSTR title, WNDPROC proc);
// The record's life: allocated and cleared at WM_CREATE, freed at WM_DESTROY. true when the
// message was one of these (result in *result).
bool ebook_dlg_lifecycle(HWND hwnd, UINT msg, size_t size, LRESULT* result);
template <class T>
T* ebook_dlg_record(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongW(hwnd, 0));
}
// The tool bar (180 wide, full height, layer 1) whose back button posts command.
HWND ebook_dlg_toolbar(HWND dialog, LPCWSTR name, UINT command);
// A child control on layer 1 (visible).
HWND ebook_dlg_child(HWND dialog, LPCWSTR cls, int id, const RECT& at);
// A picture button on layer 1 with normal and pressed images.
HWND ebook_dlg_button(HWND dialog, int id, const RECT& at, UINT normal, UINT pressed, LPCWSTR text = u"");
// The list of rows (id 10, layer 1) as the menu lays it out.
HWND ebook_dlg_list(HWND dialog);
// Begins the dialog's paint with its background filled; EndPaint is the caller's.
HDC ebook_dlg_begin_paint(HWND hwnd, PAINTSTRUCT* ps);
