// The display setters: track texts, times, volume, the spectrum or lyrics area and the swap of
// the volume bar with the position bar.
#include "ctl_controls.h"
#include "msc_gui.h"
#include "music_window.h"

namespace {

int g_display_mode;
int g_volume_shown;
// The last values set: volume in its own units, times in milliseconds. They are kept so that
// show_volume and hide_volume can redraw a display that comes back to the front.
int32_t g_now_volume, g_max_volume, g_now_ms, g_total_ms;

void set_bar(HWND bar, int32_t position) { SendMessageW(bar, TBM_SETPOS, 1, position); }
// The low word of lParam is the minimum, 0, and the high word the maximum: 300 seconds go out as
// 0x012C0000. The maximum therefore has to fit in 16 bits.
void set_range(HWND bar, int32_t max) { SendMessageW(bar, TBM_SETRANGE, 1, (LPARAM)((uint32_t)max << 16)); }

// The volume and position displays occupy the same places in the window, so raising one set of
// three covers the other; hide_volume is the mirror image.
void show_volume() {
  g_volume_shown = 1;
  BringWindowToTop(g_hVolbar);
  BringWindowToTop(g_hNowVol);
  BringWindowToTop(g_hMaxVol);
  ctlTimeUpdate(g_hMaxVol, g_max_volume);
  ctlTimeUpdate(g_hNowVol, g_now_volume);
  set_bar(g_hVolbar, g_now_volume);
}

void hide_volume() {
  g_volume_shown = 0;
  BringWindowToTop(g_hTrackbar);
  BringWindowToTop(g_hTimeNow);
  BringWindowToTop(g_hTimeTotal);
  ctlTimeUpdate(g_hTimeTotal, g_total_ms / 1000);
  ctlTimeUpdate(g_hTimeNow, g_now_ms / 1000);
  set_bar(g_hTrackbar, g_now_ms / 1000);
}

}  // namespace

void MSC_GUI_Set_NowTime(int32_t ms) {
  ctlTimeUpdate(g_hTimeNow, ms / 1000);
  set_bar(g_hTrackbar, ms / 1000);
  g_now_ms = ms;
}

void MSC_GUI_Set_TotalTime(int32_t ms) {
  ctlTimeUpdate(g_hTimeTotal, ms / 1000);
  set_range(g_hTrackbar, ms / 1000);
  g_total_ms = ms;
}

void MSC_GUI_Set_NowVolume(int32_t v) {
  ctlTimeUpdate(g_hNowVol, v);
  set_bar(g_hVolbar, v);
  g_now_volume = v;
}

void MSC_GUI_Set_MaxVolume(int32_t v) {
  ctlTimeUpdate(g_hMaxVol, v);
  set_range(g_hVolbar, v);
  g_max_volume = v;
}

void MSC_GUI_Set_FileName(const char16_t* text) { SendMessageW(g_hStaticMusicName, WM_SETTEXT, 0, (LPARAM)text); }
void MSC_GUI_Set_Artist(const char16_t* text) { SendMessageW(g_hStaticArtistName, WM_SETTEXT, 0, (LPARAM)text); }
void MSC_GUI_Set_Album(const char16_t* text) { SendMessageW(g_hStaticAlbumName, WM_SETTEXT, 0, (LPARAM)text); }

// 12045 becomes 2045, and the zero after the 2 is written because a digit has started. 7 skips
// three leading zeros, and 0 still gives "0" through the unit == 1 test.
void inttotchar(char16_t* buffer, int n) {
  if (n < 0) n = 0;
  n %= 10000;
  int at = 0;
  bool started = false;
  for (int unit = 1000; unit >= 1; unit /= 10) {
    int digit = n / unit % 10;
    if (digit || started || unit == 1) {
      buffer[at++] = char16_t(u'0' + digit);
      started = true;
    }
  }
  buffer[at] = 0;
}

void MSC_GUI_Set_Index(int number, int total) {
  char16_t text[12];
  inttotchar(text, number);
  int at = 0;
  while (text[at]) ++at;
  // The slash takes the place of the first number's 0 unit. Four digits, slash, four digits and
  // the end unit make at most 10 of the 12 units.
  text[at++] = u'/';
  inttotchar(text + at, total);
  SendMessageW(g_hStaticIndex, WM_SETTEXT, 0, (LPARAM)text);
}

void MSC_GUI_Set_DisplayMode(int mode) {
  if (mode == 0) BringWindowToTop(g_hFreq);
  else if (mode == 1) BringWindowToTop(g_hLrc);
  else return;
  g_display_mode = mode;
}

int MSC_GUI_Get_DisplayMode() { return g_display_mode; }

void MSC_GUI_Lrc_SetFile(const char16_t* path) {
  // SendMessageW returns after the control has handled the message, so the record can live on the
  // stack.
  UlrcImages record{path, 0};
  SendMessageW(g_hLrc, WM_SETCTRLIMAGES, 0, (LPARAM)&record);
}

void MSC_GUI_Update_Lrc(int32_t ms) { ctlLrcUpdate(g_hLrc, ms); }
void MSC_GUI_Update_Freq() { ctlFreqUpdate(g_hFreq); }

int MSC_GUI_Vol_State() { return g_volume_shown; }

// Acts on a real change alone, so repeated volume keys do not raise the windows again.
void MSC_GUI_Vol_Onoff(int on) {
  if (on == 1 && !g_volume_shown) show_volume();
  else if (on == 0 && g_volume_shown) hide_volume();
}

void MSC_GUI_Vol_Alter() {
  if (g_volume_shown) hide_volume();
  else show_volume();
}
