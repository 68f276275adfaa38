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

// The pictures the browser draws from the program's own resources (a program that opens it
// carries them: audio/ctrl/res/ctrl_dialogs.list), each at the size its layout gives it: the
// background from (140,5) to the screen's corner, the tool-bar buttons at their hit areas, the
// row icons in the 48-pixel room left of the names.
enum : UINT {
  FILEDLG_BACKGROUND = 1966,
  FILEDLG_BACK = 1993,
  FILEDLG_CLOSE = 1992,
  FILEDLG_FOLDER = 1974,
  FILEDLG_MUSIC = 1977,
  FILEDLG_PHOTO = 1978,
  FILEDLG_OTHER = 1979,
  FILEDLG_VIDEO = 1980,
};
struct CtrlPicture {
  UINT id;
  bool png;  // drawn as a PNG (DrawPngResource); otherwise either kind
  int w, h;
};
inline constexpr CtrlPicture conFileDlgPictures[] = {
    {FILEDLG_BACKGROUND, true, 660, 475}, {FILEDLG_BACK, false, 73, 165}, {FILEDLG_CLOSE, false, 125, 125},
    {FILEDLG_FOLDER, false, 40, 40},      {FILEDLG_MUSIC, false, 40, 40}, {FILEDLG_PHOTO, false, 40, 40},
    {FILEDLG_OTHER, false, 40, 40},       {FILEDLG_VIDEO, false, 40, 40},
};
