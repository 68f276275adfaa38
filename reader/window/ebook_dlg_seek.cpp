// The go-to-page dialog: up to six typed digits, delete, and go.
#include <cstdio>

#include "ebook_dialog.h"

namespace {

// Collects a page number from on-screen keys and sends the main window there. A key's command
// reaches on_command, which edits digits and count; set_number then rebuilds number, and on_paint
// draws it. Go turns the typed number, counted from 1, into a page index counted from 0, closes
// the dialog and the menu, and sends the seek command.
constexpr int conSeekDigits = 6;
// Digit commands are consecutive, so the digit is the id less 20: 27 types a 7. The ids in
// conSeekKeys must keep to this.
enum : UINT { SEEK_CLOSE = 4, SEEK_DIGIT0 = 20, SEEK_DIGIT9 = 29, SEEK_DELETE = 31, SEEK_GO = 32 };
constexpr int conSeekFont = 107;
constexpr int conKeyX = 176, conKeyW = 138, conKeyStep = 140;

struct SeekRecord {
  char digits[conSeekDigits + 1];
  int count;
  int number;
};

struct SeekKey {
  int id;
  UINT normal, pressed;
  RECT at;
};
// Column 1 spans x 316 to 454 and column 2 starts at 456, so neighbouring keys are 2 pixels apart.
constexpr RECT key_at(int column, int top, int bottom) {
  return {conKeyX + column * conKeyStep, top, conKeyX + column * conKeyStep + conKeyW, bottom};
}
constexpr SeekKey conSeekKeys[] = {
    {21, 1943, 1933, key_at(0, 241, 293)}, {22, 1944, 1934, key_at(1, 241, 293)},
    {23, 1945, 1935, key_at(2, 241, 293)}, {24, 1946, 1936, key_at(3, 241, 293)},
    {25, 1947, 1937, key_at(0, 294, 345)}, {26, 1948, 1938, key_at(1, 294, 345)},
    {27, 1949, 1939, key_at(2, 294, 345)}, {28, 1950, 1940, key_at(3, 294, 345)},
    {29, 1951, 1941, key_at(0, 347, 397)}, {20, 1942, 1932, key_at(1, 347, 397)},
    {SEEK_DELETE, 1926, 1927, {conKeyX + 2 * conKeyStep, 347, 736, 397}},
    {SEEK_GO, 1931, 1931, {618, 115, 698, 195}},
};

// Must run after each change of count, which may not exceed six; the array's extra place takes the
// terminator. Digits 0, 4, 2 give 42, and the largest entry, 999999, fits an int.
void set_number(SeekRecord* r) {
  r->digits[r->count] = 0;
  r->number = 0;
  for (int i = 0; i < r->count; ++i) r->number = r->number * 10 + (r->digits[i] - '0');
}

void on_command(HWND hwnd, SeekRecord* r, UINT id) {
  if (id >= SEEK_DIGIT0 && id <= SEEK_DIGIT9) {
    // Leading zeros fill places too, so 000001 is a full entry and further digits are ignored.
    if (r->count >= conSeekDigits) return;
    r->digits[r->count++] = (char)('0' + (id - SEEK_DIGIT0));
  } else if (id == SEEK_DELETE) {
    if (r->count == 0) return;
    --r->count;
  } else if (id == SEEK_GO) {
    // Zero stands for an empty entry as well as one made of zeros, and Go then leaves the dialog
    // open.
    if (r->number == 0) return;
    // Copied out before DestroyWindow, because r is that window's record.
    int page = r->number - 1;
    DestroyWindow(hwnd);
    Ebook_closemenu();
    SendMessageW(g_hParent, WM_COMMAND, EBOOK_CMD_SEEK, page);
    return;
  } else if (id == SEEK_CLOSE) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return;
  } else {
    return;
  }
  set_number(r);
  // The same rectangle that on_paint draws the number in; the two must change together, or part of
  // an old number stays on screen.
  RECT entry{370, 130, 585, 175};
  InvalidateRect(hwnd, &entry, FALSE);
}

void on_paint(HWND hwnd, const SeekRecord* r) {
  PAINTSTRUCT ps;
  HDC dc = ebook_dlg_begin_paint(hwnd, &ps);
  DrawPngResource(dc, 125, 15, g_instance, IDB_EBOOK_DLGTITLE);
  DrawImageResource(dc, 290, 120, g_instance, 1930, 0);
  DrawImageResource(dc, 165, 217, g_instance, 1925, 0);
  char text[16];
  snprintf(text, sizeof text, "%d", r ? r->number : 0);
  char16_t wide[16] = {};
  for (int i = 0; text[i] && i < 15; ++i) wide[i] = (char16_t)text[i];
  HGDIOBJ old = SelectObject(dc, GetStockObject(conSeekFont));
  SetTextColor(dc, RGB(0, 0, 0));
  RECT entry{370, 130, 585, 175};
  DrawTextW(dc, wide, -1, &entry, DT_VCENTER | DT_RIGHT);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT SeekPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ebook_dlg_lifecycle(hwnd, msg, sizeof(SeekRecord), &result)) return result;
  auto* r = ebook_dlg_record<SeekRecord>(hwnd);
  if (msg == WM_PAINT) {
    on_paint(hwnd, r);
    return 0;
  }
  // Commands need the record, while painting can do without it and shows 0.
  if (msg == WM_COMMAND && r) {
    on_command(hwnd, r, LOWORD(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND ShowSeekPageWindow(HWND) {
  HWND hwnd = ebook_dlg_open(u"SeekPage", u"SeekPage", SeekPageProc);
  if (!hwnd) return 0;
  ebook_dlg_toolbar(hwnd, u"seekbar", SEEK_CLOSE);
  for (const SeekKey& k : conSeekKeys) ebook_dlg_button(hwnd, k.id, k.at, k.normal, k.pressed);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}
