// The reader's main window: its record, the drawing record, the command set, input, the page
// timer and the volume, the settings menu and the dialogs it opens.
#pragma once

#include <cstdint>

#include "ctrl_dialogs.h"
#include "ebook_save.h"
#include "ebookctl_tts.h"

constexpr int conEbookNameUnits = 256;  // the file name as the title shows it
constexpr int conEbookLineUnits = 512;  // one drawn line
constexpr UINT_PTR conEbookPageTimer = 2;
constexpr int conEbookVolumeMax = 100;

// Commands of the main window (WM_COMMAND, low word; lParam the argument).
enum : UINT {
  EBOOK_CMD_TTS = 1,
  EBOOK_CMD_VOLUME = 2,
  EBOOK_CMD_PAGEUP = 3,
  EBOOK_CMD_PAGEDOWN = 4,
  EBOOK_CMD_MENU = 5,
  EBOOK_CMD_BACK = 6,
  EBOOK_CMD_RELOAD = 8,
  EBOOK_CMD_SEEK = 10,
  EBOOK_CMD_OPEN = 12,
  EBOOK_CMD_EXPLORE = 20,
  EBOOK_CMD_FONT = 22,
  EBOOK_CMD_OPENMARK = 39,
  EBOOK_CMD_ADDMARK = 40,
  EBOOK_CMD_DELMARKS = 41,
  EBOOK_CMD_DELMARK = 42,
  EBOOK_CMD_TTSSET = 50,
  EBOOK_CMD_REARM = 32767,
};
constexpr int conEbookVolumeBarId = 10;

// Resource ids.
enum : UINT {
  IDB_EBOOK_BACKGROUND = 1898,
  IDB_EBOOK_TITLEICON = 1910,
  IDB_EBOOK_BACK = 1896,
  IDB_EBOOK_PAGEUP = 1913,
  IDB_EBOOK_PAGEDOWN = 1895,
  IDB_EBOOK_MENU = 1909,
  IDB_EBOOK_VOLUME = 1914,
  IDB_EBOOK_VOLTRACK = 1956,
  IDB_EBOOK_VOLTHUMB = 1958,
  IDB_EBOOK_VOLDONE = 1957,
  IDB_EBOOK_DLGTITLE = 1886,
  IDB_EBOOK_DLGBACK = 1887,
  IDB_EBOOK_LISTROW = 1954,
  IDS_EBOOK_DELALL = 157,
  IDS_EBOOK_MARKADDED = 190,
  IDS_EBOOK_DELMARK = 192,
  IDS_EBOOK_MARKSFULL = 193,
  IDS_EBOOK_NOMARKS = 194,
  IDS_EBOOK_COLORTITLE = 195,
  IDS_EBOOK_CANNOTOPEN = 197,
  IDS_EBOOK_EMPTY = 198,
};

// What the page drawing works on (Ebook_res_create).
struct Ebook_Draw {
  HDC dc;  // the paint's device context while painting
  HWND window;
  char16_t filename[conEbookNameUnits];
  RECT textrect;
  POINT textorg;  // (left + 5, top + 48)
  POINT nameorg;  // (left + 85, top + 13)
  POINT pageorg;  // (right - 110, top + 13)
};

// The main window's record (window long 0). view holds what read-aloud shares: the window,
// the text handle, the current page, the page count, the spoken page and the page record.
struct Ebook_Window {
  int32_t autotimer;
  int32_t namelen;
  int32_t moved;
  int32_t voicebar;
  int32_t downx, downy;
  int32_t nofile;
  char16_t bookpath[conEbookPathUnits];
  const char16_t* filename;
  char16_t dialogdir[conEbookPathUnits];
  int32_t format;
  RECT textrect;
  RECT* drawrect;
  Ebook_Draw* draw;
  EbookTtsView view;
  OPENFILENAMEW ofn;
};

extern HWND g_hVoiceSz;
extern int g_iVoice;
extern HWND g_hMenuHwnd;
extern int g_index;
extern const uint32_t AutoTime[6];
extern const uint32_t FontSize[7];

// ---- window (ebook_window.cpp) ----
// A class of style 3 with 8 extra bytes (a pointer at window long 0); 0 when refused.
int Ebook_register(HINSTANCE instance, LPCWSTR cls, WNDPROC proc);
int Ebookctl_RegisterClass(HINSTANCE instance);
LRESULT Ebook_MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
Ebook_Window* Ebookctl_record(HWND hwnd);
// The main window with its buttons and volume bar; 0 when it cannot be made.
HWND Ebookctl_CreateMain(HINSTANCE instance);

// ---- commands and pages (ebook_command.cpp) ----
void Ebookctl_Command(HWND hwnd, Ebook_Window* w, WPARAM wParam, LPARAM lParam);
void Ebookctl_Selectefile(Ebook_Window* w, int page);
void Ebookctl_LoadFile(Ebook_Window* w);
void Ebookctl_pageup(Ebook_Window* w);
void Ebookctl_pagedown(Ebook_Window* w);
void Ebookctl_seekPagePos(Ebook_Window* w, int page);
// The automatic page timer: true when it runs afterwards.
bool Ebookctl_SetTimer(Ebook_Window* w);
void Ebookctl_KillTimer(Ebook_Window* w);
// Read-aloud stopped and released and the book closed (before the file dialog).
void Ebookctl_CloseBook(Ebook_Window* w);

// ---- bookmarks of the open book (ebook_command.cpp) ----
void Ebookctl_addbkmark(Ebook_Window* w);
void Ebookctl_delbkmark(Ebook_Window* w);
void Ebookctl_delonebkmark(Ebook_Window* w, LPARAM slot);
void Ebookctl_loadbkmark(Ebook_Window* w, LPARAM slot);

// ---- input and volume (ebook_input.cpp) ----
LRESULT OnKeydown(Ebook_Window* w, WPARAM key);
LRESULT OnKeyup(HWND hwnd, Ebook_Window* w, WPARAM key);
void Ebookctl_HandleDown(Ebook_Window* w, LPARAM lParam);
void Ebookctl_HandleMove(Ebook_Window* w, LPARAM lParam);
void Ebookctl_HandleUp(Ebook_Window* w, LPARAM lParam);
// Sets the volume when it is within 0..100 and new: trackbar, metric 90, the mixer.
void Ebookctl_setvolume(int value);
LRESULT Ebookctl_Notify(Ebook_Window* w, const NMHDR* hdr);

// ---- drawing (ebook_paint.cpp) ----
Ebook_Draw* Ebook_res_create(HWND hwnd, const RECT* textrect);
void Ebook_res_destroy(Ebook_Draw* d);
void Ebook_res_setfilename(Ebook_Draw* d, const char16_t* name);
void Ebookctl_Paint(HWND hwnd, Ebook_Window* w);
// The name as the title shows it: past 20 characters the first 19, "~~~" and the last 4.
void Ebook_shortname(const char16_t* name, int keep, char16_t* out, int units);
// A stored colour (red in byte 2) as SetTextColor takes it (red in byte 0).
constexpr COLORREF Ebook_colorref(uint32_t stored) {
  return (stored >> 16 & 0xFF) | (stored & 0xFF00) | (stored & 0xFF) << 16;
}

// ---- menu (ebook_menu.cpp) ----
void Ebook_showmenu(HWND hwnd);
LRESULT Ebook_SettingsCommand(HWND menu, UINT command, const CtrlMenuItem* item);
LRESULT Ebook_SettingsPopup(HWND menu, UINT popup, const CtrlMenuItem* level);
void Ebook_Messagebox(UINT text_id, UINT style);
// The position of value in a table of count words, 0 when absent.
int ffr_GetIndexMenuTable(const uint32_t* table, int count, uint32_t value);
// Code 1: the book cannot be opened; 2: it is empty (a box with string 197 or 198).
void Ebookctl_ErroMgs(int code);

// ---- dialogs (ebook_dlg_*.cpp) ----
HWND ShowSeekPageWindow(HWND menu);
HWND ShowSetcolorWindow(HWND main, Ebook_SaveFile* rec);
HWND ShowBookMarkMenu(HWND main, Ebook_SaveFile* rec);
HWND ShowBookMarkMenuSet(HWND list, int slot);
// Closes the menu window under a dialog that completed its work.
void Ebook_closemenu();
