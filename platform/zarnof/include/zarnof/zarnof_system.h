// System state shared by all programs at once: system metrics, timing tasks, the claim of a
// device, language, power. Every value set is seen by every process at once.
#pragma once

#include "zarnof/zarnof_types.h"

// System metrics of the device (90 to 113). Setting SM_ZAR_VOLUME derives SM_ZAR_HWVOLUME.
enum : int {
  SM_ZAR_VOLUME = 90,         // user volume 0..100
  SM_ZAR_BACKLIGHTLUM = 91,
  SM_ZAR_BACKLIGHTMODE = 92,
  SM_ZAR_USBDISK = 93,
  SM_ZAR_SDCARD = 94,
  SM_ZAR_USBMSC = 95,
  SM_ZAR_HWVOLUME = 96,       // mixer value 0..126, derived from SM_ZAR_VOLUME
  SM_ZAR_TVOUTCABLE = 98,
  SM_ZAR_CHARGER = 99,
  SM_ZAR_HDMIMODE = 110,
  SM_ZAR_TVOUTMODE = 111,
  SM_ZAR_DEFAULTFONT = 112,
  SM_ZAR_THEME = 113,
};
int GetSystemMetrics(int index);
// Returns the previous value; indices outside 0..127 do nothing and return 0.
int SetSystemMetrics(int index, int value);

// Timing tasks: the device's automatic actions, each with a delay (ms, -1 never) and a state.
enum : int {
  ZAR_TASK_AUTOPOWEROFF = 0,
  ZAR_TASK_BACKLIGHTOFF = 1,
  ZAR_TASK_2 = 2,
  ZAR_TASK_KEYLOCK = 3,
  ZAR_TASK_SHUTDOWN = 4,
  ZAR_TASK_PLAYBACK = 5,
};
enum : int { ZAR_TASK_SUSPEND = 2, ZAR_TASK_RESTART = 3 };
BOOL SetTimingtaskStaus(int task, int state);
int GetTimingtaskStaus(int task);
BOOL SetTimingtaskElapse(int task, int ms);
int GetTimingtaskElapse(int task);

// The claim of a device by one program: 0 when granted, else the holder's process id.
// A release by a process that does not hold the claim does nothing; a dead holder's claim
// is dropped.
enum : int { ZAR_DEVICE_AUDIOCODEC = 1 };
DWORD RequestDevice(int device);
BOOL ReleaseDevice(int device);

// The user-interface language index, kept with the other persisted settings.
LANGID GetSystemDefaultLangID();
BOOL SetSystemDefaultLangID(LANGID lang);
// Reloads the persisted settings (metrics 91, 92, 110-113, language, task delays) from
// "/nand1/settings/"; a missing file gives the defaults (after a factory reset).
BOOL LoadSessionOptions(int reserved);

// Power: (0x1005, 0) powers the device off, (0x2002, 0) reboots into the firmware update.
// Both end the simulated device and record why under the device root; nothing reaches the host.
enum : UINT { EWX_ZAR_POWEROFF = 0x1005, EWX_ZAR_UPDATE = 0x2002 };
BOOL ExitWindowsEx(UINT flags, DWORD reserved);

// Device states the test tool scripts (knobs touch_calibrated, keyboard_locked, power_state).
BOOL TouchscreenIsCalibrated();
BOOL IsKeyboardLocked();
DWORD GetSystemPowerState();

DWORD GetTickCount();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();
// Priorities are not simulated: accepted and ignored.
BOOL SetPriorityClass(HANDLE process, DWORD priority);
BOOL SetThreadPriority(HANDLE thread, int priority);
// The calling thread's pseudo handle (needs no CloseHandle).
HANDLE GetCurrentThread();
