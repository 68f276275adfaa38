// The platform's file dialog and menu control as every window program calls them. The bodies
// are the music player's (audio/ctrl), linked into each program through soc_window_program.
#pragma once

#include <cstddef>

#include "zarnof/zarnof.h"

// ---- File dialog ----

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT msg);

// As the Win32 record of that name, with the index of the chosen file added at its end. The
// size field is not checked (callers pass 76 or 80).
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;  // units, terminators included
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;  // 0: "D:\"
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  int nFileIndex;  // index of the chosen file in the result list
};
static_assert(offsetof(OPENFILENAMEW, lpfnHook) + 2 * sizeof(void*) == offsetof(OPENFILENAMEW, nFileIndex));

enum : DWORD { OFN_ENABLEHOOK = 0x20, OFN_ALLOWMULTISELECT = 0x200 };
inline constexpr UINT WM_INITDIALOG = 272;

// Run the dialog. Without a hook: modal; 1 when a file was chosen (the buffer holds the result),
// 0 when the user left or the window could not be created. With flag 0x20 and a hook: opens the
// dialog, calls hook(dialog, 272) and returns 1; every choice writes the list (index 0) and calls
// hook(dialog, 0x7FF4); leaving the dialog posts WM_QUIT(0).
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// Preselects the row of that name in the open dialog.
void SetGetFileNameDlgCurrentFileName(HWND dialog, LPCWSTR name);
// A command line that names one existing file (virtual or actual path) gives the same result a
// choice of it in the dialog would, with index 0; 0 for anything else. size 0: the record's.
BOOL GetOpenFileNameByFilePath(LPCWSTR cmdline, OPENFILENAMEW* ofn, DWORD size = 0, LPOFNHOOKPROC hook = nullptr);

// ---- Menu control ----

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

// The menu's state, owned by its window.
struct CtrlMenuState;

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
