// The text colour dialog: three bars for red, green and blue, a preview, apply and reset.
#include <cstdio>

#include "ebook_dialog.h"

namespace {

// Edits the reader's text colour through a working copy. The three bars feed value[], painting
// builds the preview from value[], and the settings record changes only when Apply is pressed.
// ShowSetcolorWindow opens the window, hands it the record, makes the bars and then calls load()
// to fill both. After that SetcolorProc passes bar notices to on_notify, which stores the new part
// and asks for a repaint, and button commands to on_command. Reset runs load() again, so it
// returns to the last applied colour.
enum : UINT { COLOR_APPLY = 11, COLOR_RESET = 12, COLOR_CLOSE = 15 };
constexpr int conBarX = 190, conBarW = 351, conBarH = 56;
constexpr int conBarY[3] = {125, 225, 325};
constexpr const char16_t* conBarLabel[3] = {u"R", u"G", u"B"};
constexpr int conValueFont = 105;
constexpr RECT conPreview{590, 80, 731, 290};
constexpr RECT conPreviewInner{600, 90, 721, 280};
constexpr UINT conImgFrame = 1885, conImgApply = 1952, conImgReset = 1953;
constexpr UINT conTrackImg[3] = {1921, 1923, 1922};

struct ColorRecord {
  // Holds the paint DC while on_paint runs and is 0 otherwise.
  HDC dc;
  int value[3];  // red, green, blue
  uint32_t color;  // as the settings record keeps it: red in byte 2
  HWND bar[3];
  // Borrowed from the caller. It stays null until ShowSetcolorWindow sets it, and SetcolorProc
  // uses that as its test for a ready dialog.
  Ebook_SaveFile* rec;
};

// Each part must lie in 0 to 255, or it would spill into its neighbour's byte; the bars' range
// keeps it there. Red 255, green 128, blue 0 gives 0xFF8000.
uint32_t compose(const ColorRecord* c) { return (uint32_t)c->value[0] << 16 | c->value[1] << 8 | c->value[2]; }

// The inverse of compose: 0x336699 gives 51, 102 and 153, and bits above the red byte are dropped.
void load(ColorRecord* c) {
  uint32_t t = c->rec->textcolor;
  c->value[0] = (int)(t >> 16 & 0xFF);
  c->value[1] = (int)(t >> 8 & 0xFF);
  c->value[2] = (int)(t & 0xFF);
  c->color = compose(c);
  // The values are stored before the bars move, so a notice raised by the move finds nothing
  // changed and on_notify returns at once.
  for (int i = 0; i < 3; ++i)
    if (c->bar[i]) SendMessageW(c->bar[i], TBM_SETPOS, 1, c->value[i]);
}

void draw_number(HDC dc, int x, int y, int n) {
  char text[8];
  snprintf(text, sizeof text, "%d", n);
  char16_t wide[8] = {};
  // At most seven characters are copied into the zeroed buffer, so the last unit stays 0 and ends
  // the text.
  for (int i = 0; text[i] && i < 7; ++i) wide[i] = (char16_t)text[i];
  TextOutW(dc, x, y, wide, -1);
}

void on_paint(HWND hwnd, ColorRecord* c) {
  PAINTSTRUCT ps;
  HDC dc = ebook_dlg_begin_paint(hwnd, &ps);
  c->dc = dc;
  DrawPngResource(dc, 125, 15, g_instance, IDB_EBOOK_DLGTITLE);
  // on_notify changes value[] alone, so the composed colour is brought up to date here before the
  // sample is drawn.
  c->color = compose(c);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &conPreviewInner, white);
  DeleteObject(white);
  HGDIOBJ old = SelectObject(dc, GetStockObject(conValueFont));
  SetTextColor(dc, Ebook_colorref(c->color));
  RECT inner = conPreviewInner;
  DrawTextW(dc, u"Test text Test text", -1, &inner, DT_NOCLIP);
  SetTextColor(dc, RGB(255, 255, 255));
  for (int i = 0; i < 3; ++i) {
    draw_number(dc, conBarX + conBarW + 8, conBarY[i] + 16, c->value[i]);
    TextOutW(dc, conBarX - 10, conBarY[i] + 16, conBarLabel[i], 1);
  }
  char16_t title[129] = {};
  LoadStringW(g_instance, IDS_EBOOK_COLORTITLE, title, 128);
  TextOutW(dc, conBarX, 80, title, -1);
  SelectObject(dc, old);
  // Drawn after the white fill and the sample text. The fill is inset by 10 pixels on each side,
  // which leaves the frame its border.
  DrawPngResource(dc, conPreview.left, conPreview.top, g_instance, conImgFrame);
  c->dc = 0;
  EndPaint(hwnd, &ps);
}

void on_command(HWND hwnd, ColorRecord* c, UINT id) {
  if (id == COLOR_APPLY) {
    // The colour is stored first because c is the record of the window about to be destroyed;
    // nothing below touches c.
    c->rec->textcolor = compose(c);
    DestroyWindow(hwnd);
    Ebook_closemenu();
    // The main window draws its page with this setting, so it needs a repaint to show the new
    // colour.
    if (g_hParent) InvalidateRect(g_hParent, nullptr, FALSE);
  } else if (id == COLOR_RESET) {
    load(c);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  } else if (id == COLOR_CLOSE) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

void on_notify(HWND hwnd, ColorRecord* c, const NMHDR* h) {
  if (!h || h->idFrom < 1 || h->idFrom > 3) return;
  // Bar ids run from 1 to 3 and match value[0] to value[2].
  int i = (int)h->idFrom - 1;
  int v = (int)SendMessageW(c->bar[i], TBM_GETPOS, 1, 0);
  if (v == c->value[i]) return;
  c->value[i] = v;
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT SetcolorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ebook_dlg_lifecycle(hwnd, msg, sizeof(ColorRecord), &result)) return result;
  auto* c = ebook_dlg_record<ColorRecord>(hwnd);
  // Messages that arrive while the window is still being created find no settings record and go to
  // the default procedure.
  if (c && c->rec) {
    switch (msg) {
      case WM_PAINT: on_paint(hwnd, c); return 0;
      case WM_COMMAND: on_command(hwnd, c, LOWORD(wParam)); return 0;
      case WM_NOTIFY: on_notify(hwnd, c, reinterpret_cast<const NMHDR*>(lParam)); return 0;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND ShowSetcolorWindow(HWND, Ebook_SaveFile* rec) {
  HWND hwnd = ebook_dlg_open(u"Setcolor", u"Setcolor", SetcolorProc);
  if (!hwnd) return 0;
  auto* c = ebook_dlg_record<ColorRecord>(hwnd);
  // Set before the bars exist, so that their notices and the first paint find a complete record.
  c->rec = rec;
  ebook_dlg_toolbar(hwnd, u"colorbar", COLOR_CLOSE);
  for (int i = 0; i < 3; ++i) {
    c->bar[i] = ebook_dlg_child(hwnd, u"msctls_trackbar32", i + 1,
                                {conBarX, conBarY[i], conBarX + conBarW, conBarY[i] + conBarH});
    // A bar that could not be made keeps a null handle. load() skips it, and its colour part keeps
    // the stored value.
    if (!c->bar[i]) continue;
    ZarTrackbarImages images{g_instance, conTrackImg[0], conTrackImg[1], conTrackImg[2], 40, 34, {18, 19, 0, 0}};
    SendMessageW(c->bar[i], WM_SETCTRLIMAGES, 0, (LPARAM)&images);
    // The low word is the minimum, 0, and the high word the maximum, 255. The range is set before
    // load() sends positions.
    SendMessageW(c->bar[i], TBM_SETRANGE, 0, 255 << 16);
  }
  char16_t apply[33] = {}, reset[33] = {};
  LoadStringW(g_instance, 5, apply, 32);
  LoadStringW(g_instance, 6, reset, 32);
  ebook_dlg_button(hwnd, COLOR_APPLY, {590, 310, 731, 360}, conImgApply, conImgApply, apply);
  ebook_dlg_button(hwnd, COLOR_RESET, {590, 370, 731, 420}, conImgReset, conImgReset, reset);
  load(c);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}
