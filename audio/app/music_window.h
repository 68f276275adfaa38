// The music player's main window "Mainwindow": its children, its commands and the callbacks the
// engine and the spectrum control call.
#pragma once

#include <cstdint>

#include "consel_audio.h"
#include "zarnof/zarnof.h"

// Child ids.
enum : int {
  IDC_TOOLBAR = 10,
  IDC_TURN_EQ = 21,
  IDC_TURN_AB = 22,
  IDC_TURN_USEREQ = 23,
  IDC_TURN_MODE = 24,
  IDC_VOL_BUTTON = 11,
  IDC_PREV = 12,
  IDC_PLAYPAUSE = 13,
  IDC_NEXT = 14,
  IDC_PLAYLIST = 15,
  IDC_POSBAR = 17,
  IDC_NAME = 18,
  IDC_ALBUM = 19,
  IDC_ARTIST = 20,
  IDC_TIME_NOW = 25,
  IDC_TIME_TOTAL = 26,
  IDC_FREQ = 27,
  IDC_IMG = 28,
  IDC_LRC = 29,
  IDC_VOLBAR = 30,
  IDC_VOL_NOW = 31,
  IDC_VOL_MAX = 32,
  IDC_INDEX = 33,
};

// WM_COMMAND numbers of the window.
enum : int {
  CMD_SETTINGS = 3,
  CMD_FAVOURITE = 4,
  CMD_BROWSER = 5,
  CMD_VOLSWAP = 11,
  CMD_PREV = 12,
  CMD_PLAYPAUSE = 13,
  CMD_NEXT = 14,
  CMD_PLAYLIST = 15,
  CMD_EQ = 21,
  CMD_AB = 22,
  CMD_USEREQ = 23,
  CMD_PLAYMODE = 24,
  CMD_PLAY = 40,
  CMD_DISPLAY = 41,
  CMD_TRACK_END = 42,
};

inline constexpr UINT_PTR conMusicTimer = 1;
inline constexpr UINT conMusicTimerMs = 250;
inline constexpr uint32_t conVolumeShownTicks = 40;
inline constexpr int conMusicMaxVolume = 100;
inline constexpr DWORD conMusicResultUnits = 0xc3000;  // the dialogs' result buffer, in units

// The window's state block at window long -21.
struct MusicWindowState {
  uint32_t track_ended;
  uint32_t suspended;
  uint32_t last_state;
  uint32_t volume_ticks;
};

extern HINSTANCE g_hInstance;
extern HWND g_hMainWnd, g_hToolbar, g_hVolbar, g_hTrackbar, g_hStaticMusicName, g_hStaticAlbumName,
    g_hStaticArtistName, g_hStaticIndex, g_hNowVol, g_hMaxVol, g_hTimeNow, g_hTimeTotal, g_hLrc, g_hFreq, g_hImg,
    g_hTurnEQ, g_hTurnAB, g_hTurnDisp, g_hTurnRand, g_hVolBotton, g_hRewBotton, g_hPPBotton, g_hFFBotton,
    g_hUseEQBotton;

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The end-of-track callback (the sink's thread): posts command 42 only.
void MusicPlayDone(ConselAudio* player, uint32_t code, OMX_Audio_Dec_AppPriv* engine);
// The spectrum control's data callback: 45 bar heights.
void SpectrumCallBack(int32_t* heights, int bars);
extern const char16_t contcMusicFileSpec[69];
// A dialogs' result buffer (MSC_FILL_BUFFER_BYTES, its first 0xc3000 bytes zeroed), for free();
// null when memory is short.
char16_t* music_result_buffer();
// Creates the 23 children of the main window in their order.
void music_create_children(HWND main);
// Opens the files of the command line, or the media browser when it names none.
void msc_loadfromexplorer(const char* cmdline);
