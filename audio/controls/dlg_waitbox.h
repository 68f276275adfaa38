// The wait box: a small window with a text and an animation that blocks the screen while a
// worker thread lists or scans files.
#pragma once

#include <atomic>

#include "zarnof/zarnof.h"

inline constexpr HWND conWaitBoxFailed = (HWND)-1;
// The private message that wakes a dialog when a worker ends without a box.
inline constexpr UINT WM_WAITBOX_DONE = WM_APP + 0x31;

// Creates and shows the box; its window, or conWaitBoxFailed (the previous focus restored).
HWND WAITBox(HWND owner, LPCWSTR text, LPCWSTR title, UINT type);
// The wait loop: serves every message except input meant for other windows until done is set
// (or, without a flag, until the box is gone); a WM_QUIT seen meanwhile is posted again after.
void dlgWAITBoxCircle(HWND box, const std::atomic<bool>* done);
