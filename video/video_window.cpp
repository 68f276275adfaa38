// The main window "Video": opening and closing, its children, commands, keys, the 400 ms timer,
// the client's notices and removable-media changes.
#include <cstring>

#include "player_cs_log.h"
#include "player_video.h"
#include "player_video_ui.h"
#include "soc_ui_window.h"
#include "video_subtitle.h"
#include "video_window.h"

namespace {

// Runs the player's main window: Video builds it and starts playback, and WndProc then hands
// messages to the handlers for commands, keys, timer ticks, player notices and device changes. The
// handlers share g_VideoUI, whose flags for output, overlay and tool bar decide what a key or
// click does. Closing goes in two steps: on_close stops the player, saves options and the resume
// point and gives the notification bar back, then DefWindowProcW destroys the window and
// on_destroy restores the timed tasks and the dialog.
constexpr int conBookmarkMarginMs = 5000;

// One child control: id, window class, title and its place within the main window's 800 by 480
// pixels.
struct ChildSpec {
  int id;
  const char16_t* cls;
  const char16_t* title;
  int x, y, w, h;
};

constexpr char16_t conButton[] = u"Button";
constexpr char16_t conTrackbar[] = u"msctls_trackbar32";

// In the order they are created.
constexpr ChildSpec conChildren[] = {
    {ID_VOLUMEBAR, conTrackbar, u"Volume", 210, 4, 454, 56},
    {ID_TIMEBAR, conTrackbar, u"Time", 32, 345, 736, 71},
    {ID_PREV, conButton, u"", 239, 416, 64, 64},
    {ID_PLAY, conButton, u"", 367, 416, 64, 64},
    {ID_NEXT, conButton, u"", 495, 416, 64, 64},
    {ID_EXIT, conButton, u"", 76, 0, 64, 64},
    {ID_TOOLBAR, conButton, u"", 736, 0, 64, 64},
    {ID_SCREENMODE, conButton, u"", 715, 64, 85, 70},
    {ID_HDMI, conButton, u"", 715, 134, 85, 65},
    {ID_TVOUT, conButton, u"", 715, 199, 85, 65},
    {ID_REPEAT, conButton, u"", 715, 264, 85, 65},
};

// Ids 31 to 34 are the tool-bar buttons. show_toolbar and the focus code walk this range, so the
// four ids must stay consecutive.
constexpr int conToolbarFirst = ID_SCREENMODE;
constexpr int conToolbarLast = ID_REPEAT;

UINT repeat_image(uint32_t mode) { return mode == 1 ? IDB_REPEAT_1 : mode == 2 ? IDB_REPEAT_2 : IDB_REPEAT_0; }
UINT screen_image(uint32_t mode) { return mode == CS_SCREEN_FULL ? IDB_SCREEN_FULL : IDB_SCREEN_FIT; }

void show_toolbar(bool show) {
  for (int id = conToolbarFirst; id <= conToolbarLast; ++id)
    ShowWindow(GetDlgItem(g_VideoUI.hwndMain, id), show ? SW_SHOW : SW_HIDE);
  g_VideoUI.bToolbarShown = show ? 1 : 0;
}

// Changes the item under cover that suits the output: on the LCD the backlight is off meanwhile,
// on HDMI layers are hidden before and shown after, and otherwise the change is made directly.
void on_next_prev(bool next) {
  if (VideoOnLCD()) {
    // OnPlay suspends this task when it pauses on the LCD, so changing the item from a pause has
    // to set it going again.
    if (GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_SUSPEND)
      SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
    BacklightPowerOff();
    next ? player_video_next() : player_video_prev();
    BacklightPowerOn();
  } else if (VideoOnHDMI()) {
    zarglSetLayerVisibleEx(1, 0, 0);
    zarglSetLayerVisible(0, 0);
    next ? player_video_next() : player_video_prev();
    zarglSetLayerVisibleEx(0, 0, 1);
    zarglSetLayerVisibleEx(1, 1, 0);
  } else {
    next ? player_video_next() : player_video_prev();
  }
}

void on_command(HWND hwnd, int id) {
  switch (id) {
    case ID_PLAY:
      OnPlay();
      break;
    case ID_NEXT:
      on_next_prev(true);
      break;
    case ID_PREV:
      on_next_prev(false);
      break;
    case ID_EXIT:
      // Posted, so the window closes from the message loop after this command has returned.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case ID_TOOLBAR:
      if (g_VideoUI.bToolbarShown) {
        show_toolbar(false);
        // The buttons lay over Front, which has to paint the uncovered strip.
        InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
      } else {
        show_toolbar(true);
      }
      break;
    case ID_SCREENMODE:
      g_VideoUI.dwScreenMode = g_VideoUI.dwScreenMode == CS_SCREEN_FULL ? CS_SCREEN_FIT : CS_SCREEN_FULL;
      g_VideoUI.bOptionsChanged = 1;
      player_video_set_screen_mode((int)g_VideoUI.dwScreenMode);
      SetButtonImage(ID_SCREENMODE, screen_image(g_VideoUI.dwScreenMode));
      RecalcOutVideoSize();
      break;
    case ID_HDMI:
      SwitchOutput(OUTPUT_SWITCH_HDMI, !g_VideoUI.bHDMIOn);
      break;
    case ID_TVOUT:
      if (g_VideoUI.bTVOn) {
        SwitchOutput(OUTPUT_SWITCH_TV, false);
      } else {
        // Without a cable the output stays as it was, and neither the layout nor the button
        // changes.
        if (GetSystemMetrics(SM_ZAR_TVOUTCABLE) == 0) {
          VideoMessageBox(hwnd, IDS_NO_TV_CABLE, MB_ICONHAND);
          return;
        }
        SwitchOutput(OUTPUT_SWITCH_TV, true);
        SetChildWindowPosForTV();
        if (g_VideoUI.bToolbarShown) show_toolbar(false);
      }
      UpdatePlayButton();
      break;
    case ID_REPEAT:
      // Cycles 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0.
      g_VideoUI.dwRepeatMode = (g_VideoUI.dwRepeatMode + 1) % 3;
      g_VideoUI.bOptionsChanged = 1;
      SetButtonImage(ID_REPEAT, repeat_image(g_VideoUI.dwRepeatMode));
      player_list_set_repeat((int)g_VideoUI.dwRepeatMode);
      break;
    default:
      break;
  }
}

void volume_key(bool up) {
  int v = VideoVolumeStep(player_video_get_volume(), up, VideoOnHDMI());
  player_video_set_volume(v);
  UpdateVolumeTrackbar(0, 1);
  InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
}

// The focused tool-bar button moved by step (no wrap); from outside the window, from the end.
void toolbar_focus(int step) {
  HWND focus = GetFocus();
  int id = focus ? GetDlgCtrlID(focus) : 0;
  // With step 1, focus on id 32 moves to 33, while on 34 it stays there. If no tool-bar button has
  // the focus, step 1 starts at 31 and step -1 at 34.
  if (!focus || GetParent(focus) != g_VideoUI.hwndMain || id < conToolbarFirst || id > conToolbarLast)
    id = step > 0 ? conToolbarFirst : conToolbarLast;
  else if (id + step >= conToolbarFirst && id + step <= conToolbarLast)
    id += step;
  SetFocus(GetDlgItem(g_VideoUI.hwndMain, id));
}

// Focus moves on key down. Hiding the bar, pressing the focused button and toggling play act on
// key up, so a held key does not repeat them.
void toolbar_key(HWND hwnd, UINT msg, UINT key) {
  if (msg == WM_KEYDOWN) {
    if (key == 34 || key == 40 || key == 180 || key == 182) toolbar_focus(1);
    if (key == 37 || key == 38 || key == 179 || key == 181) toolbar_focus(-1);
    return;
  }
  if (key == 8 || key == 27) {
    show_toolbar(false);
    InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
  } else if (key == 18) {
    HWND focus = GetFocus();
    int id = focus ? GetDlgCtrlID(focus) : 0;
    // Key 18 counts only while a tool-bar button has the focus. Opening the bar does not set the
    // focus, so a direction key may be needed first.
    if (focus && GetParent(focus) == g_VideoUI.hwndMain && id >= conToolbarFirst && id <= conToolbarLast)
      on_command(hwnd, id);
  } else if (key == 36 || key == 250) {
    OnPlay();
  }
}

void playing_key(HWND hwnd, UINT msg, UINT key) {
  if (msg == WM_KEYDOWN) {
    if (key == 38 || key == 179) volume_key(true);
    if (key == 40 || key == 180) volume_key(false);
    return;
  }
  switch (key) {
    case 8:
    case 27:
    case 36:
      // These three keys first leave an external output, TV before HDMI. Only with both off does
      // 36 toggle play and 8 or 27 close the window.
      if (g_VideoUI.bTVOn)
        CloseTVOut();
      else if (g_VideoUI.bHDMIOn)
        CloseHDMIOut();
      else if (key == 36)
        OnPlay();
      else
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case 18:
      if (VideoOnLCD() && !g_VideoUI.bToolbarShown) show_toolbar(true);
      break;
    case 34:
      on_next_prev(true);
      break;
    case 37:
      on_next_prev(false);
      break;
    case 250:
      OnPlay();
      break;
    default:
      break;
  }
}

// The player, the TV cable and the subtitles are served on every tick, even with the overlay
// hidden. The hiding and time-bar work at the end needs the overlay shown and an item playing or
// paused.
void on_timer() {
  player_video_timer();
  if (g_VideoUI.bTVOn && GetSystemMetrics(SM_ZAR_TVOUTCABLE) == 0) CloseTVOut();
  SubtitlePaint(0, 0, 0, 1);
  if (!g_VideoUI.bOverlayShown) return;
  uint32_t state = player_video_get_state();
  if (state != CS_STATE_PLAYING && state != CS_STATE_PAUSED) return;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives 512
  // ms. With ticks 400 ms apart, the overlay goes at the first one past 6000 ms, not exactly on
  // time.
  if (GetTickCount() - g_VideoUI.dwLastInputTick > VIDEO_HIDE_MS)
    ShowUI(0, 0);
  else if (UpdateTimeTrackbar(0, 1))
    InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
}

// Restarts the server after a time-out or its end: false when the window closes. A new
// server blanks the GUI layers, so the overlay is painted again.
bool restart_server(HWND hwnd) {
  if (!player_video_init(hwnd)) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return false;
  }
  RepaintOverlay();
  return true;
}

// Does the window's part for a notice, then passes it to player_video_message_proc. That last step
// is skipped when a restart fails, because the window is closing, and when the item is simply
// played again.
void on_player(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if ((wParam & 0xFFFF) == PLAYER_NOTIFY_ERROR) {
    if (lParam == PLAYER_ERR_CMD_TIMEOUT) {
      if (!restart_server(hwnd)) return;
      if (!player_video_server_gives_up()) {
        player_video_play(hwnd, 0, 0);
        return;
      }
      // The server ends whenever it plays this item: refused for good, no retries.
      CS_ERR("server keeps ending: item given up \n");
      // The zero count and the rewritten lParam together meet the message-box test below, and the
      // new code is also what player_video_message_proc receives. As it is not the play time-out,
      // the server just restarted is not restarted a second time.
      player_list_set_current_item_status_count(0);
      lParam = PLAYER_ERR_PLAY_REFUSED;
    }
    if (lParam == PLAYER_ERR_PLAY_TIMEOUT && !restart_server(hwnd)) return;
    // The box needs a current item whose status count is 0; with another count the error is passed
    // on without a box.
    if ((lParam == PLAYER_ERR_PLAY_REFUSED || lParam == PLAYER_ERR_PLAY_TIMEOUT) &&
        player_list_get_current(nullptr) && player_list_get_current_item_status_count() == 0)
      VideoMessageBox(hwnd, IDS_CANNOT_PLAY, MB_ICONHAND);
  } else if ((wParam & 0xFFFF) == PLAYER_NOTIFY_EOF) {
    if (VideoOnHDMI() && g_VideoUI.bOverlayShown)
      ShowUI(0, 1);
    else if (VideoOnTV() && !g_VideoUI.bOverlayShown)
      zarglFillLayer(0, 0);
  }
  player_video_message_proc(hwnd, wParam, lParam);
}

LRESULT on_device_change(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool lcd = VideoOnLCD();
  // OnPlay toggles, so the state is tested first: this case can only pause, and the next one can
  // only resume.
  if (wParam == 0x8004 && lParam == 0 && lcd) {
    if (!g_VideoUI.bOverlayShown) ShowUI(1, 0);
    RestartInputClock();
    if (player_video_get_state() == CS_STATE_PLAYING) OnPlay();
    return 1;
  }
  if (wParam == 0x8000 && lParam == SM_ZAR_TVOUTCABLE && lcd) {
    if (!g_VideoUI.bOverlayShown) ShowUI(1, 0);
    RestartInputClock();
    if (player_video_get_state() == CS_STATE_PAUSED) OnPlay();
    return 1;
  }
  if (wParam == 0x8004 && (lParam == SM_ZAR_USBDISK || lParam == SM_ZAR_SDCARD)) {
    // The test is on the file, not on which medium went: if the current path still exists,
    // playback goes on.
    LPCWSTR current = player_list_get_current(nullptr);
    if (current && !PathFileExistsW(current)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void on_close() {
  // Both times are read before the player is stopped and shut down; the resume point below still
  // needs them.
  uint32_t total = player_video_get_total_time();
  uint32_t position = player_video_get_current_time();
  BacklightPowerOff();
  player_video_stop();
  KillTimer(g_VideoUI.hwndMain, VIDEO_TIMER_ID);
  player_video_deinit();
  SaveOptions();
  // No mark is written within the last five seconds or for a total of 0. With a total of 60000,
  // position 54999 is saved and 55000 is not.
  if (position + conBookmarkMarginMs < total) SaveMark(player_list_get_current_index(), position);
  HWND bar = g_VideoUI.hwndNotifybar;
  if (!bar) return;
  // SendMessageW waits until the bar has handled the message. At session end it is posted instead,
  // so closing does not wait for another window.
  if (g_VideoUI.bSessionEnd) {
    CS_LOG("PostMessage WM_NOTIFYBKWND \n");
    PostMessageW(bar, WM_NOTIFYBKWND, 0, 0);
  } else {
    CS_LOG("Message WM_NOTIFYBKWND \n");
    SendMessageW(bar, WM_NOTIFYBKWND, 0, 0);
  }
  SetWindowPos(bar, 0, 0, 0, 0, 0, SWP_NOSIZE);
  SetWindowLayer(bar, (int)g_VideoUI.dwNotifybarLayer);
  ShowWindow(bar, SW_SHOW);
}

// Reverses the task states set in Video: auto power-off and backlight-off run again, and playback
// is suspended. It also turns on the backlight that on_close turned off.
void on_destroy() {
  zarglLeaveVideo();
  zarglFillLayer(0, 0xFF000000);
  BacklightPowerOn();
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
  // The dialog gets the name of the last item, so the list is read before player_list_init runs at
  // the end.
  LPCWSTR current = player_list_get_current(nullptr);
  if (current && g_HookParam.hwndDialog)
    SetGetFileNameDlgCurrentFileName(g_HookParam.hwndDialog, PathFindFileNameW(current));
  // The dialog comes back with its rows; it paints once this window has left the layer.
  if (g_HookParam.bFromDialog && IsWindow(g_HookParam.hwndDialog)) {
    ShowWindow(g_HookParam.hwndDialog, SW_SHOW);
    InvalidateRect(g_HookParam.hwndDialog, nullptr, TRUE);
  }
  player_list_init();
  g_HookParam.bFilterOff = 1;
  // When started from the dialog, the message loop must live on for it; only a direct start ends
  // the program here.
  if (!g_HookParam.bFromDialog) PostQuitMessage(0);
}

}  // namespace

void SetButtonImage(int id, UINT image) {
  HWND button = GetDlgItem(g_VideoUI.hwndMain, id);
  ZarButtonImages images{g_VideoUI.hInstance, image, {0, 0}};
  SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  InvalidateRect(button, nullptr, TRUE);
}

void SwitchOutput(int which, bool on) {
  struct Switch {
    // A pointer to member lets each row name the g_VideoUI flag that belongs to its commands and
    // images.
    uint32_t VideoUI::*flag;
    int (*open)();
    int (*close)();
    int button;
    UINT off, on;
  };
  static constexpr Switch conSwitches[] = {
      {&VideoUI::bHDMIOn, player_video_hdmi_open, player_video_hdmi_close, ID_HDMI, IDB_HDMI_OFF, IDB_HDMI_ON},
      {&VideoUI::bTVOn, player_video_tvout_open, player_video_tvout_close, ID_TVOUT, IDB_TV_OFF, IDB_TV_ON},
  };
  // The argument indexes the table directly, so the rows must keep the order of OUTPUT_SWITCH_HDMI
  // (0) and OUTPUT_SWITCH_TV (1).
  const Switch& s = conSwitches[which];
  on ? s.open() : s.close();
  g_VideoUI.*s.flag = on ? 1 : 0;
  SetButtonImage(s.button, on ? s.on : s.off);
}

void UpdatePlayButton() {
  SetButtonImage(ID_PLAY, player_video_get_state() == CS_STATE_PAUSED ? IDB_PAUSED : IDB_PLAYING);
}

// Toggles between playing and paused; in other states only the button is refreshed. On the LCD the
// playback task is suspended before the pause and restarted after the resume.
void OnPlay() {
  bool lcd = VideoOnLCD();
  if (player_video_get_state() == CS_STATE_PLAYING) {
    if (lcd) SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
    player_video_pause();
  } else if (player_video_get_state() == CS_STATE_PAUSED) {
    player_video_resume();
    if (lcd) SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
  }
  UpdatePlayButton();
}

// Returns 0 only if Front cannot be created; a control that fails is skipped. hwndMain must
// already be set, because show_toolbar finds the buttons through it.
int CreateChildWindow(HWND main, HINSTANCE instance) {
  soc_ui_register_class(u"Front", WndFrontProc, instance);
  constexpr DWORD style = WS_CHILD | WS_VISIBLE;
  HWND front = CreateWindowExW(0, u"Front", u"Front", style, 0, 0, 800, 480, main, ID_FRONT, instance, nullptr);
  if (!front) return 0;
  g_VideoUI.hwndFront = front;
  SetWindowLayer(front, 0);
  HDC dc = GetDC(front);
  RECT all{0, 0, 800, 480};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(front, dc);
  zarglFlushLayer(1);
  for (const ChildSpec& c : conChildren) {
    HWND child = CreateWindowExW(0, c.cls, c.title, style, c.x, c.y, c.w, c.h, main, (HMENU)c.id, instance, nullptr);
    if (!child) continue;
    SetWindowLayer(child, 0);
    if (c.id == ID_TIMEBAR) {
      g_VideoUI.hwndTimeBar = child;
      ZarTrackbarImages images{instance, IDB_TIME_TRACK, IDB_THUMB, IDB_TIME_DONE, 25, 25, {24, 15, 24, 0}};
      SendMessageW(child, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
    } else if (c.id == ID_VOLUMEBAR) {
      g_VideoUI.hwndVolumeBar = child;
      ZarTrackbarImages images{instance, IDB_VOLUME_TRACK, IDB_THUMB, IDB_VOLUME_DONE, 25, 25, {24, 0, 24, 0}};
      SendMessageW(child, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
    } else {
      static constexpr struct {
        int id;
        UINT image;
      } conImages[] = {{ID_PREV, IDB_PREV},         {ID_PLAY, IDB_PLAYING}, {ID_NEXT, IDB_NEXT},
                       {ID_EXIT, IDB_EXIT},         {ID_TOOLBAR, IDB_TOOLBAR}, {ID_HDMI, IDB_HDMI_OFF},
                       {ID_TVOUT, IDB_TV_OFF}};
      // Screen mode and repeat show the option in force, so the options must be loaded by now. The
      // other buttons take a fixed image from the table, which has no rows for these two.
      UINT image = c.id == ID_SCREENMODE ? screen_image(g_VideoUI.dwScreenMode)
                   : c.id == ID_REPEAT   ? repeat_image(g_VideoUI.dwRepeatMode)
                                         : 0;
      for (auto& i : conImages)
        if (i.id == c.id) image = i.image;
      ZarButtonImages images{instance, image, {0, 0}};
      SendMessageW(child, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
    }
  }
  // The children are created with WS_VISIBLE, so the tool bar has to be hidden afterwards.
  show_toolbar(false);
  g_VideoUI.bHDMIOn = 0;
  g_VideoUI.bTVOn = 0;
  return 1;
}

int Video(HINSTANCE instance, HINSTANCE, int show) {
  // Two or three slots are used: explorer is added only for a start without the dialog, and count
  // tells how many entries are valid.
  DWORD spared[3] = {FindProcess("vuzuza"), GetCurrentProcessId(), 0};
  int count = 2;
  if (!g_HookParam.bFromDialog) spared[count++] = FindProcess("explorer");
  ExitOtherProcessWindowsEx(count, spared);

  // Nothing of the dialog stays on the screen under the video layer while a choice plays.
  if (g_HookParam.bFromDialog && IsWindow(g_HookParam.hwndDialog)) ShowWindow(g_HookParam.hwndDialog, SW_HIDE);

  // Cleared before LoadOptions, since clearing later would wipe whatever that puts into g_VideoUI.
  memset(&g_VideoUI, 0, sizeof g_VideoUI);
  g_VideoUI.hInstance = instance;
  LoadOptions();

  soc_ui_register_class(u"Video", WndProc, instance);
  HWND main = CreateWindowExW(0, u"Video", u"Video", 0xCF0000, 0, 0, 800, 480, 0, 0, instance, nullptr);
  if (!main) {
    CS_ERR("CreateWindow failed \n");
    return 0;
  }
  g_VideoUI.hwndMain = main;

  // Covers the numbers 11 to 33, which must stay without gaps. IDB_WAIT_FIRST, 34, lies outside
  // and is not cached here.
  for (UINT id = IDB_TOOLBAR; id <= IDB_VOLUME_DONE; ++id) LoadBitmapToResourceCache(instance, id);
  HFONT font = (HFONT)GetStockObject(VIDEO_FONT);
  for (char16_t ch : std::u16string_view(u"0123456789:%")) LoadTTCharBmpToResourceCache(font, ch);

  player_list_set_repeat((int)g_VideoUI.dwRepeatMode);
  CreateChildWindow(main, instance);
  g_VideoUI.bOverlayShown = 1;
  g_VideoUI.dwLastInputTick = GetTickCount();
  g_VideoUI.dwLastShownSecond = GetTickCount();

  SetTimer(main, VIDEO_TIMER_ID, VIDEO_TIMER_MS, nullptr);
  // The backlight stays off while the layers and the player are set up; both branches at the end
  // turn it on again.
  BacklightPowerOff();

  HWND bar = FindWindowW(nullptr, u"Notifybar");
  if (bar) {
    g_VideoUI.hwndNotifybar = bar;
    // The bar's own layer is remembered before it is changed, so on_close can put it back. There
    // the same message is sent with 0 in place of Front's handle.
    g_VideoUI.dwNotifybarLayer = (uint32_t)GetWindowLayer(bar);
    SetWindowLayer(bar, 0);
    SendMessageW(bar, WM_NOTIFYBKWND, g_VideoUI.hwndFront, 0);
  }

  zarglEnterVideo();
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);

  if (player_video_init(main)) {
    player_video_set_screen_mode((int)g_VideoUI.dwScreenMode);
    player_video_play(main, LoadMark(), 1);
    BacklightPowerOn();
    ShowWindow(main, show);
    UpdateWindow(main);
  } else {
    BacklightPowerOn();
    // A posted close takes the same route as the exit button, so on_close and on_destroy undo the
    // setup. Video returns 0 here as well, so its result does not tell success from failure.
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
  return 0;
}

// Cases that break go on to DefWindowProcW. For WM_CLOSE that call destroys the window and so
// brings WM_DESTROY; returning 0 there would leave the window open with its player shut down.
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_PAINT: {
      // Nothing to draw (the overlay covers the window), but the region is validated.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      on_destroy();
      return 0;
    case WM_CLOSE:
      on_close();
      break;
    case WM_QUERYENDSESSION:
      if (!g_VideoUI.bOverlayShown) ShowUI(1, 0);
      if (VideoOnHDMI()) {
        g_VideoUI.bHDMIMessageBox = 1;
        uint32_t w = 0, h = 0;
        player_video_get_outresolution(&w, &h);
        zarglEnterHDMI_MessageBox((int)w, (int)h);
      }
      RestartInputClock();
      break;
    case WM_ENDSESSION:
      g_VideoUI.bSessionEnd = 1;
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Acts only when a bar is released, not at each step of a drag. The time bar's position is
      // multiplied by 1000 for the seek, so 75 becomes 75000.
      if (hdr && hdr->code == NM_RELEASEDCAPTURE) {
        if (hdr->idFrom == ID_TIMEBAR)
          player_video_set_seek((uint32_t)SendMessageW(g_VideoUI.hwndTimeBar, TBM_GETPOS, 0, 0) * 1000);
        else if (hdr->idFrom == ID_VOLUMEBAR)
          player_video_set_volume((int)SendMessageW(g_VideoUI.hwndVolumeBar, TBM_GETPOS, 0, 0));
        InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The tool bar takes the keys only on the LCD; on another output they go to playing_key,
      // whatever the flag says.
      if (g_VideoUI.bToolbarShown && VideoOnLCD())
        toolbar_key(hwnd, msg, (UINT)wParam);
      else
        playing_key(hwnd, msg, (UINT)wParam);
      return 0;
    case WM_COMMAND:
      // A high word of 0 is a button's click; other notification codes are ignored.
      if (HIWORD(wParam) == 0) on_command(hwnd, LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == VIDEO_TIMER_ID) on_timer();
      return 0;
    case WM_DEVICECHANGE:
      return on_device_change(hwnd, msg, wParam, lParam);
    case WM_PLAYERNOTIFY:
      on_player(hwnd, wParam, lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
