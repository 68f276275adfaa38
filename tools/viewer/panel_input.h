// The viewer's input: the mouse as the touch screen (left button down, drag, up) and the
// keyboard as the device's keys, delivered through the platform's device side.
#pragma once

#include <SDL2/SDL.h>

// Handles a mouse or key event for a window of win_w x win_h showing the 800x480 panel; true
// when the event went to the device (keys the viewer keeps for itself return false).
bool panel_input_event(const SDL_Event& e, int win_w, int win_h);
