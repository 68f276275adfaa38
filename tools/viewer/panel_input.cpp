// Mouse to touches and keyboard to the device's key codes for the live viewer.
#include "panel_input.h"

#include "zarnof/zarnof_device.h"

namespace {

// Several SDL keys may share one device code, such as Tab and M for 18; the lookup goes from the
// SDL key to the code only.
struct KeyMap {
  SDL_Keycode sdl;
  unsigned vk;
};
// The device's keys: arrows, enter, back, menu, play, volume, home, page keys.
constexpr KeyMap conKeys[] = {
    {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},   {SDLK_DOWN, 40},   {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 27}, {SDLK_TAB, 18},    {SDLK_m, 18},      {SDLK_SPACE, 250},
    {SDLK_PLUS, 179},    {SDLK_EQUALS, 179},  {SDLK_KP_PLUS, 179}, {SDLK_MINUS, 180}, {SDLK_KP_MINUS, 180},
    {SDLK_HOME, 36},     {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34},
};

// True between a left button press and its release; it turns mouse motion into a drag.
bool g_down;

// Scales by integer division, which rounds down: x 400 in a window 1600 wide gives 400 * 800 /
// 1600 = 200. A size of 0 passes the coordinate through and avoids a division by zero.
void to_panel(int x, int y, int w, int h, int* px, int* py) {
  *px = w > 0 ? x * 800 / w : x;
  *py = h > 0 ? y * 480 / h : y;
}

}  // namespace

bool panel_input_event(const SDL_Event& e, int win_w, int win_h) {
  int x, y;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      to_panel(e.button.x, e.button.y, win_w, win_h, &x, &y);
      g_down = e.type == SDL_MOUSEBUTTONDOWN;
      zar_input_touch(g_down ? ZAR_TOUCH_DOWN : ZAR_TOUCH_UP, x, y);
      return true;
    case SDL_MOUSEMOTION:
      // Moving the mouse without the button held is no touch, so it is not forwarded.
      if (!g_down) return false;
      to_panel(e.motion.x, e.motion.y, win_w, win_h, &x, &y);
      zar_input_touch(ZAR_TOUCH_MOVE, x, y);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      for (const KeyMap& k : conKeys)
        if (k.sdl == e.key.keysym.sym) {
          zar_input_key(k.vk, e.type == SDL_KEYDOWN);
          return true;
        }
      // A key outside the table is left to the caller, which is how the viewer gets its own keys
      // such as P.
      return false;
    default: return false;
  }
}
