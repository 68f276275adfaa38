// panel_png [--tv | --hdmi] OUT.png: saves the composed panel of the device root named by
// SOC_DEVICE_ROOT (the TV or HDMI picture with the option).
#include <cstdio>
#include <cstring>

#include "panel_png.h"

int main(int argc, char** argv) {
  board_lcdc_output output = BOARD_LCDC_LCD;
  int i = 1;
  if (i < argc && strcmp(argv[i], "--tv") == 0) output = BOARD_LCDC_TV, ++i;
  else if (i < argc && strcmp(argv[i], "--hdmi") == 0) output = BOARD_LCDC_HDMI, ++i;
  if (i + 1 != argc) {
    fprintf(stderr, "usage: panel_png [--tv | --hdmi] OUT.png   (device root from SOC_DEVICE_ROOT)\n");
    return 2;
  }
  if (!*board_root()) {
    fprintf(stderr, "panel_png: no device root (set SOC_DEVICE_ROOT)\n");
    return 1;
  }
  if (!panel_save_png(output, argv[i])) {
    perror(argv[i]);
    return 1;
  }
  return 0;
}
