// board_hpd in|out|N: plugs or unplugs the HDMI cable of the device root named by
// SOC_DEVICE_ROOT (any other number is sent as it is, as a faulty cable would).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board_hdmi.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: board_hpd in|out|N\n");
    return 2;
  }
  char* end = nullptr;
  long state = !strcmp(argv[1], "in") ? 1 : !strcmp(argv[1], "out") ? 0 : strtol(argv[1], &end, 0);
  if (end && (*end || end == argv[1])) {
    fprintf(stderr, "board_hpd: not a cable state: %s\n", argv[1]);
    return 2;
  }
  if (board_hpd_set((int32_t)state) != 0) {
    perror("board_hpd");
    return 1;
  }
  return 0;
}
