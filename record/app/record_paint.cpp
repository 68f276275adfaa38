// The recorder's drawing: the backdrop, the lip animation, the file name and the time window.
#include "player_record.h"
#include "record_window.h"

namespace {

constexpr int conFontName = 103;
constexpr int conFontSmall = 104;
constexpr int conFontTime = 108;
constexpr UINT conTextFormat = 33;  // centred on one line
constexpr int conDotSize = 24;      // picture 123

void fill_transparent(HDC dc, HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRectAlpha(dc, &r, 0);
}

}  // namespace

// Shared by OnPaint and the timer's flush. The frame must be 0 to 26, since it is added to the
// first picture's id.
void PaintLipperFrame(HDC dc, int frame) {
  DrawBmpResource(dc, 250, 140, g_RecordUI.instance, IDB_RECORD_LIP_FIRST + UINT(frame));
  // The dot rises and falls over 13 frames: step 0 gives y 152, step 6 gives 140, step 12 gives
  // 152 again.
  int step = frame % 13;
  int y = step < 6 ? 140 + 2 * (6 - step) : 140 + 2 * (step - 6);
  // The dot moves: the backdrop under its whole path comes back before it is drawn again.
  IntersectClipRect(dc, 406, 140, 406 + conDotSize, 140 + 12 + conDotSize);
  DrawBmpResource(dc, 125, 15, g_RecordUI.instance, IDB_RECORD_BACK);
  // Without this reset the name backdrop that OnPaint draws next, at y 328, would be clipped away.
  SelectClipRgn(dc, 0);
  DrawPngResource(dc, 406, y, g_RecordUI.instance, IDP_RECORD_LIP_DOT);
}

// Draws one frame at once from the timer instead of waiting for WM_PAINT; the flush names layer 1,
// the layer WinMain gives the window.
void zarglFlushLipperFrame(HWND hwnd) {
  zarglEnter();
  HDC dc = GetDC(hwnd);
  PaintLipperFrame(dc, g_RecordUI.lipframe);
  ReleaseDC(hwnd, dc);
  zarglFlushLayer(1);
  zarglLeave();
}

void OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  fill_transparent(dc, hwnd);
  DrawBmpResource(dc, 125, 15, g_RecordUI.instance, IDB_RECORD_BACK);
  PaintLipperFrame(dc, g_RecordUI.lipframe);
  DrawBmpResource(dc, 353, 328, g_RecordUI.instance, IDB_RECORD_NAME_BACK);
  HGDIOBJ old = SelectObject(dc, GetStockObject(conFontName));
  SetTextColor(dc, 0);
  SetBkMode(dc, 1);
  RECT name{353, 310, 596, 328};
  DrawTextA(dc, PathFindFileNameA(g_RecordUI.recordpath), -1, &name, conTextFormat);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void WndTimeOnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  fill_transparent(dc, hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  SetTextColor(dc, 0);
  SetBkMode(dc, 1);
  WCHAR text[32];
  HGDIOBJ old = SelectObject(dc, GetStockObject(conFontTime));
  DrawTextW(dc, litotime(g_RecordUI.shownsec, text), -1, &r, conTextFormat);
  SelectObject(dc, GetStockObject(conFontSmall));
  // Holds 2 characters, up to 31 of time, the bracket and the terminator: 35 of 40.
  WCHAR left[40] = u"(-";
  WCHAR seconds[32];
  lstrcatW(lstrcatW(left, litotime(int(player_record_get_remain_time()), seconds)), u")");
  // The format aligns text to the top, so a lower top edge puts the time left beneath the time
  // recorded.
  r.top += 40;
  DrawTextW(dc, left, -1, &r, conTextFormat);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void SetRecordButtonImage(HWND main, UINT image) {
  HWND button = GetDlgItem(main, ID_RECORD_PLAY);
  ZarButtonImages images{g_RecordUI.instance, image, {0, 0}};
  // Sent, not posted: images is a local and must live until the button has handled the message.
  SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  InvalidateRect(button, nullptr, TRUE);
}
