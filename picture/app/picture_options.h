// The viewer's options file "c:\settings\picture.conf" (one line "slide=%d slidetime=%d "),
// the slide-interval table of the options menu, and saving the shown pane as the wallpaper.
#pragma once

#include <cstdint>

inline constexpr const char* PICTURE_OPTIONS_PATH = "c:\\settings\\picture.conf";
inline constexpr const char* PICTURE_WALLPAPER_PATH = "c:\\settings\\wallpaper.data";
inline constexpr int PICTURE_SLIDE_MIN = 2000, PICTURE_SLIDE_MAX = 10000, PICTURE_SLIDE_DEFAULT = 5000;
inline constexpr int32_t conSlideTimeOpTable[3] = {2000, 5000, 8000};  // commands 500, 501, 502

struct PictureOptions {
  int32_t slide;      // slideshow on; always 0 once loaded
  int32_t slidetime;  // ms
};

// Reads the file; a missing file or a line that does not parse gives 0 and 5000.
void picture_options_load(PictureOptions* options);
// Writes the line (old file kept when it cannot be written) and syncs; false on failure.
bool picture_options_save(const PictureOptions* options);
// The menu row marked for an interval: its index in conSlideTimeOpTable, 0 when absent.
int GetIndexMenuTable(int32_t value, const int32_t* table, int count);
// Saves w x h RGB565 pixels as the wallpaper; false when the platform refuses.
bool picture_wallpaper_save(int w, int h, const uint16_t* pixels);
