// "Utime": a number or a time drawn from digit pictures (11 ids: 0 to 9, then the separator).
// Style 4: a number of up to four digits; style 2: milliseconds as seconds and tenths;
// otherwise seconds as hours, minutes and seconds.
#include "ctl_controls.h"
#include "ctl_state.h"

namespace {

struct TimeState {
  // Its unit depends on the window style: a plain number, milliseconds or seconds.
  int32_t value;
  int32_t width, height;
  uint32_t ids[11];  // copied from the owner's table
};

constexpr int conSeparator = 10;

// An id of 0 leaves that place blank.
void digit(HDC dc, const TimeState* s, int x, int which) {
  if (s->ids[which]) DrawImageResource(dc, x, 0, GetInstanceHandle(), s->ids[which], 0);
}

void paint_number(HDC dc, const TimeState* s) {
  // Negative values show as 0, and only the last four digits are kept: 12345 shows as 2345.
  int v = s->value < 0 ? 0 : s->value % 10000;
  const int w = s->width;
  const int x[4] = {10, w + 11, 2 * w + 12, 3 * w + 13};
  const int d[4] = {v / 1000, v / 100 % 10, v / 10 % 10, v % 10};
  bool lead = true;
  for (int i = 0; i < 4; ++i) {
    // Leading zeros are skipped but keep their place, so 407 stays right-aligned in the last three
    // positions. The last digit is exempt, so that 0 still shows one digit.
    if (lead && d[i] == 0 && i < 3) continue;
    lead = false;
    digit(dc, s, x[i], d[i]);
  }
}

void paint_tenths(HDC dc, const TimeState* s) {
  int v = s->value < 0 ? 0 : s->value;
  const int w = s->width;
  // The hundreds of seconds appear only when not zero. 83460 gives 8, 3, separator, 4: the rest is
  // cut off, not rounded.
  if (v / 100000 % 10) digit(dc, s, 0, v / 100000 % 10);
  digit(dc, s, w + 1, v / 10000 % 10);
  digit(dc, s, 2 * w + 2, v / 1000 % 10);
  digit(dc, s, 3 * w + 3, conSeparator);
  digit(dc, s, 4 * w + 3, v / 100 % 10);
}

void paint_clock(HDC dc, const TimeState* s) {
  int v = s->value < 0 ? 0 : s->value;
  const int w = s->width;
  // 3725 seconds become 1, 2 and 5, drawn as 01, 02 and 05; hours wrap at 100.
  const int parts[3] = {v / 3600 % 100, v / 60 % 60, v % 60};
  int x = 0;
  for (int p : parts) {
    digit(dc, s, x, p / 10);
    digit(dc, s, x + w + 1, p % 10);
    digit(dc, s, x + 2 * w + 1, conSeparator);  // after the seconds too: the window cuts it
    // A group is two digits, a one-pixel gap and the separator: with w = 10 its pictures start at
    // 0, 11 and 21, and the next group at 31.
    x += 3 * w + 1;
  }
}

}  // namespace

LRESULT ctltime_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  TimeState* s = ctl_state_for<TimeState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY: ctl_state_free<TimeState>(h); return 0;
    case WM_SETCTRLIMAGES:
      if (const auto* rec = reinterpret_cast<const UtimeImages*>(lParam)) {
        s->width = rec->width;
        s->height = rec->height;
        // A null table clears all the ids, after which nothing is drawn.
        for (int i = 0; i < 11; ++i) s->ids[i] = rec->ids ? rec->ids[i] : 0;
      }
      ctl_repaint(h);
      return 0;
    case WM_COMMAND:
      // Command 1 carries the new value in lParam, as ctlTimeUpdate sends it; others are ignored.
      if (wParam == 1) {
        s->value = (int32_t)lParam;
        ctl_repaint(h);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      ctl_clear(h, dc);
      DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
      // The number style wins when both style bits are set.
      if (style & UTS_NUMBER) paint_number(dc, s);
      else if (style & UTS_SECONDS_TENTHS) paint_tenths(dc, s);
      else paint_clock(dc, s);
      EndPaint(h, &ps);
      return 0;
    }
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

void ctlTimeUpdate(HWND time, int value) { SendMessageW(time, WM_COMMAND, 1, value); }
