// The options file "c:\settings\video.conf", the picture's size on the screen and the volume
// keys' steps.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "player_cs_log.h"
#include "player_video.h"
#include "soc_options.h"
#include "video_window.h"

namespace {

// Loads and saves the screen and repeat modes, sizes the picture and steps the volume. LoadOptions
// fills g_VideoUI and clears bOptionsChanged, and SaveOptions writes only while that flag is set,
// so code that changes a mode must set it too. The size and step calculations work on their
// arguments alone; RecalcOutVideoSize feeds the first from the player and stores the resulting
// width and height.
constexpr int conPathSize = 780;
constexpr int conBoxWidth = 800;
constexpr int conBoxHeight = 480;

int down16(int v) { return v & ~15; }

bool actual_options_path(char* path) { return PathVirtualToActualA(VIDEO_OPTIONS_PATH, path, conPathSize) != 0; }

}  // namespace

void LoadOptions() {
  char path[conPathSize];
  bool have_path = actual_options_path(path);
  FILE* f = have_path ? fopen(path, "r") : nullptr;
  g_VideoUI.bOptionsChanged = 0;
  if (!f) {
    // No file yet on a new device: the defaults, silently; any other failure is said.
    if (!have_path || errno != ENOENT) CS_ERR("Can't open file: %s \n", VIDEO_OPTIONS_PATH);
    g_VideoUI.dwScreenMode = CS_SCREEN_FIT;
    g_VideoUI.dwRepeatMode = 0;
    return;
  }
  int screen = 0, repeat = 0;
  // The reads depend on the order of the lines, screenmode first. A line that does not match gives
  // 0.
  if (fscanf(f, "screenmode=%d\n", &screen) != 1) screen = 0;
  if (fscanf(f, "repeatmode=%d\n", &repeat) != 1) repeat = 0;
  fclose(f);
  // The cast turns a negative number into a very large one, so a single comparison rejects both -1
  // and 5.
  g_VideoUI.dwScreenMode = (uint32_t)screen > 2 ? 0 : (uint32_t)screen;
  g_VideoUI.dwRepeatMode = (uint32_t)repeat > 2 ? 0 : (uint32_t)repeat;
}

void SaveOptions() {
  if (!g_VideoUI.bOptionsChanged) return;
  char path[conPathSize];
  char text[64];
  int n = snprintf(text, sizeof text, "screenmode=%d\nrepeatmode=%d\n", (int)g_VideoUI.dwScreenMode,
                   (int)g_VideoUI.dwRepeatMode);
  if (!actual_options_path(path) || !soc_options_save(path, text, (size_t)n)) {
    CS_ERR("Can't open file: %s \n", VIDEO_OPTIONS_PATH);
    return;
  }
  // Cleared only once the file is written, so a failed save is tried again at the next call.
  g_VideoUI.bOptionsChanged = 0;
  if (system("sync") != 0) CS_ERR("sync failed \n");
}

uint32_t LoadMark() { return 0; }

void SaveMark(int, uint32_t) {}

VideoRect SubtitleCalculateResizeImage(int sw, int sh, int bw, int bh, uint32_t mode) {
  if (mode == CS_SCREEN_FULL || sw < 1 || sh < 1) return {0, 0, bw, bh};
  bool wider = (double)sw / (double)sh > (double)bw / (double)bh;
  // Fit keeps the whole picture; fill covers the box and crops the rest.
  bool by_width = mode == CS_SCREEN_FIT ? wider : !wider;
  VideoRect r{};
  if (by_width) {
    r.width = bw;
    // In fill mode 640x480 becomes 800 wide and 600 high, rounded down to 592, and y is then -56,
    // which crops the top and bottom. The 64-bit product keeps large sizes from overflowing.
    r.height = down16((int)((int64_t)sh * bw / sw));
    r.y = (bh - r.height) >> 1;
  } else {
    r.height = bh;
    r.width = down16((int)((int64_t)sw * bh / sh));
    r.x = (bw - r.width) >> 1;
  }
  return r;
}

void RecalcOutVideoSize() {
  uint32_t info[CS_MEDIA_INFO_SIZE / 4] = {};
  player_video_getinfo(info);
  int w = (int)info[CS_MEDIA_WIDTH], h = (int)info[CS_MEDIA_HEIGHT];
  // The info array starts zeroed, so a size the player does not fill in falls back to the box's.
  if (w < 1) w = conBoxWidth;
  if (h < 1) h = conBoxHeight;
  VideoRect r = SubtitleCalculateResizeImage(w, h, conBoxWidth, conBoxHeight, player_video_get_screen_mode());
  g_VideoUI.dwPictureWidth = (uint32_t)r.width;
  g_VideoUI.dwPictureHeight = (uint32_t)r.height;
}

int VideoVolumeStep(int volume, bool up, bool hdmi) {
  // The division drops the ones after ten is added or taken away: 95 up is 105, then 100, and 5
  // down is -5, which truncates to 0.
  int v = hdmi ? (up ? (volume + 10) / 10 * 10 : (volume - 10) / 10 * 10) : volume + (up ? 1 : -1);
  return std::clamp(v, 0, 100);
}
