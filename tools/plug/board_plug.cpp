// board_plug: removable media, the USB cable, the charger and the battery of the device root
// named by SOC_DEVICE_ROOT, for tests and a person:
//   board_plug sd in|out          the SD card
//   board_plug usb-disk in|out    the USB disk on the OTG port
//   board_plug usb-host in|eject|out   the cable to a host; eject: the host ejects the units
//   board_plug charger off|on|full
//   board_plug battery MV         the battery's voltage from now on
//   board_plug uevent [--port N] EVENT [KEY=VALUE ...]   one raw event (port 0: the kernel)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board_battery.h"
#include "board/board_media.h"
#include "board/board_uevent.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: board_plug sd|usb-disk in|out\n"
          "       board_plug usb-host in|eject|out\n"
          "       board_plug charger off|on|full\n"
          "       board_plug battery MV\n"
          "       board_plug uevent [--port N] EVENT [KEY=VALUE ...]\n");
  return 2;
}

bool number(const char* s, long* out) {
  char* end = nullptr;
  *out = strtol(s, &end, 10);
  return *s && !*end;
}

int word_index(const char* word, const std::vector<const char*>& words) {
  for (size_t i = 0; i < words.size(); ++i)
    if (strcmp(word, words[i]) == 0) return (int)i;
  return -1;
}

int send_uevent(int argc, char** argv) {
  int i = 2;
  long port = BOARD_UEVENT_KERNEL;
  if (i + 1 < argc && strcmp(argv[i], "--port") == 0) {
    if (!number(argv[i + 1], &port) || port < 0) return usage();
    i += 2;
  }
  if (i >= argc) return usage();
  int n = board_uevent_send_event(argv[i], argv + i + 1, (size_t)(argc - i - 1), (uint32_t)port);
  if (n < 0) return -1;
  printf("%d listener(s)\n", n);
  return 0;
}

int act(int argc, char** argv) {
  const char* what = argv[1];
  if (strcmp(what, "uevent") == 0) return send_uevent(argc, argv);
  if (argc != 3) return usage();
  const char* how = argv[2];
  if (strcmp(what, "sd") == 0 || strcmp(what, "usb-disk") == 0) {
    int in = word_index(how, {"out", "in"});
    if (in < 0) return usage();
    return board_medium_set(what[0] == 's' ? BOARD_MEDIUM_SD : BOARD_MEDIUM_USB_DISK, in == 1);
  }
  if (strcmp(what, "usb-host") == 0) {
    int state = word_index(how, {"out", "in", "eject"});
    if (state < 0) return usage();
    return board_usb_host_set((board_usb_host)state);
  }
  if (strcmp(what, "charger") == 0) {
    int state = word_index(how, {"off", "on", "full"});
    if (state < 0) return usage();
    return board_battery_set_charger(state);
  }
  if (strcmp(what, "battery") == 0) {
    long mv;
    if (!number(how, &mv) || mv < 0 || mv > 10000) return usage();
    return board_battery_set_mv((int)mv);
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  int rc = act(argc, argv);
  if (rc < 0) {
    perror("board_plug");
    return 1;
  }
  return rc;
}
