// Text helpers of the platform: wide strings, numbers as text, code pages.
#pragma once

#include "zarnof/zarnof_types.h"

int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// The first n units compared without regard to case.
int lstrcmpin(LPCWSTR a, LPCWSTR b, int n);

// The value as text in the radix (2 to 36; negative values in radix 10 get a '-'); returns buf.
LPWSTR litot(int value, LPWSTR buf, int radix);
// The leading decimal number of the text (blanks skipped, an optional sign); 0 when none.
int lttoi(LPCWSTR s);
// Whole seconds as "hh:mm:ss"; returns buf (at least 12 units, longer hours widen it).
LPWSTR litotime(int seconds, LPWSTR buf);

// Code page 0 is the device's 8-bit code page (knob codepage, default 936); 65001 is UTF-8.
// Invalid sequences become U+FFFD within the count. With a zero output size the length needed
// is returned; an output too small gives 0.
enum : UINT { CP_ACP = 0, CP_UTF8 = 65001 };
int MultiByteToWideChar(UINT codepage, DWORD flags, LPCSTR src, int src_len, LPWSTR dst, int dst_len);
int WideCharToMultiByte(UINT codepage, DWORD flags, LPCWSTR src, int src_len, LPSTR dst, int dst_len,
                        LPCSTR default_char, BOOL* used_default);
