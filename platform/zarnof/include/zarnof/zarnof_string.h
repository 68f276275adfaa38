// Text helpers of the platform: wide strings and numbers as text (code pages: zarnof_codepage.h).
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
