// The user session of a window program: opened by the shared entry before WinMain, closed
// with WinMain's result. A process that ends without closing it is reclaimed by the others.
#pragma once

#include "zarnof/zarnof_types.h"

// Registers the program (its path, actual or as the device started it). 0 on failure.
BOOL sysUserSessionLocalInit(const char* program_path);
// Closes the session: the program's windows and claims go; returns code (the exit status).
int sysUserSessionLocalClose(int code);
// The instance of this program: keys its resources.
HINSTANCE GetInstanceHandle();
