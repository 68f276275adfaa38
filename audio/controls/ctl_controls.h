// The music player's own control classes: push and toggle button "Ubutton", multi-state button
// "Uturn", shortening label "Ustatic", digit display "Utime", cover picture "Uimg", spectrum
// "Ufreq", five-line lyrics "Ulrc", trackbar "Utrack" and progress bar "Uprog". Each keeps its
// state at window long -21 and takes its images and layout with WM_SETCTRLIMAGES (lParam: the
// class's record below, copied by the control).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ctrl_framework.h"
#include "zarnof/zarnof_controls.h"

// Ubutton {instance (not read), normal, focused, pressed, checked and focused}.
struct UbuttonImages {
  uint32_t instance, normal, focused, pressed, checked_focused;
};
static_assert(sizeof(UbuttonImages) == 5 * 4);
enum : DWORD { UBS_TOGGLE_MASK = 3, UBS_OWNERDRAW = 11 };

// Uturn {count n, then n image ids}.
struct UturnImages {
  uint32_t count;
  uint32_t image[1];  // count of them follow
};
static_assert(offsetof(UturnImages, image) == 4);

// Utime {digit width, digit height, 11 image ids: digits 0 to 9, then the separator}.
struct UtimeImages {
  int32_t width, height;
  const uint32_t* ids;
};
enum : DWORD { UTS_SECONDS_TENTHS = 2, UTS_NUMBER = 4 };

// Ufreq {bars, distance, bar width, bottom line y, background image, bar image}.
struct UfreqImages {
  uint32_t bars, distance, bar_width, bottom;
  uint32_t background, bar;
};
static_assert(sizeof(UfreqImages) == 6 * 4);
using UfreqHeightProc = void (*)(int32_t* heights, int bars);

// Ulrc {the track's path, one word kept}.
struct UlrcImages {
  const char16_t* path;
  uint32_t word;
};

// Utrack {instance (not read), track bitmap, thumb PNG, done-part bitmap, thumb width and
// height, margins left, top, right, bottom}; wParam not 0 repaints.
struct UtrackImages {
  uint32_t instance, track, thumb, done, thumb_w, thumb_h;
  int32_t margin[4];
};
static_assert(sizeof(UtrackImages) == 10 * 4);
enum : DWORD { UTKS_VERT = 2, UTKS_NOTHUMB = 0x80, UTKS_REVERSED = 0x400, UTKS_PARENTBACK = 0x1000 };

// Uprog {instance (not read), background, done part, margins left, top, right, bottom}.
struct UprogImages {
  uint32_t instance, background, done;
  int32_t margin[4];
};
static_assert(sizeof(UprogImages) == 7 * 4);
enum : DWORD { UPS_VERT = 4 };
enum : UINT {
  PBM_SETRANGE = 1025,
  PBM_SETPOS = 1026,
  PBM_SETRANGE32 = 1030,
  PBM_GETRANGE = 1031,
  PBM_GETPOS = 1032,
};
enum : UINT { WM_DRAWITEM = 43, WM_PRINTCLIENT = 792 };

// Win32's owner-draw record, sent with WM_DRAWITEM by an owner-drawn Ubutton.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

LRESULT ctlbtn_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlsta_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctltrack_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlProg_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlturn_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctltime_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlfreq_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlImg_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ctlLrc_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The control classes of the music player, registered at its start (with the menu's).
extern const CtrlClassEntry ControlClass[];

// The owner's calls.
void ctlBtnSet(HWND button);
void ctlBtnReset(HWND button);
int ctlTurnGetButton(HWND turn);
void ctlTurnSetButton(HWND turn, int index);
void ctlTimeUpdate(HWND time, int value);
void ctlFreqSpecrum(HWND freq, UfreqHeightProc callback);
void ctlFreqUpdate(HWND freq);
void ctlFreqPause(HWND freq);
void ctlFreqResume(HWND freq);
void ctlLrcUpdate(HWND lyrics, int32_t ms);
void ctlLrcPause(HWND lyrics);
void ctlLrcResume(HWND lyrics);

// The main window the spectrum and lyrics areas report a tap to (WM_COMMAND 41).
inline constexpr UINT conCtlAreaTapCommand = 41;
