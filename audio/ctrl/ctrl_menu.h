// The menu control: a tree of rows as a full-screen modal window, a list of the current level on
// the right and two back buttons on the left. The records and the calls every program makes are
// in ctrl_dialogs.h.
#pragma once

#include "ctrl_dialogs.h"

inline constexpr int CTRLMENU_DEPTH = 5;

struct CtrlMenuState {
  int word;
  int depth;
  int path[CTRLMENU_DEPTH];
  const CtrlMenuItem* head;
  CtrlMenuParams params;
  HWND toolbar;
  HWND list;
};

LRESULT ctlmenu_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
