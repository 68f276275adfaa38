// Starting, finding and closing the programs of the device.
#pragma once

#include "zarnof/zarnof_types.h"

// Starts a program of the device as a direct child of the caller: the path (actual
// "/nand1/programs/audio" or virtual "c:\programs\x") then blank-separated arguments, run
// without a shell. Returns the process id plus 32; below 32 a failure (2: no such program
// or a path outside the device's file systems).
UINT WinExec(LPCSTR cmdline, UINT show);
// The process id of a running program by its full path (actual or virtual) or base name; 0 when none.
DWORD FindProcess(LPCSTR path);
BOOL BringProcessWindowToTop(DWORD pid);
// Closing calls post WM_CLOSE to the top-level windows of the targets, then wait (bounded,
// serving sends) until those windows are gone. Every ExitOther* call spares the shell
// ("desktop") and the top process ("vuzuza").
BOOL DestroyProcessWindow(DWORD pid);
// ExitOther*Process* calls then wait (bounded) until the closed programs have ended, so none
// writes its options after the call; the ones still running are killed.
BOOL ExitOtherProcessWindows();
BOOL ExitOtherProcessWindowsEx(int count, const DWORD* spared);
// Closes the top-level windows of every other program; hwnd's process is spared.
BOOL ExitOtherWindows(HWND hwnd);
