// The options file and the wallpaper save.
#include "picture_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "soc_log.h"
#include "soc_options.h"
#include "zarnof/zarnof.h"

namespace {

// Keeps the slide settings as one line of text and passes pane pixels to the platform as
// wallpaper. Load and save both map the virtual path into a zeroed buffer, so an error report can
// name the mapped path, or the virtual one if mapping left the buffer empty.
constexpr int conPathSize = 780;

void report(const char* func, int line, const char* path) {
  soc_log_error("%s(%d) : error : ", func, line);
  soc_log_error("Can't open file: %s \n", path);
}

}  // namespace

void picture_options_load(PictureOptions* options) {
  char path[conPathSize] = {};
  FILE* f = PathVirtualToActualA(PICTURE_OPTIONS_PATH, path, conPathSize) ? fopen(path, "r") : nullptr;
  *options = {0, PICTURE_SLIDE_DEFAULT};
  if (!f) {
    report("LoadOptions", 217, path[0] ? path : PICTURE_OPTIONS_PATH);
    return;
  }
  int slide = 0, slidetime = 0;
  // Both numbers must parse, or the defaults set above stay. The slide flag is read only to get
  // past it: "slide=1 slidetime=20000 " gives slide 0 and slidetime 10000.
  bool parsed = fscanf(f, "slide=%d slidetime=%d ", &slide, &slidetime) == 2;
  fclose(f);
  if (parsed) options->slidetime = std::clamp(slidetime, PICTURE_SLIDE_MIN, PICTURE_SLIDE_MAX);
}

bool picture_options_save(const PictureOptions* options) {
  char path[conPathSize] = {};
  char text[64];
  // Two 32-bit numbers take at most 11 characters each, so the line is never longer than 40 and n
  // is its true length.
  int n = snprintf(text, sizeof text, "slide=%d slidetime=%d ", (int)options->slide, (int)options->slidetime);
  if (!PathVirtualToActualA(PICTURE_OPTIONS_PATH, path, conPathSize) || !soc_options_save(path, text, (size_t)n)) {
    report("SaveOptions", 248, path[0] ? path : PICTURE_OPTIONS_PATH);
    return false;
  }
  // The file is already written here, so a failed sync is logged but the save still counts as
  // done.
  if (system("sync") != 0) soc_log_error("sync failed \n");
  return true;
}

int GetIndexMenuTable(int32_t value, const int32_t* table, int count) {
  for (int i = 0; i < count; ++i)
    if (table[i] == value) return i;
  return 0;
}

bool picture_wallpaper_save(int w, int h, const uint16_t* pixels) {
  if (SaveWallpaperA(PICTURE_WALLPAPER_PATH, w, h, pixels)) return true;
  soc_log_error("%s(%d) : error : ", "SavePictureToWallpaper", 0);
  soc_log_error("Can't save wallpaper: %s \n", PICTURE_WALLPAPER_PATH);
  return false;
}
