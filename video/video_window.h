// The video window: the program's start, the main window "Video" with its overlay "Front",
// the overlay's controls, keys, timer and options, and the layouts for each output.
#pragma once

#include <cstdint>

#include "ctrl_dialogs.h"
#include "player_cs_protocol.h"
#include "video_ui.h"
#include "zarnof/zarnof.h"

inline constexpr DWORD VIDEO_LIST_SIZE = 0xC3000;  // wide characters
inline constexpr UINT VIDEO_TIMER_ID = 10;
inline constexpr UINT VIDEO_TIMER_MS = 400;
inline constexpr DWORD VIDEO_HIDE_MS = 6000;
// A message box of the player closes by itself after this long if no tap or key came first.
inline constexpr UINT VIDEO_BOX_MS = 4000;
inline constexpr const char* VIDEO_OPTIONS_PATH = "c:\\settings\\video.conf";

// Child ids.
enum : int {
  ID_FRONT = 1,
  ID_PLAY = 10,
  ID_NEXT = 11,
  ID_PREV = 12,
  ID_EXIT = 14,
  ID_TIMEBAR = 21,
  ID_VOLUMEBAR = 22,
  ID_TOOLBAR = 30,
  ID_SCREENMODE = 31,
  ID_HDMI = 32,
  ID_TVOUT = 33,
  ID_REPEAT = 34,
};

// Resource numbers.
enum : UINT {
  IDB_TOOLBAR = 11,
  IDB_BOTTOM = 12,
  IDB_TOP = 13,
  IDB_VOLUMEPANEL = 14,
  IDB_NEXT = 15,
  IDB_PREV = 16,
  IDB_HDMI_OFF = 17,
  IDB_HDMI_ON = 18,
  IDB_PLAYING = 19,
  IDB_PAUSED = 20,
  IDB_REPEAT_1 = 21,
  IDB_REPEAT_0 = 22,
  IDB_REPEAT_2 = 23,
  IDB_EXIT = 24,
  IDB_SCREEN_FIT = 25,
  IDB_SCREEN_FULL = 26,
  IDB_TIME_TRACK = 27,
  IDB_TIME_DONE = 28,
  IDB_THUMB = 29,
  IDB_TV_OFF = 30,
  IDB_TV_ON = 31,
  IDB_VOLUME_TRACK = 32,
  IDB_VOLUME_DONE = 33,
  IDB_WAIT_FIRST = 34,
  IDS_CANNOT_PLAY = 2,
  IDS_NO_TV_CABLE = 3,
};
inline constexpr int VIDEO_WAIT_FRAMES = 15;
inline constexpr int VIDEO_STRING_MAX = 38;
inline constexpr int VIDEO_FONT = 104;

// The open-file parameters of the process.
struct VideoHookParam {
  HINSTANCE hInstance;
  HWND hwndDialog;
  OPENFILENAMEW ofn;
  uint32_t bFilterOff;
  char16_t* pListBuffer;
  uint32_t bFromDialog;
};
extern VideoHookParam g_HookParam;
extern const char16_t contcVideoFileSpec[];

// Start and the file dialog.
UINT_PTR OFNHookProc(HWND dialog, UINT message);
// The list buffer (size wide characters) into a new play list; how many names were added.
int FillPlayerlist(const char16_t* buffer, DWORD size);
int Video(HINSTANCE instance, HINSTANCE previous, int show);
int CreateChildWindow(HWND main, HINSTANCE instance);
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WndFrontProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int FiltrateMessage(HWND main, MSG* msg);

// Options and resume points.
void LoadOptions();
void SaveOptions();
uint32_t LoadMark();
void SaveMark(int item, uint32_t position);

// The picture's size and offsets on the box for a source and a screen mode.
struct VideoRect {
  int x, y, width, height;
};
VideoRect SubtitleCalculateResizeImage(int srcWidth, int srcHeight, int boxWidth, int boxHeight, uint32_t mode);
void RecalcOutVideoSize();
// The user volume after a volume key (up or down), on HDMI in tens; bounded to 0..100.
int VideoVolumeStep(int volume, bool up, bool hdmi);

// The overlay.
void ShowUI(int show, int keep);
void RestartInputClock();
int UpdateTimeTrackbar(int force, int redraw);
void UpdateVolumeTrackbar(int range, int redraw);
void SetButtonImage(int id, UINT image);
// The user's HDMI or TV-out switch: the command, the flag and the button's image.
enum : int { OUTPUT_SWITCH_HDMI = 0, OUTPUT_SWITCH_TV = 1 };
void SwitchOutput(int which, bool on);
void UpdatePlayButton();
void RedrawFront();
void PaintChildWindows();
// Paints again what the overlay shows (controls or subtitles) after its layer was blanked.
void RepaintOverlay();
int VideoMessageBox(HWND window, UINT string, UINT type);
// MessageBoxW that closes by itself after VIDEO_BOX_MS, answered as its first button.
int VideoTimedMessageBox(HWND owner, LPCWSTR text, UINT type);
void OnPlay();
bool VideoOnLCD();
bool VideoOnHDMI();
bool VideoOnTV();

// Layouts and painting by output.
void MoveChild(int id, int x, int y, UINT flags);
void CloseHDMIOut();
void SetChildWindowPosForTV();
void CloseTVOut();
void RestoreChildWindowPos();
void WndFrontOnPaint(HWND hwnd);
void WndFrontOnNotifyBkPaint(HWND hwnd, HWND bar);
// The overlay's picture into a drawing context.
void WndFrontPaintTo(HWND hwnd, HDC dc);
