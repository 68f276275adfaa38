// The drag tracker, the easing step and the wallpaper file, for the picture viewer.
#pragma once

#include "zarnof/zarnof_types.h"

// Follows a drag from its touch messages: (0, 0, 0, null, null) resets; WM_LBUTTONDOWN starts
// at lParam's point; WM_MOUSEMOVE and WM_LBUTTONUP give in move the movement since the last call
// (1 when there is one); WM_LBUTTONUP also gives the whole drag's horizontal distance in distance.
int TranTouchscreenMsgEx(UINT msg, WPARAM wParam, LPARAM lParam, POINT* move, int* distance);
// Whether the drag since the reset moved beyond a tap's jitter (4 pixels).
BOOL TranTouchscreenIsMove();
// A step toward 0 of the same sign as remaining, never beyond it and never 0 while it is not:
// a quarter of what remains, at least a fortieth of the span.
int GetGearshift(int remaining, int span);
// Writes a wallpaper file: width and height (u32 each), then width x height RGB 5:6:5 pixels.
BOOL SaveWallpaperA(LPCSTR path, int width, int height, const uint16_t* pixels);
