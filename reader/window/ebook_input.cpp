// The reader's input: keys, taps and vertical drags that turn pages, and the volume from the
// keys or the volume bar.
#include "consel_volume.h"
#include "ebook_window.h"

namespace {

// Turns keys, taps, drags and the volume bar into page turns and volume changes. A press lives in
// downx, downy and moved: HandleDown records it, HandleMove may spend it on one page turn, and
// HandleUp treats an unspent press as a tap, then clears it. Volume changes from the keys and from
// the bar both go through Ebookctl_setvolume.
constexpr int conDragTurn = 20;  // a vertical move past this turns one page per press
constexpr int conTapPrevTop = 56, conTapPrevBottom = 215;
constexpr int conTapNextTop = 260, conTapNextBottom = 412;
constexpr int conMixerVolume = 1;

// Each half is sign-extended, since a captured drag can leave the window: 0xFFFE reads as -2, not
// 65534.
int x_of(LPARAM lParam) { return (int)(int16_t)(lParam & 0xFFFF); }
int y_of(LPARAM lParam) { return (int)(int16_t)((lParam >> 16) & 0xFFFF); }

void command(HWND hwnd, UINT id) { SendMessageW(hwnd, WM_COMMAND, id, 0); }

}  // namespace

void Ebookctl_setvolume(int value) {
  // Out-of-range values are refused, not clamped, so a step past either end does nothing. An
  // unchanged value returns too, which ends the round if moving the bar below sends a notice back.
  if (value < 0 || value > conEbookVolumeMax || value == g_iVoice) return;
  g_iVoice = value;
  if (g_hVoiceSz) SendMessageW(g_hVoiceSz, TBM_SETPOS, 1, value);
  SetSystemMetrics(SM_ZAR_VOLUME, value);
  // The hardware volume is read after the new setting is stored, so this order matters.
  consel_audio_volumn(GetSystemMetrics(SM_ZAR_HWVOLUME), conMixerVolume);
  if (g_hVoiceSz) InvalidateRect(g_hVoiceSz, nullptr, FALSE);
}

LRESULT Ebookctl_Notify(Ebook_Window*, const NMHDR* hdr) {
  if (!hdr || hdr->idFrom != (UINT_PTR)conEbookVolumeBarId || !g_hVoiceSz) return 0;
  Ebookctl_setvolume((int)SendMessageW(g_hVoiceSz, TBM_GETPOS, 1, 0));
  return 0;
}

LRESULT OnKeydown(Ebook_Window*, WPARAM key) {
  // Handled on key down, so a held key repeats and the volume keeps moving. The page keys act on
  // release and turn once per press.
  if (key == 38 || key == 179) Ebookctl_setvolume(g_iVoice + 1);
  else if (key == 40 || key == 180) Ebookctl_setvolume(g_iVoice - 1);
  return 0;
}

LRESULT OnKeyup(HWND hwnd, Ebook_Window*, WPARAM key) {
  switch (key) {
    case 34: command(hwnd, EBOOK_CMD_PAGEDOWN); break;
    case 37: command(hwnd, EBOOK_CMD_PAGEUP); break;
    case 250:
      command(hwnd, EBOOK_CMD_TTS);
      if (hButton) InvalidateRect(hButton, nullptr, FALSE);
      break;
    case 18: command(hwnd, EBOOK_CMD_VOLUME); break;
    case 27: command(hwnd, EBOOK_CMD_BACK); break;
    default: break;
  }
  return 0;
}

void Ebookctl_HandleDown(Ebook_Window* w, LPARAM lParam) {
  w->downx = x_of(lParam);
  w->downy = y_of(lParam);
  w->moved = 0;
  SetCapture(w->view.window);
}

void Ebookctl_HandleMove(Ebook_Window* w, LPARAM lParam) {
  // A negative downy means no press is being followed.
  if (w->downy < 0 || w->moved) return;
  int dy = y_of(lParam) - w->downy;
  // A move of exactly 20 does nothing; 21 downwards goes to the next page, 21 upwards to the
  // previous one.
  if (dy > conDragTurn) {
    w->moved = 1;
    Ebookctl_pagedown(w);
  } else if (dy < -conDragTurn) {
    w->moved = 1;
    Ebookctl_pageup(w);
  }
}

void Ebookctl_HandleUp(Ebook_Window* w, LPARAM) {
  if (GetCapture() == w->view.window) ReleaseCapture();
  // The tap is judged by where the press began, not where it ended. Heights 216 to 259 lie between
  // the two zones and do nothing.
  if (w->downy >= 0 && !w->moved) {
    if (w->downy >= conTapPrevTop && w->downy <= conTapPrevBottom) Ebookctl_pageup(w);
    else if (w->downy >= conTapNextTop && w->downy <= conTapNextBottom) Ebookctl_pagedown(w);
  }
  w->downx = w->downy = -1;
  w->moved = 0;
}
