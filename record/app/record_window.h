// The recorder's window: its state, layout numbers and the parts of record_*.cpp.
#pragma once

#include <cstdint>

#include "record_naming.h"
#include "zarnof/zarnof.h"

// Child window ids and commands.
enum : int { ID_RECORD_TIME = 1, ID_RECORD_PLAY = 10, ID_RECORD_STOP = 11, ID_RECORD_TOOLBAR = 30 };
enum : int { CMD_RECORD_EXIT = 31, CMD_RECORD_32 = 32 };
// Pictures and strings of record.res.
enum : UINT {
  IDB_RECORD_LIP_FIRST = 88,  // 27 frames, 88-114
  IDB_RECORD_BACK = 115,
  IDB_RECORD_NAME_BACK = 116,
  IDB_RECORD_RECORDING = 117,
  IDB_RECORD_READY = 119,
  IDB_RECORD_STOP = 120,
  IDP_RECORD_LIP_DOT = 123,
  IDB_RECORD_TOOL_32 = 125,
  IDB_RECORD_TOOL_EXIT = 126,
  IDS_RECORD_NO_SPACE = 21,
};
inline constexpr int RECORD_LIP_FRAMES = 27;
inline constexpr UINT_PTR RECORD_TIMER_ID = 10;
inline constexpr UINT RECORD_TIMER_MS = 100;
inline constexpr uint32_t RECORD_MIN_SECONDS = 60;  // never record into the last minute of space

struct RecordUI {
  HINSTANCE instance;
  int32_t lipframe;
  HWND timewnd;
  int32_t shownsec;
  int32_t armed;
  char recordpath[RECORD_PATH_SIZE];
};
extern RecordUI g_RecordUI;

// record_window.cpp
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WndTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int ReayRecord(HWND main);
void CreateRecordChildren(HWND main);
// record_paint.cpp
void OnPaint(HWND hwnd);
void WndTimeOnPaint(HWND hwnd);
void PaintLipperFrame(HDC dc, int frame);
void zarglFlushLipperFrame(HWND hwnd);
void SetRecordButtonImage(HWND main, UINT image);
// The program's functions that nothing calls.
LRESULT OnNotify(HWND, WPARAM, LPARAM);
LRESULT OnKeydown(HWND, WPARAM, LPARAM);
void EnvironmentDeinit();
void LoadDataToCache();
