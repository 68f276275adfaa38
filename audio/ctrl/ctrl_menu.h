// The menu control: a tree of rows as a full-screen modal window, a list of the current level on
// the right and two back buttons on the left. The music player links it as its own; the platform
// library offers the same functions to the other programs.
#pragma once

#include <cstddef>

#include "zarnof/zarnof.h"

// A row of a constant menu table. A row with a sub-item pointer opens a level; a non-zero count
// shows the sub-level marker.
struct CtrlMenuItem {
  uint32_t image;
  uint32_t text;
  uint16_t id;     // command id, or the popup id of the level the row opens
  uint16_t count;  // number of sub-items
  uint32_t reserved;
  const CtrlMenuItem* items;
};
static_assert(offsetof(CtrlMenuItem, items) == 16 && sizeof(CtrlMenuItem) == 24);

using CtrlMenuCommandProc = LRESULT (*)(HWND menu, UINT command, const CtrlMenuItem* item);
using CtrlMenuPopupProc = LRESULT (*)(HWND menu, UINT popup, const CtrlMenuItem* level);
using CtrlMenuOtherProc = LRESULT (*)(HWND menu, UINT msg, WPARAM wParam, LPARAM lParam);

// Filled by the caller and copied into the menu; 0 words and callbacks are unused.
struct CtrlMenuParams {
  HINSTANCE instance;
  TBBUTTON button[2];  // the caller sets the images; the commands become 32766 and 32765
  UINT background;     // PNG drawn at (140,5)
  CtrlMenuCommandProc command;
  CtrlMenuPopupProc popup;
  CtrlMenuOtherProc other;  // WM_COMMAND ids other than the back buttons'
  UINT list_image[2];
};

inline constexpr UINT CTRLMENU_BACK1 = 32766, CTRLMENU_BACK2 = 32765;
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

// Creates the menu window over parent and lists the top level (the head's sub-items).
CtrlMenuState* ctrlCreateMenu(HWND parent, const CtrlMenuItem* head, int word, const CtrlMenuParams* params);
// Runs the thread's messages until the menu window is gone; 1. Further arguments are ignored.
int TrackPopupMenu(CtrlMenuState* menu, UINT flags = 0, int x = 0, int y = 0, int reserved = 0, HWND owner = 0,
                   const RECT* rect = nullptr);
// Destroys the menu window if it still exists; 0 for a 0 handle, else 1. A menu whose window is
// already gone is recognised without touching its released state.
int ctrlDestroyMenu(CtrlMenuState* menu);
HWND ctrlGetMenuToolbar(CtrlMenuState* menu);
HWND ctrlGetMenuListview(CtrlMenuState* menu);

LRESULT ctlmenu_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
