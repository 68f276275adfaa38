// The file browser dialog: walk the folders of the virtual drives and pick one file, or a file
// with its sister files. The record and the calls every program makes are in ctrl_dialogs.h.
#pragma once

#include <cstddef>

#include "ctrl_dialogs.h"

inline constexpr int FILEDLG_FOLDER_MAX = 780;  // units of the current folder, NUL included

// The body of GetOpenFileNameW and GetSaveFileNameW.
int GetFileName(OPENFILENAMEW* ofn);

// Writes the result of a choice into the caller's buffer: with several, the files from the chosen
// one on, wrapping round, each with its NUL, then an empty string (a file that does not fit is
// skipped); else the chosen path. 0 (buffer untouched) when the chosen path does not fit.
struct FileDlgName {
  const WCHAR* name;
  bool folder;
};
int filedlg_write_result(LPWSTR buffer, size_t size, bool several, LPCWSTR folder, const FileDlgName* rows,
                         int count, int chosen);
