// The grid theme (metric 113 = 0): seven icons in a centred 4 x 2 grid of 168-pixel cells.
#include "desktop.h"

namespace {

constexpr int conCell = 168, conColumns = 4, conRows = 2;
constexpr DWORD conFocusedFlags = 0x1000000A;

// The client rectangle starts at 0,0, so right and bottom are its width and height. On an 800 x
// 480 area the margins are 64 and 72, and slot 5 (column 1, row 1) starts at 232,240.
POINT cell_of(HWND hwnd, const DesktopItem& item) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return {item.slot % conColumns * conCell + (rc.right - conColumns * conCell) / 2,
          item.slot / conColumns * conCell + (rc.bottom - conRows * conCell) / 2};
}

// Painting and hit testing both ask this, so an item that is not drawn cannot be touched either.
bool takes_part(const DesktopItem& item) { return item.page == g_Desktop.page && item.icon != 0; }

const DesktopItem* ItemFromPoint(HWND hwnd, int x, int y) {
  for (int i = 0; i < g_Desktop.count; ++i) {
    const DesktopItem& item = g_Desktop.items[i];
    if (!takes_part(item)) continue;
    POINT c = cell_of(hwnd, item);
    // The touch area is the cell less 16 pixels at each side and 8 at top and bottom, 136 x 152. A
    // touch in the 32-pixel gap between two neighbours selects neither.
    if (x >= c.x + 16 && x < c.x + conCell - 16 && y >= c.y + 8 && y < c.y + conCell - 8) return &item;
  }
  return nullptr;
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SelectObject(dc, GetStockObject(102));
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, 1);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRectAlpha(dc, &rc, 0);
  for (int i = 0; i < g_Desktop.count; ++i) {
    const DesktopItem& item = g_Desktop.items[i];
    if (!takes_part(item)) continue;
    POINT c = cell_of(hwnd, item);
    // Focus is compared by address, so it must point into g_Desktop.items, as ItemFromPoint and
    // the key handler make it do.
    if (&item == g_Desktop.focus)
      DrawImageResource(dc, c.x + 28, c.y + 6, g_Desktop.instance, item.icon, conFocusedFlags);
    else
      DrawBmpResource(dc, c.x + 28, c.y + 6, g_Desktop.instance, item.icon);
    RECT label{c.x - 8, c.y + 80, c.x + conCell, c.y + conCell};
    DrawTextResource(dc, g_Desktop.instance, item.label, &label, 5);
  }
  EndPaint(hwnd, &ps);
}

// Clears the focus and launches the item (a failed start counts as a launch too); an empty
// path only repaints.
void launch(HWND hwnd, const DesktopItem* item) {
  g_Desktop.focus = nullptr;
  g_Desktop.home_count = 5;
  if (item->path[0]) {
    desktop_launched();
    RunProgram(item->path);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

LRESULT DefaultTheme_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = false;
  // The home theme's handler acts only on metric value 1, so the two never both handle a message.
  if (GetSystemMetrics(SM_ZAR_THEME) != 0) return 0;
  int x = (int)(lParam & 0xFFFF), y = (int)((lParam >> 16) & 0xFFFF);
  switch (msg) {
    case WM_PAINT:
      paint(hwnd);
      break;
    case WM_LBUTTONDOWN:
      // While the hold after a launch lasts, the press is still reported as handled but leaves the
      // focus alone. Otherwise a press between icons clears it.
      if (desktop_focus_allowed()) {
        g_Desktop.focus = ItemFromPoint(hwnd, x, y);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_LBUTTONUP: {
      const DesktopItem* item = ItemFromPoint(hwnd, x, y);
      // A launch needs the release on the icon that has the focus. Sliding off it launches nothing
      // and leaves the focus where it was.
      if (!item || item != g_Desktop.focus) return 0;
      launch(hwnd, item);
      break;
    }
    case WM_KEYDOWN: {
      int dir = desktop_key_direction(wParam);
      if (!dir) return 0;
      // The focus pointer becomes an index by subtraction, with -1 for none, which is the form
      // desktop_step expects.
      int cur = g_Desktop.focus ? (int)(g_Desktop.focus - g_Desktop.items) : -1;
      g_Desktop.focus = &g_Desktop.items[desktop_step(cur, g_Desktop.count, dir)];
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    }
    case WM_KEYUP:
      if (wParam != 18 || !g_Desktop.focus) return 0;
      launch(hwnd, g_Desktop.focus);
      break;
    default:
      return 0;
  }
  *handled = true;
  return 1;
}
