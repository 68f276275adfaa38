// The video player's options file "c:\settings\video.conf" as the window reads it at start.
#include "fuzz_support.h"
#include "video_window.h"

int fuzz_options(const uint8_t* data, size_t size) {
  fuzz_root_ensure();
  if (!fuzz_put_file("/nand1/settings/video.conf", data, size)) return 0;
  LoadOptions();
  return 0;
}
