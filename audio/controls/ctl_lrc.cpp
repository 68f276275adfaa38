// "Ulrc": five lines of the track's lyrics around the one due now, the current one in red;
// string 13 when the track has no lyrics file beside it.
#include "consel_lrc.h"
#include "ctl_controls.h"
#include "ctl_state.h"
#include "ctl_text.h"
#include "zarnof/zarnof_file.h"

namespace {

constexpr int conLrcLines = 5;
constexpr int conLrcTextUnits = 780;
constexpr UINT conNoLyricsString = 13;
constexpr COLORREF conCurrentLineColour = 255;  // red

struct LrcSlot {
  RECT rect;
  WCHAR text[conLrcTextUnits];
};

struct LrcState {
  // Opened for the first lyrics file found, reused for later tracks and closed on WM_DESTROY.
  ConselLrcHandle* lrc;
  uint32_t word;
  ConselLrcNode node;
  int32_t ms;
  int32_t count;
  int32_t no_lyrics;
  int32_t lines;
  // Index of the line due at ms, or -1 before any lines are loaded.
  int32_t current;
  int32_t per_line;
  WCHAR path[conLrcTextUnits];
  LrcSlot slot[conLrcLines];
};

// Multiplies before dividing, so the rounding is spread over the bands and they meet without gaps:
// a height of 103 is cut at 0, 20, 41, 61, 82 and 103.
void cut_bands(HWND h, LrcState* s) {
  RECT r;
  GetClientRect(h, &r);
  int height = r.bottom - r.top;
  for (int i = 0; i < conLrcLines; ++i)
    s->slot[i].rect = {r.left, r.top + i * height / conLrcLines, r.right, r.top + (i + 1) * height / conLrcLines};
}

void load_lines(LrcState* s) {
  // Emptied first, because the loop below skips lines that do not exist or fail to load, and paint
  // takes an empty slot as nothing to draw.
  for (LrcSlot& slot : s->slot) slot.text[0] = 0;
  if (s->no_lyrics || !s->lrc) return;
  s->count = consel_lrc_getnodecount(s->lrc);
  s->current = consel_lrc_loadlrcnode(s->lrc, s->ms, &s->node);
  for (int i = 0; i < conLrcLines; ++i) {
    int n = s->current - 2 + i;
    if (n < 0 || n >= s->count || consel_lrc_loadlrcnodeex(s->lrc, n, &s->node) != 0) continue;
    // At most 779 units and the terminator in each slot.
    int units = ctl_text_from_8bit(s->node.text, s->node.length, s->slot[i].text, conLrcTextUnits - 1);
    s->slot[i].text[units] = 0;
  }
}

// The track's lyrics file: its path with the extension "lrc". 1 when there is none.
int take_layout(HWND h, LrcState* s, const UlrcImages* rec) {
  // Starts from "no lyrics", so that a null record, a null path, a file that does not open or a
  // failed consel_lrc_play all end in that state without further handling.
  s->path[0] = 0;
  s->no_lyrics = 1;
  s->current = -1;
  if (rec) s->word = rec->word;
  if (rec && rec->path) {
    // The extension is changed in this copy, leaving the owner's string as it was.
    lstrcpynW(s->path, rec->path, conLrcTextUnits);
    share_ChangeFileExt(u"lrc", s->path, conLrcTextUnits);
    // Opened only to learn whether the file can be read; the handle is closed at once and
    // consel_lrc_play gets the path.
    HANDLE f = CreateFileW(s->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    if (f != INVALID_HANDLE_VALUE && f != 0) {
      CloseHandle(f);
      if (!s->lrc) s->lrc = consel_lrc_open();
      if (s->lrc && consel_lrc_play(s->lrc, s->path) == 0) s->no_lyrics = 0;
    }
  }
  // Must follow the decision on no_lyrics, which load_lines reads: without lyrics it just blanks
  // the previous track's lines.
  load_lines(s);
  ctl_repaint(h);
  return s->no_lyrics;
}

void paint(HWND h, LrcState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ctl_clear(h, dc);
  SelectObject(dc, GetStockObject(104));
  SetBkMode(dc, 1);
  if (s->no_lyrics) {
    WCHAR text[64];
    int n = LoadStringW(GetInstanceHandle(), conNoLyricsString, text, 64);
    RECT r;
    GetClientRect(h, &r);
    if (n > 0) DrawTextW(dc, text, n, &r, 5);
  } else {
    for (int i = 0; i < conLrcLines; ++i) {
      if (!s->slot[i].text[0]) continue;
      COLORREF before = 0;
      // Only the middle slot is coloured; the former colour is put back for the lines below it.
      if (i == conLrcLines / 2) before = SetTextColor(dc, conCurrentLineColour);
      DrawTextW(dc, s->slot[i].text, -1, &s->slot[i].rect, 5);
      if (i == conLrcLines / 2) SetTextColor(dc, before);
    }
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ctlLrc_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  LrcState* s = ctl_state_for<LrcState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      s->lines = conLrcLines;
      s->current = -1;
      // The block starts zeroed, which would mean that lyrics are present; this makes paint show
      // the string until a track is set.
      s->no_lyrics = 1;
      s->per_line = share_GetFontCount(h);
      cut_bands(h, s);
      return 0;
    case WM_DESTROY:
      // Closed before the block that holds the handle is freed.
      if (s->lrc) consel_lrc_close(s->lrc);
      ctl_state_free<LrcState>(h);
      return 0;
    case WM_SETCTRLIMAGES: return take_layout(h, s, reinterpret_cast<const UlrcImages*>(lParam));
    case WM_COMMAND:
      // Commands 2 and 3 return before the reload; other commands refresh just as the timer does.
      if (wParam == 2 || wParam == 3) return 0;
      [[fallthrough]];
    case WM_TIMER:
      load_lines(s);
      ctl_repaint(h);
      return 0;
    case WM_LBUTTONDOWN:
      PostMessageW(GetParent(h), WM_COMMAND, conCtlAreaTapCommand, 0);
      return 0;
    case WM_PAINT: paint(h, s); return 0;
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

void ctlLrcUpdate(HWND lyrics, int32_t ms) {
  auto* s = IsWindow(lyrics) ? ctrl_state<LrcState>(lyrics) : nullptr;
  if (!s) return;
  // Kept in the block, so that later timer refreshes look up the same time until the next update.
  s->ms = ms;
  load_lines(s);
  ctl_repaint(lyrics);
}

void ctlLrcPause(HWND lyrics) { SendMessageW(lyrics, WM_COMMAND, 2, 0); }
void ctlLrcResume(HWND lyrics) { SendMessageW(lyrics, WM_COMMAND, 3, 0); }
