// Code-page conversion between 8-bit text and UTF-16, as Win32 names it.
#pragma once

#include "zarnof/zarnof_types.h"

inline constexpr UINT CP_ACP = 0;       // the platform's configured 8-bit code page
inline constexpr UINT CP_UTF8 = 65001;
// The code page CP_ACP stands for unless ZAR_CODEPAGE names another (e.g. "1252").
inline constexpr UINT ZAR_DEFAULT_CODEPAGE = 936;

// cbMultiByte -1: src is NUL-terminated and the count includes the terminator.
// cchWideChar 0: returns the units needed. 0 on failure (unknown code page, buffer too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst, int cbMultiByte,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);
