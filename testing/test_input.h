// The touch screen and keys of the device under a test (the test's device root).
#pragma once

#include "zarnof/zarnof_device.h"

// A key down and up.
inline void test_press(UINT vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
}

// A touch down and up at a screen point.
inline void test_tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}
