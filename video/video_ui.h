// The video window's state, read by the client, the subtitle band and the layouts.
#pragma once

#include <cstdint>

#include "zarnof/zarnof_types.h"

struct VideoUI {
  uint32_t hInstance;
  uint32_t bOverlayShown;     // 1 while the controls are visible
  uint32_t dwLastInputTick;
  uint32_t dwLastShownSecond;
  uint32_t bHDMIMessageBox;
  HWND hwndMain;
  HWND hwndNotifybar;
  uint32_t dwNotifybarLayer;
  HWND hwndFront;             // the overlay "Front"
  HWND hwndTimeBar;
  HWND hwndVolumeBar;
  uint32_t dwReserved[2];
  uint32_t dwScreenMode;
  uint32_t dwRepeatMode;
  uint32_t bOptionsChanged;
  uint32_t bToolbarShown;
  uint32_t bHDMIOn;
  uint32_t bTVOn;
  uint32_t bSessionEnd;
  uint32_t dwPictureWidth;    // picture on the screen, by RecalcOutVideoSize
  uint32_t dwPictureHeight;
};

extern VideoUI g_VideoUI;
