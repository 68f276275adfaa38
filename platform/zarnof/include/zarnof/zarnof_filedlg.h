// The open-file record and the platform's file functions of the players. The record keeps the
// device's field order with host-sized pointers; the word after the template is the chosen
// file's index in the result list.
#pragma once

#include "zarnof/zarnof_types.h"

using LPOFNHOOKPROC = uintptr_t (*)(HWND dialog, UINT message);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  int32_t nFileIndex;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

enum : DWORD { OFN_ALLOWMULTISELECT = 0x200, OFN_ENABLEHOOK = 0x20 };

// The file named by an 8-bit command line (a virtual path) and its sister files that match the
// filter, from it round the folder in name order, into the record's buffer as NUL-ended paths
// and an empty one; the chosen file's index (0) into the record. FALSE when the line names no
// existing file or the list does not fit.
BOOL GetOpenFileNameByFilePath(LPCSTR cmdline, LPOPENFILENAMEW ofn, DWORD max, LPOFNHOOKPROC hook);
// The file dialog (modal); TRUE when a file was chosen.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
// Makes the open dialog preselect the file name.
BOOL SetGetFileNameDlgCurrentFileName(HWND dialog, LPCWSTR name);
