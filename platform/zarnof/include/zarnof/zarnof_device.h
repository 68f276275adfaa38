// The simulated device's side of the platform, for the top process, the test tool, the
// screen viewer and tests: input as the touch screen and keys give it, the device clock and a
// dump of the windows. Its knobs are the board's "zarnof.<name>" (board/board_knob.h).
#pragma once

#include <cstdio>

#include "zarnof/zarnof_types.h"

enum : int { ZAR_TOUCH_DOWN = 0, ZAR_TOUCH_MOVE = 1, ZAR_TOUCH_UP = 2 };
// A touch at screen point (x, y): to the window holding the capture, else to the topmost
// visible window under the point, with lParam = y << 16 | x in its client coordinates.
// Returns the window it went to, 0 when none.
HWND zar_input_touch(int action, int x, int y);
// A key to the focus of the foreground program (its last shown main window when none).
HWND zar_input_key(UINT vk, BOOL down);
// The topmost visible window under a screen point (children above parents), 0 when none.
HWND zar_window_at(int x, int y);

// Moves the device clock forward: GetTickCount, timers and Sleep move together.
void zar_clock_advance(DWORD ms);

// The live processes of the device other than the caller (programs with a session and
// everything WinExec started); returns how many were put in out.
int zar_device_pids(DWORD* out, int max);

// The timing tasks acted out (the top process calls the tick): with no input for its delay,
// task 0 powers the device off and task 1 switches the backlight off until the next input.
// A suspended task waits; a restarted one counts from its restart.
void zar_timing_tick();
// An input reached the device: the tasks count anew and a backlight the task switched off is on.
void zar_timing_input();

// One line per window, topmost first: handle, pid, parent, layer, flags, screen rectangle,
// id, class and title.
int zar_dump_windows(FILE* out);
