// panel_viewer [--tv | --hdmi] [--png OUT.png]: shows the composed panel of the device root
// named by SOC_DEVICE_ROOT live in a window, about 30 times a second. Keys: P saves a PNG
// (panel.png, or the --png name), 1/2/3 show the panel, TV or HDMI picture, H and U plug and
// unplug the HDMI cable, Esc or Q ends. The mouse is the touch screen and the arrows, Enter,
// Backspace (back), Tab or M (menu), Space (play), +/- (volume), Home and the page keys are the
// device's keys (panel_input.cpp).
// Without a display (or with --headless) it saves one PNG and ends, so it stays usable in
// scripts and on machines without a screen.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/board_hdmi.h"
#include "panel_input.h"
#include "panel_png.h"

namespace {

// SDL falls back to an off-screen driver when no display can be opened: a window there is
// never seen, so that counts as no display.
bool open_display() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, "evdev") == 0)) {
    SDL_SetError("only the %s video driver", driver);
    return false;
  }
  return true;
}

bool save(board_lcdc_output output, const char* path) {
  bool ok = panel_save_png(output, path);
  fprintf(stderr, ok ? "panel_viewer: saved %s\n" : "panel_viewer: cannot write %s\n", path);
  return ok;
}

int run_window(board_lcdc_output output, const char* png) {
  SDL_Window* window = SDL_CreateWindow("panel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, BOARD_FB_WIDTH,
                                        BOARD_FB_HEIGHT, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    fprintf(stderr, "panel_viewer: %s\n", SDL_GetError());
    return save(output, png) ? 0 : 1;
  }
  SDL_Texture* texture = nullptr;
  uint32_t tw = 0, th = 0;
  std::vector<uint8_t> rgb;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      int ww, wh;
      SDL_GetWindowSize(window, &ww, &wh);
      if (panel_input_event(e, ww, wh)) continue;
      if (e.type != SDL_KEYDOWN) continue;
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE: case SDLK_q: running = false; break;
        case SDLK_p: save(output, png); break;
        case SDLK_1: output = BOARD_LCDC_LCD; break;
        case SDLK_2: output = BOARD_LCDC_TV; break;
        case SDLK_3: output = BOARD_LCDC_HDMI; break;
        case SDLK_h: board_hpd_set(1); break;
        case SDLK_u: board_hpd_set(0); break;
      }
    }
    uint32_t w, h;
    board_lcdc_canvas(output, &w, &h);
    if (!texture || w != tw || h != th) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w, h);
      tw = w, th = h;
      rgb.resize(size_t{w} * h * 3);
    }
    board_lcdc_compose(output, rgb.data(), w, h);
    SDL_UpdateTexture(texture, nullptr, rgb.data(), w * 3);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Delay(33);
  }
  if (texture) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  board_lcdc_output output = BOARD_LCDC_LCD;
  const char* png = "panel.png";
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--tv") == 0) output = BOARD_LCDC_TV;
    else if (strcmp(argv[i], "--hdmi") == 0) output = BOARD_LCDC_HDMI;
    else if (strcmp(argv[i], "--headless") == 0) headless = true;
    else if (strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    else {
      fprintf(stderr, "usage: panel_viewer [--tv | --hdmi] [--headless] [--png OUT.png]\n");
      return 2;
    }
  }
  if (!*board_root()) {
    fprintf(stderr, "panel_viewer: no device root (set SOC_DEVICE_ROOT)\n");
    return 1;
  }
  if (headless || !open_display()) {
    if (!headless) fprintf(stderr, "panel_viewer: no display (%s); saving one picture\n", SDL_GetError());
    SDL_Quit();
    return save(output, png) ? 0 : 1;
  }
  int r = run_window(output, png);
  SDL_Quit();
  return r;
}
