// "Ufreq": the spectrum, bars of one picture clipped to their heights above a bottom line, the
// heights coming from the owner's callback at each refresh.
#include "ctl_controls.h"
#include "ctl_state.h"

namespace {

struct FreqState {
  UfreqImages img;
  // Owned by this block and holding img.bars entries; null exactly when img.bars is 0, which paint
  // relies on when it indexes it.
  int32_t* heights;  // one per bar
  UfreqHeightProc callback;
};

constexpr uint32_t conMaxBars = 1024;
constexpr int conFirstBarX = 6;

// Clears the old layout first, so a null record or more than 1024 bars leaves an empty control
// with no background. New heights start at zero and show no bars until a refresh fills them.
void take_layout(FreqState* s, const UfreqImages* rec) {
  free(s->heights);
  s->heights = nullptr;
  s->img = {};
  if (!rec || rec->bars > conMaxBars) return;
  s->img = *rec;
  if (rec->bars) s->heights = static_cast<int32_t*>(calloc(rec->bars, sizeof(int32_t)));
  // Without the array the bar count must drop to 0, or paint would read through null; the
  // background is still drawn.
  if (!s->heights) s->img.bars = 0;
}

void paint(HWND h, const FreqState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HINSTANCE inst = GetInstanceHandle();
  if (s->img.background) DrawImageResource(dc, 0, 0, inst, s->img.background, 0);
  const int bottom = (int)s->img.bottom;
  int x = conFirstBarX;
  for (uint32_t i = 0; i < s->img.bars; ++i, x += (int)s->img.distance) {
    int height = s->heights[i] < 0 ? 0 : s->heights[i];
    if (!height) continue;
    // The picture stays at y = 0 and only the clip grows upwards: with bottom 100 and height 30,
    // its rows 70 to 99 show. Bars start at x = 6 and step by distance.
    ctl_draw_clipped(dc, {x, bottom - height, x + (int)s->img.bar_width, bottom}, x, 0, s->img.bar);
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ctlfreq_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  FreqState* s = ctl_state_for<FreqState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY:
      // The array goes first, since its only pointer is in the block freed next.
      free(s->heights);
      ctl_state_free<FreqState>(h);
      return 0;
    case WM_SETCTRLIMAGES:
      take_layout(s, reinterpret_cast<const UfreqImages*>(lParam));
      ctl_repaint(h);
      return 0;
    case WM_TIMER: ctlFreqUpdate(h); return 0;
    case WM_LBUTTONDOWN:
      PostMessageW(GetParent(h), WM_COMMAND, conCtlAreaTapCommand, 0);
      return 0;
    case WM_PAINT: paint(h, s); return 0;
    case WM_COMMAND: return 0;
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

void ctlFreqSpecrum(HWND freq, UfreqHeightProc callback) {
  if (auto* s = IsWindow(freq) ? ctrl_state<FreqState>(freq) : nullptr) s->callback = callback;
}

void ctlFreqUpdate(HWND freq) {
  auto* s = IsWindow(freq) ? ctrl_state<FreqState>(freq) : nullptr;
  if (!s) return;
  // With no callback the last heights are kept and drawn again.
  if (s->callback && s->heights) s->callback(s->heights, (int)s->img.bars);
  ctl_repaint(freq);
}

void ctlFreqPause(HWND freq) { SendMessageW(freq, WM_COMMAND, 2, 0); }
void ctlFreqResume(HWND freq) { SendMessageW(freq, WM_COMMAND, 3, 0); }
