// The home screen: the launcher window "Desktop" with its two themes (a grid of icons, a drawn
// home picture with hot areas), the programs it starts or raises, and the touch-calibration
// shortcut. The status bar and the USB screen it owns are in notifybar.h.
#pragma once

#include <cstdint>

#include "zarnof/zarnof.h"

// One launcher item (constant table, no pointers: the same on every ABI).
struct DesktopItem {
  int32_t page;
  int32_t slot;  // column = slot % 4, row = slot / 4
  int32_t icon;
  int32_t label;
  char16_t name[10];
  char path[32];
};
static_assert(sizeof(DesktopItem) == 68);

// One hot area of the home theme; program -1 is a decoration whose hit rectangle is empty.
struct HomeItem {
  int32_t program;
  int32_t x, y;
  int32_t left, top, right, bottom;
  int32_t first, last;
};
static_assert(sizeof(HomeItem) == 36);

inline constexpr int DESKTOP_ITEMS = 7;
inline constexpr int HOME_ITEMS = 8;
extern const DesktopItem conDesktopItems[DESKTOP_ITEMS];
extern const HomeItem conHomeItems[HOME_ITEMS];
// The home theme's left strip: a touch there that hits no area animates the picture.
inline constexpr RECT conrcHomeTitterTigerResponse{0, 10, 210, 339};

struct DesktopState {
  int32_t count;
  int32_t page;
  const DesktopItem* focus;
  const DesktopItem* items;
  HINSTANCE instance;
  HWND desktop;
  HWND notifybar;
  HWND usb;               // the USB screen, 0 when not shown
  int32_t home_count;     // Home key-ups of the calibration shortcut
  DWORD home_tick;        // tick of the first one
  DWORD launch_tick;      // tick of the last launch, 0 for none yet
  int32_t box_busy;       // a notice is up
};
extern DesktopState g_Desktop;

struct DesktopHomeState {
  int32_t unused[2];
  const HomeItem* focus;
  int32_t decoration_picture;
  int32_t focus_picture;
  int32_t timer_running;
  DWORD swap_count;
  int32_t pressed;
  int32_t pressed_picture;
};
extern DesktopHomeState g_DesktopHome;

inline constexpr const char* DESKTOP_TOUCHCAL = "/nand1/programs/touchcal";
inline constexpr DWORD DESKTOP_FOCUS_HOLD_MS = 2000;

// Registers one of the program's window classes.
ATOM desktop_register_class(LPCWSTR name, WNDPROC proc, HINSTANCE instance);
// Raises the program's window when it runs, else starts it; the platform call's result.
UINT RunProgram(const char* path);
// RunProgram of item index (0..6) with a path; 0 otherwise.
UINT RunItemProgram(int index);
// True when touch may focus: no launch yet or more than 2 s since the last.
bool desktop_focus_allowed();
// A launch was made: blocks focusing for 2 s and ends the shortcut.
void desktop_launched();
// The key-up 36 count of the calibration shortcut.
void desktop_home_key();
// Handlers of the themes: 1 (or a result) when handled, 0 when the window's own turn.
LRESULT DefaultTheme_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT HomeTheme_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The next (+1) or previous (-1) index of count from cur (-1: none focused).
int desktop_step(int cur, int count, int dir);
// Keys that move the focus: +1 next, -1 previous, 0 other.
int desktop_key_direction(WPARAM key);
