// Wide-string helpers of the control layer.
#include <algorithm>

#include "ctrl_framework.h"

// The search for a dot runs back only to the last backslash, so a dot in a folder name is left
// alone. For "D:\a\song" (9 units) and "lrc" the check needs 9 + 1 + 3 + 1 = 14 units; with less,
// the path stays as it was.
void share_ChangeFileExt(LPCWSTR ext, LPWSTR path, size_t size) {
  if (!ext || !path) return;
  size_t len = (size_t)lstrlenW(path), name = len;
  while (name > 0 && path[name - 1] != u'\\') --name;
  size_t dot = len;
  for (size_t i = len; i > name; --i) {
    if (path[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  // The dot stays (or is added); the extension and its NUL must fit behind it.
  if (dot + 1 + (size_t)lstrlenW(ext) + 1 > size) return;
  path[dot] = u'.';
  lstrcpyW(path + dot + 1, ext);
}

int share_GetFontCount(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HFONT font = (HFONT)GetStockObject(101);
  // Starting at 1 keeps the division below from ever dividing by zero.
  int widest = 1;
  for (WCHAR c = 0x20; c < 0x7F; ++c) widest = std::max(widest, GetSingleCharWidth(font, c));
  widest = std::max(widest, GetSingleCharWidth(font, u'\u4E2D'));
  return (r.right - r.left) / widest;
}

void int2tchar(LPWSTR buffer, int n) {
  n = std::clamp(n, 0, 9999);
  WCHAR digits[5];
  int k = 0;
  // Digits come out lowest first and are written back reversed; testing after the step gives 0 its
  // one digit.
  do {
    digits[k++] = (WCHAR)(u'0' + n % 10);
    n /= 10;
  } while (n);
  while (k) *buffer++ = digits[--k];
  *buffer = 0;
}

int share_CutString(LPWSTR text, int n) {
  int len = lstrlenW(text);
  if (n < 0 || len <= n) return 1;
  // The extra unit moves the NUL along with the tail.
  std::copy(text + n, text + len + 1, text);
  return 0;
}

void share_getfilename(LPWSTR out, LPCWSTR path) {
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  lstrcpyW(out, name);
}

void share_getpcpath(LPWSTR out, LPCWSTR path) {
  lstrcpyW(out, u"E:\\EmluatorStore\\");
  if (!path[0]) return;
  size_t n = (size_t)lstrlenW(out);
  out[n] = path[0];
  out[n + 1] = 0;
  // Skips the drive's colon: "D:\music" adds "D", then "\music".
  if (path[1] && path[2]) lstrcatW(out, path + 2);
}
