// Messages the peer test program answers (a second program in its own process).
#pragma once

#include "zarnof/zarnof_window.h"

enum : UINT {
  PEER_ECHO = WM_APP + 1,      // returns wParam * 2 + lParam
  PEER_ASK = WM_APP + 2,       // sends PEER_ECHO (lParam, 0) to window wParam, returns its result + 1
  PEER_POSTBACK = WM_APP + 3,  // posts PEER_GOT (lParam, its pid) to window wParam
  PEER_GOT = WM_APP + 4,
  PEER_CLAIM = WM_APP + 5,     // returns RequestDevice(audio codec)
  PEER_METRIC = WM_APP + 6,    // returns GetSystemMetrics(wParam)
  PEER_ELAPSE = WM_APP + 7,    // returns GetTimingtaskElapse(wParam)
  PEER_START = WM_APP + 8,     // WinExec of the peer with title lParam as a number: returns its result
  PEER_PAINTS = WM_APP + 9,    // returns how many WM_PAINT its windows had
  PEER_SIGCHLD = WM_APP + 10,  // returns 1 when its SIGCHLD has the default action
  PEER_FILL = WM_APP + 11,     // fills the client area of window wParam with colour lParam by its DC
};
