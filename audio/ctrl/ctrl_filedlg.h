// The file browser dialog: walk the folders of the virtual drives and pick one file, or a file
// with its sister files. The music player links it as its own; the platform library offers the
// same functions to the other programs.
#pragma once

#include <cstddef>

#include "zarnof/zarnof.h"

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
inline constexpr int FILEDLG_FOLDER_MAX = 780;  // units of the current folder, NUL included

// Runs the dialog. Without a hook: modal; 1 when a file was chosen (the buffer holds the result),
// 0 when the user left or the window could not be created. With flag 0x20 and a hook: opens the
// dialog, calls hook(dialog, 272) and returns 1; every choice writes the list (index 0) and calls
// hook(dialog, 0x7FF4); leaving the dialog posts WM_QUIT(0).
int GetFileName(OPENFILENAMEW* ofn);
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// Preselects the row of that name in the open dialog.
void SetGetFileNameDlgCurrentFileName(HWND dialog, LPCWSTR name);
// A command line that names one existing file (virtual or actual path) gives the same result a
// choice of it in the dialog would, with index 0; 0 for anything else. size 0: the record's.
BOOL GetOpenFileNameByFilePath(LPCWSTR cmdline, OPENFILENAMEW* ofn, DWORD size = 0, LPOFNHOOKPROC hook = nullptr);

// Writes the result of a choice into the caller's buffer: with several, the files from the chosen
// one on, wrapping round, each with its NUL, then an empty string (a file that does not fit is
// skipped); else the chosen path. 0 (buffer untouched) when the chosen path does not fit.
struct FileDlgName {
  const WCHAR* name;
  bool folder;
};
int filedlg_write_result(LPWSTR buffer, size_t size, bool several, LPCWSTR folder, const FileDlgName* rows,
                         int count, int chosen);
