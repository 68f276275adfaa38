// The settings program: one modal menu over the platform's system-wide values, the factory
// reset, the software-pack check and the version page.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ctrl_dialogs.h"
#include "zarnof/zarnof.h"

// Menu callbacks (the menu control calls them with its window and the chosen row or level).
LRESULT SettingsPopup(HWND menu, UINT popup, const CtrlMenuItem* level);
LRESULT SettingsCommand(HWND menu, UINT command, const CtrlMenuItem* item);
LRESULT SettingUnknown(HWND menu, UINT msg, WPARAM wParam, LPARAM lParam);

// The menu tree's head (its sub-items are the top level).
extern const CtrlMenuItem conmitemsSettingsHead[1];

// The instance the program runs with (its resources).
extern HINSTANCE g_hSettingsInst;

// The factory reset: asks, then closes the other programs, empties /nand1/settings and makes
// the platform reload its defaults.
void Recover(HINSTANCE instance);

// The software update: checks "D:\PV-K20.pak" and reboots into the updater.
void Updater(HINSTANCE instance);
struct SettingsPackCheck {
  HWND busy;
  FILE* file;
  int result;  // 1: the digest matches
};
DWORD Thread_CheckSoftwarePack(LPVOID record);

// The version page, modal until closed.
void VersionInfo(HINSTANCE instance);
// Storage figures in MB; GetCardInfo is 0 (and leaves both 0) when "/mnt/SD" cannot be queried.
void GetDiskInfo(uint64_t* total, uint64_t* free);
int GetCardInfo(uint64_t* total, uint64_t* free);
// MB of blocks of block_size bytes (64-bit, so small blocks count too).
uint64_t settings_storage_mb(uint64_t block_size, uint64_t blocks);
void VersionOnPaint(HWND hwnd);
LRESULT VersionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Firmware identity: the version page shows the installed version; packs up to the refused
// version are not offered (the installed one may be installed again).
inline constexpr unsigned SETTINGS_FW_MAJOR = 1, SETTINGS_FW_MINOR = 19;
inline constexpr unsigned SETTINGS_PACK_REFUSED_MAJOR = 1, SETTINGS_PACK_REFUSED_MINOR = 18;
inline constexpr int SETTINGS_MIN_BATTERY_MV = 3530;
