// The picture viewer's window: the program's start with a file list from the command line or
// the file dialog, the main window "Picture" with its overlay "Front" and seven buttons, input,
// the 400 ms timer, the decode results and the options menu.
#pragma once

#include <cstdint>

#include "ctrl_dialogs.h"
#include "picture_options.h"
#include "picture_ring.h"
#include "picture_slide.h"
#include "render_frame.h"
#include "render_motion.h"
#include "zarnof/zarnof.h"

inline constexpr DWORD PICTURE_LIST_SIZE = 0xC3000;  // wide characters
inline constexpr UINT PICTURE_TIMER_ID = 10;
inline constexpr UINT PICTURE_TIMER_MS = 400;
inline constexpr DWORD PICTURE_HIDE_MS = 6000;
inline constexpr int PICTURE_BUTTON_Y = 408, PICTURE_BUTTON_SIZE = 72;
inline constexpr int PICTURE_STRING_MAX = 27;
inline constexpr int PICTURE_FONT = 103;

// Child ids of the main window.
enum : int {
  ID_FRONT = 1,
  ID_CLOSE = 10,
  ID_OPTIONS = 11,
  ID_ROTATE_90 = 12,
  ID_ROTATE_270 = 13,
  ID_ZOOM_OUT = 14,
  ID_ZOOM_IN = 15,
  ID_SLIDE = 16,
};

// Resource numbers.
enum : UINT {
  IDB_BOTTOM = 70,
  IDB_ROTATE_90 = 71,
  IDB_OPTIONS = 72,
  IDB_SLIDE_ON = 73,
  IDB_SLIDE_OFF = 74,
  IDB_CLOSE = 75,
  IDB_ROTATE_270 = 76,
  IDB_MENU_SLIDE = 77,
  IDB_MENU_WALLPAPER = 78,
  IDB_ZOOM_IN = 79,
  IDB_ZOOM_OUT = 80,
  IDS_SLIDE_INTERVAL = 7,
  IDS_SLIDE_2S = 17,
  IDS_SLIDE_5S = 18,
  IDS_SLIDE_8S = 19,
  IDS_WALLPAPER = 22,
  IDS_WALLPAPER_SET = 23,
};

// Menu commands and popups.
enum : UINT { PICTURE_MENU_SLIDE = 50, PICTURE_CMD_SLIDE_FIRST = 500, PICTURE_CMD_WALLPAPER = 61 };

// The open-file parameters of the process.
struct PictureHookParam {
  HINSTANCE hInstance;
  HWND hwndDialog;  // given to the hook with 272
  OPENFILENAMEW ofn;
  uint32_t bDialogUp;  // the dialog owns the screen: the loop does not filter
  char16_t* pListBuffer;
  int32_t nFiles;
  uint32_t bFromDialog;
};
extern PictureHookParam g_HookParam;
extern const char16_t contcImageFileSpec[];

// The viewer's state.
struct PictureUI {
  HWND hwndMain;
  HINSTANCE hInstance;
  uint32_t bShown;     // buttons shown
  DWORD dwLastInput;   // restarts the hide clock
  HWND hwndFront;
  HWND hwndNotifybar;  // found the first time the buttons hide
  PictureSlide slide;
  RenderPane pane;
  PictureRing ring;
};
extern PictureUI g_PictureUI;

// Start and the file dialog.
UINT_PTR OFNHookProc(HWND dialog, UINT message);
// The list buffer (size wide characters) into a new play list, the chosen index made current
// (held to the list); how many names were added.
int FillPlayerlist(const char16_t* buffer, DWORD size, int chosen);
int Picture(HINSTANCE instance);
// Re-addresses keys and touches to the main window; 0 (the message is then dispatched).
int FiltrateMessage(HWND main, MSG* msg);

// The window.
LRESULT PictureWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT PictureFrontProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowUI(HWND main);
void HideUI(HWND main);
void UpdatePlayButtonImage(HWND main);
void RepaintOverlay();

// The ring and the image player.
RenderView picture_view();
void DecodePicture(const char16_t* file, PictureSurface* surface);
void OnPlayer(HWND hwnd, WPARAM wParam, LPARAM lParam);
// A flip by key (direction >= 1 next) or by a drag's distance (by_drag).
void FlipPicture(int direction, bool by_drag = false);
void picture_slide_on_off();
void SlideTimer(HWND hwnd);

// Options.
void LoadOptions();
void SaveOptions();
int Options(HWND window, HINSTANCE instance);
LRESULT OptionsPopup(HWND menu, UINT popup, const CtrlMenuItem* item);
LRESULT OptionsCommand(HWND menu, UINT command, const CtrlMenuItem* item);
void SavePictureToWallpaper(HWND window);
