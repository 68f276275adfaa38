// The entry shared by every window program: opens the user session, joins the arguments
// into one command line and runs the program's WinMain.
#pragma once

#include "zarnof/zarnof_types.h"

inline constexpr int ENTRY_CMDLINE_SIZE = 1036;  // with its terminator

// The joined command line, alive for the whole process.
extern char g_szCmdline[ENTRY_CMDLINE_SIZE];

// Each program's own.
int WinMain(HINSTANCE instance, HINSTANCE previous, char* cmdline, int show);

// The body of main: the exit status.
int entry_main(int argc, char** argv);
