// The main window's procedure: commands of the children and keys into the command layer and
// the display setters, the 250 ms timer, the end of a track (posted by the engine's callback),
// device changes and the platform's suspend notice.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ctl_controls.h"
#include "dlg_dialogs.h"
#include "media_browser.h"
#include "msc_gui.h"
#include "msc_gui_state.h"
#include "msc_procmd.h"
#include "music_window.h"
#include "soc_log.h"
#include "zarnof/zarnof_chip.h"

namespace {

constexpr UINT conFavouriteString = 36;
constexpr UINT conFavouriteType = 36;
constexpr int conAnswerNo = 7;
constexpr UINT conBackPicture = 2012;
constexpr WPARAM conPowerSuspend = 4;
constexpr WPARAM conDeviceRemoved = 0x8004, conDeviceArrived = 0x8000;
constexpr LPARAM conDeviceArrivedKind = 98;
// Each channel has 11 bands of two bars, 22 bars. The first uses bars 0 to 21, bar 22 is left
// between them, and the second uses 23 to 44, so 45 bars are needed.
constexpr int conSpectrumBands = 11, conSpectrumCap = 10, conSecondChannelBar = 23;

// Null before MusicCreate has stored the block and after MusicDestroy has cleared it.
MusicWindowState* state_of(HWND hwnd) { return reinterpret_cast<MusicWindowState*>(GetWindowLongW(hwnd, GWL_USERDATA)); }

// The platform's playback task and the window timer are started together. SetTimer with an id in
// use replaces that timer, so calling this while it runs adds no second one.
void start_timer(HWND hwnd) {
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
  SetTimer(hwnd, conMusicTimer, conMusicTimerMs, nullptr);
}

void stop_timer(HWND hwnd) {
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
  KillTimer(hwnd, conMusicTimer);
}

void apply_eq() {
  if (g_MusicInfo.eq_mode == 5) MSC_ProCmd_Set_UserEq(g_MusicInfo.user_eq);
  else MSC_ProCmd_Set_EqMode(g_MusicInfo.eq_mode);
}

// Keeps engine, display and options record in step. It does not check the range: on_key_up clamps
// before calling, and on_notify passes the bar's position.
void set_volume(int32_t v) {
  MSC_ProCmd_Set_Volume(v);
  MSC_GUI_Set_NowVolume(v);
  g_MusicInfo.volume = v;
}

// result comes from a step through the list, and -1 stops the engine. Otherwise playing is posted,
// so it begins after the current message is finished.
void step_track(HWND hwnd, int32_t result) {
  if (result == -1) MSC_ProCmd_Stop();
  else PostMessageW(hwnd, WM_COMMAND, CMD_PLAY, 0);
}

void show_track() {
  const char16_t* name = MSC_ProCmd_Get_FileName();
  MSC_GUI_Set_FileName(name ? name : u"");
  const char16_t* artist = MSC_ProCmd_Get_Artist();
  const char16_t* album = MSC_ProCmd_Get_Album();
  MSC_GUI_Set_Artist(artist && artist[0] ? artist : u"No Artist");
  MSC_GUI_Set_Album(album && album[0] ? album : u"No Album");
  MSC_GUI_Set_Index(MSC_ProCmd_Get_IndexNum(), MSC_ProCmd_Get_TotalNum());
  const char16_t* path = MSC_ProCmd_Get_FilePath();
  MSC_GUI_Lrc_SetFile(path ? path : u"");
  MSC_GUI_Set_TotalTime(MSC_ProCmd_Get_TotalTime());
  MSC_GUI_Set_NowTime(0);
}

void play_current(HWND hwnd, MusicWindowState* s) {
  if (MSC_ProCmd_Play_Track(MusicPlayDone) < 0) return;  // the file is gone
  start_timer(hwnd);
  apply_eq();
  show_track();
  ctlFreqSpecrum(g_hFreq, SpectrumCallBack);
  consel_audio_setextramode(2);
  // ctlBtnReset goes with playing and ctlBtnSet with paused or ended throughout the window's
  // handlers.
  ctlBtnReset(g_hPPBotton);
  ctlTurnSetButton(g_hTurnAB, 0);
  InvalidateRect(g_hTurnAB, nullptr, FALSE);
  s->track_ended = 0;
  // Starting a track during suspend repeats the clock and voltage calls of WM_POWERBROADCAST, so
  // that they also follow the new start.
  if (s->suspended == 1) {
    consel_audio_setclock(haudioctl, 0);
    SetChipCoreVoltageLevel(0);
  }
}

void play_pause(HWND hwnd, MusicWindowState* s) {
  switch (MSC_ProCmd_Get_State()) {
    case CONSEL_AUDIO_PAUSED:
      // After an end of track the button steps to the next one instead of resuming. The flag is
      // cleared when play_current gets a track started.
      if (s->track_ended) {
        step_track(hwnd, MSC_ProCmd_Next_Track());
      } else {
        MSC_ProCmd_Rerume();
        start_timer(hwnd);
      }
      break;
    case CONSEL_AUDIO_PLAYING:
      MSC_ProCmd_Pause();
      stop_timer(hwnd);
      break;
    default: break;
  }
}

// The end of a track, on the window thread: stop, step the list, play the next when there is one.
void track_ended(HWND hwnd, MusicWindowState* s) {
  MSC_ProCmd_Stop();
  KillTimer(hwnd, conMusicTimer);
  // Posted, not sent: play_current has to run after the button and the flag are set below, because
  // it resets the one and clears the other. Sent, it would leave a playing track marked as ended.
  if (MSC_ProCmd_Play_Done() == 0) PostMessageW(hwnd, WM_COMMAND, CMD_PLAY, 0);
  ctlBtnSet(g_hPPBotton);
  s->track_ended = 1;
}

void open_browser(HWND hwnd) {
  char16_t* buffer = music_result_buffer();
  if (!buffer) return;
  int r = MSC_GUI_Show_Menu(buffer);
  if (r > 0) {
    MSC_ProCmd_FillTracklist(buffer, g_MusicInfo.play_mode);
    PostMessageW(hwnd, WM_COMMAND, CMD_PLAY, 0);
  }
  // Freed before DestroyWindow can run. That call frees the window's state block, so on_command
  // must not use s after open_browser.
  free(buffer);
  // Back past the browser's root: the program ends through its window's destruction.
  if (r < 0) DestroyWindow(hwnd);
}

void add_favourite(HWND hwnd) {
  char16_t text[conLoadStringUnits + 1] = {};
  LoadStringW(g_hInstance, conFavouriteString, text, conLoadStringUnits);
  if (MessageBoxW(hwnd, text, nullptr, conFavouriteType) == conAnswerNo) return;
  MSC_ProCmd_Init_Favor();
  MSC_ProCmd_Set_Favor(-1);
  MSC_ProCmd_Deinit_Favor();
}

// An accepted dialog makes the user equaliser the current mode. Otherwise the preset shown on the
// button is sent to the engine again; if the button shows 5, nothing is sent.
void user_eq() {
  if (OpenUserEQ(g_MusicInfo.user_eq)) {
    g_MusicInfo.eq_mode = 5;
    ctlTurnSetButton(g_hTurnEQ, 5);
  } else if (ctlTurnGetButton(g_hTurnEQ) != 5) {
    MSC_ProCmd_Set_EqMode(ctlTurnGetButton(g_hTurnEQ));
  }
}

void on_command(HWND hwnd, MusicWindowState* s, int command, LPARAM lParam) {
  switch (command) {
    case CMD_SETTINGS:
      ShowMenu(g_hInstance, hwnd);
      // The popup writes its choices to g_MusicInfo, so the buttons and the display area are
      // brought up to date once it closes.
      ctlTurnSetButton(g_hTurnEQ, g_MusicInfo.eq_mode);
      ctlTurnSetButton(g_hTurnRand, g_MusicInfo.play_mode);
      MSC_GUI_Set_DisplayMode(g_MusicInfo.display_mode);
      break;
    case CMD_FAVOURITE: add_favourite(hwnd); break;
    case CMD_BROWSER: open_browser(hwnd); break;
    case CMD_VOLSWAP: MSC_GUI_Vol_Alter(); break;
    case CMD_PREV: step_track(hwnd, MSC_ProCmd_Prev_Track()); break;
    case CMD_PLAYPAUSE: play_pause(hwnd, s); break;
    case CMD_NEXT: step_track(hwnd, MSC_ProCmd_Next_Track()); break;
    case CMD_PLAYLIST: {
      int row = OpenPlayList();
      if (row >= 0) {
        MSC_ProCmd_Set_IndexNum(row);
        PostMessageW(hwnd, WM_COMMAND, CMD_PLAY, 0);
      }
      break;
    }
    case CMD_EQ:
      if (lParam < 0 || lParam > 5) break;
      g_MusicInfo.eq_mode = (int32_t)lParam;
      apply_eq();
      break;
    case CMD_AB:
      // 1 sets the start at the current time, 2 the end, and 0 clears the range.
      if (lParam == 1) MSC_ProCmd_Set_AB_Start(MSC_ProCmd_Get_NowTime());
      else if (lParam == 2) MSC_ProCmd_Set_AB_End(MSC_ProCmd_Get_NowTime());
      else if (lParam == 0) MSC_ProCmd_Clear_AB();
      break;
    case CMD_USEREQ: user_eq(); break;
    case CMD_PLAYMODE:
      if (lParam < 0 || lParam > 4) break;
      MSC_ProCmd_Set_PlayMode((int32_t)lParam);
      g_MusicInfo.play_mode = (int32_t)lParam;
      break;
    case CMD_PLAY: play_current(hwnd, s); break;
    case CMD_DISPLAY:
      MSC_GUI_Set_DisplayMode(MSC_GUI_Get_DisplayMode() ? 0 : 1);
      g_MusicInfo.display_mode = MSC_GUI_Get_DisplayMode();
      break;
    case CMD_TRACK_END: track_ended(hwnd, s); break;
    default: break;
  }
}

void on_timer(MusicWindowState* s) {
  int32_t now = std::min(MSC_ProCmd_Get_NowTime(), MSC_ProCmd_Get_TotalTime());
  MSC_GUI_Set_NowTime(now);
  MSC_GUI_Update_Freq();
  MSC_GUI_Update_Lrc(now);
  MSC_ProCmd_Process_AB();
  // The volume display gives way to the position display after conVolumeShownTicks timer ticks,
  // and the count goes back to 0 once it is hidden.
  if (MSC_GUI_Vol_State()) {
    if (++s->volume_ticks >= conVolumeShownTicks) {
      MSC_GUI_Vol_Alter();
      s->volume_ticks = 0;
    }
  } else {
    s->volume_ticks = 0;
  }
  uint32_t state = (uint32_t)MSC_ProCmd_Get_State();
  // Told on a change of state rather than at each tick: automatic power-off is suspended while
  // playing and restarted for any other state.
  if (state != s->last_state) {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, state == CONSEL_AUDIO_PLAYING ? ZAR_TASK_SUSPEND : ZAR_TASK_RESTART);
    s->last_state = state;
  }
}

void on_notify(HWND hwnd, const NMHDR* h) {
  if (!h) return;
  if (h->code == NM_TRACKBAR_CHANGING && h->idFrom == IDC_VOLBAR) {
    set_volume((int32_t)SendMessageW(g_hVolbar, TBM_GETPOS, 0, 0));
  } else if (h->code == NM_RELEASEDCAPTURE && h->idFrom == IDC_POSBAR) {
    MSC_ProCmd_Clear_AB();
    ctlTurnSetButton(g_hTurnAB, 0);
    // The bar counts seconds and the engine milliseconds: position 83 seeks to 83000.
    MSC_ProCmd_Seek((int32_t)SendMessageW(g_hTrackbar, TBM_GETPOS, 0, 0) * 1000);
    ctlBtnReset(g_hPPBotton);
    start_timer(hwnd);
  } else if (h->code == NM_RELEASEDCAPTURE && h->idFrom == IDC_VOLBAR) {
    set_volume((int32_t)SendMessageW(g_hVolbar, TBM_GETPOS, 0, 0));
  }
}

void on_key_down(HWND hwnd, WPARAM key) {
  switch (key) {
    case 18: PostMessageW(hwnd, WM_COMMAND, CMD_SETTINGS, 0); break;
    case 27: PostMessageW(hwnd, WM_COMMAND, CMD_BROWSER, 0); break;
    case 34:
      MSC_GUI_Vol_Onoff(0);
      step_track(hwnd, MSC_ProCmd_Next_Track());
      break;
    case 37:
      MSC_GUI_Vol_Onoff(0);
      step_track(hwnd, MSC_ProCmd_Prev_Track());
      break;
    case 250:
      // play_pause does not touch the button, so the key turns it here. The state is read before
      // the posted command changes it: paused now means playing next.
      if (MSC_ProCmd_Get_State() == CONSEL_AUDIO_PAUSED) ctlBtnReset(g_hPPBotton);
      else ctlBtnSet(g_hPPBotton);
      PostMessageW(hwnd, WM_COMMAND, CMD_PLAYPAUSE, 0);
      break;
    default: break;
  }
}

void on_key_up(WPARAM key) {
  int step = key == 38 || key == 179 ? 1 : key == 40 || key == 180 ? -1 : 0;
  if (!step) return;
  MSC_GUI_Vol_Onoff(1);
  // The clamp holds the ends: a step down from 0 gives -1 and is set to 0.
  set_volume(std::clamp(g_MusicInfo.volume + step, 0, conMusicMaxVolume));
}

LRESULT on_device_change(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  soc_log_info("WM_DEVICECHANGE\n");
  int state = MSC_ProCmd_Get_State();
  // Removal pauses a playing track and arrival resumes a paused one; in other states the event
  // changes nothing.
  if (wParam == conDeviceRemoved && lParam == 0 && state == CONSEL_AUDIO_PLAYING) {
    ctlBtnSet(g_hPPBotton);
    MSC_ProCmd_Pause();
    stop_timer(hwnd);
  } else if (wParam == conDeviceArrived && lParam == conDeviceArrivedKind && state == CONSEL_AUDIO_PAUSED) {
    ctlBtnReset(g_hPPBotton);
    MSC_ProCmd_Rerume();
    start_timer(hwnd);
  }
  return 1;
}

LRESULT MusicCreate(HWND hwnd) {
  auto* s = static_cast<MusicWindowState*>(calloc(1, sizeof(MusicWindowState)));
  if (!s) return -1;
  SetWindowLongW(hwnd, GWL_USERDATA, (LONG_PTR)s);
  g_hMainWnd = hwnd;
  // The options come first: the command layer starts with the loaded play mode, and the volume
  // calls below use the loaded volume.
  LoadOptions();
  MSC_ProCmd_Init(g_MusicInfo.play_mode);
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
  MSC_GUI_Set_MaxVolume(conMusicMaxVolume);
  MSC_GUI_Set_NowVolume(g_MusicInfo.volume);
  MSC_ProCmd_Set_Volume(g_MusicInfo.volume);
  return 0;
}

// The saved index and last name need the list, and the engine must be stopped (no more
// end-of-track calls) before the state block goes.
void MusicDestroy(HWND hwnd) {
  const char16_t* name = MSC_ProCmd_Get_FileName();
  g_MusicInfo.saved_index = name ? MSC_ProCmd_Get_IndexNum() : 0;  // 0: no track in the list
  if (name) {
    // Stops one unit short to leave room for the end. Without a track the text already in
    // last_track is kept.
    size_t n = 0;
    while (n + 1 < std::size(g_MusicInfo.last_track) && name[n]) ++n;
    memcpy(g_MusicInfo.last_track, name, n * 2);
    g_MusicInfo.last_track[n] = 0;
  }
  SaveOptions();
  KillTimer(hwnd, conMusicTimer);
  MSC_ProCmd_Deinit();
  MusicWindowState* s = state_of(hwnd);
  // Cleared before the block is freed, so a later message finds no state instead of a dangling
  // pointer.
  SetWindowLongW(hwnd, GWL_USERDATA, 0);
  free(s);
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
  PostQuitMessage(0);
  PostQuitMessage(0);  // a nested loop running then ends too
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRectAlpha(dc, &r, 0);
  DrawPngResource(dc, 140, 5, g_hInstance, conBackPicture);
  EndPaint(hwnd, &ps);
}

}  // namespace

// The caller owns the buffer and releases it with free; null means the allocation failed and has
// been logged.
char16_t* music_result_buffer() {
  auto* buffer = static_cast<char16_t*>(malloc(MSC_FILL_BUFFER_BYTES));
  if (!buffer) SOC_ERR("alloc failed \n");
  else memset(buffer, 0, conMusicResultUnits);
  return buffer;
}

// Posting hands the work to the window thread, so the engine is not stopped from within its own
// callback.
void MusicPlayDone(ConselAudio*, uint32_t, OMX_Audio_Dec_AppPriv*) {
  PostMessageW(g_hMainWnd, WM_COMMAND, CMD_TRACK_END, 0);
}

void SpectrumCallBack(int32_t* heights, int bars) {
  if (!heights || bars < conSecondChannelBar + 2 * conSpectrumBands) return;
  int32_t left[16] = {}, right[16] = {};
  MSC_ProCmd_Get_Spectrum(left, right);
  bool playing = MSC_ProCmd_Get_State() == CONSEL_AUDIO_PLAYING;
  const int32_t* channel[2] = {left, right};
  const int first_bar[2] = {0, conSecondChannelBar};
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < conSpectrumBands; ++i) {
      int32_t level = std::clamp(channel[c][i], 0, conSpectrumCap) * 10;
      // Bars go in pairs. Band 3 of the second channel writes bar 23 + 6 = 29, and its companion
      // is bar 30.
      heights[first_bar[c] + 2 * i] = level;
      // A band value of 4 gives level 40, and the companion gets 60 less 0 to 39, so 21 to 60. A
      // zero level is kept apart because rand() % 0 is undefined. When not playing, the companion
      // keeps its old height.
      if (playing) heights[first_bar[c] + 2 * i + 1] = level ? level + level / 2 - rand() % level : 0;
    }
  }
}

int MSC_GUI_Show_Menu(char16_t* buffer) {
  char16_t filter[sizeof contcMusicFileSpec / 2];
  memcpy(filter, contcMusicFileSpec, sizeof filter);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = 80;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = conMusicResultUnits;
  ofn.lpstrInitialDir = u"D:\\";
  ofn.Flags = OFN_ALLOWMULTISELECT;
  return OpenMedia(&ofn);
}

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE has been handled, so the first switch takes the messages that work
  // without the block or check for it, and the second relies on it.
  MusicWindowState* s = state_of(hwnd);
  switch (msg) {
    case WM_CREATE: return MusicCreate(hwnd);
    case WM_DESTROY:
      if (s) MusicDestroy(hwnd);
      return 0;
    case WM_PAINT: paint(hwnd); return 0;
    case WM_LBUTTONDOWN: return 0;
    case WM_POWERBROADCAST:
      if (!s) return 0;
      if (wParam == conPowerSuspend) {
        // Remembered so that play_current can repeat the two calls below; another power event
        // clears it.
        s->suspended = 1;
        soc_log_info("suspend\n");
        LRESULT r = consel_audio_setclock(haudioctl, 0);
        SetChipCoreVoltageLevel(0);
        return r;
      }
      s->suspended = 0;
      return 0;
    case WM_DEVICECHANGE: return on_device_change(hwnd, wParam, lParam);
    default: break;
  }
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COMMAND: on_command(hwnd, s, LOWORD(wParam), lParam); return 0;
    case WM_NOTIFY: on_notify(hwnd, reinterpret_cast<const NMHDR*>(lParam)); return 0;
    case WM_TIMER:
      if (wParam == conMusicTimer) on_timer(s);
      return 0;
    case WM_KEYDOWN: on_key_down(hwnd, wParam); return 0;
    case WM_KEYUP: on_key_up(wParam); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
