// The board's wrap of read: what every read of the system's code pays, against pread (not
// wrapped) on the same descriptor, while no model that serves reads is open and while one is
// (the battery converter), and one read of that model itself. Then what the board's models cost
// the renderer per call: an LCD controller request on fb0, a read of the controller's and the
// scaler's shared state, and a knob read.
#include <fcntl.h>
#include <ftw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "board/board_scaler.h"

namespace {

constexpr int conReads = 2000000;
constexpr int conModelCalls = 200000;

template <typename F>
double ns_per_call(int n, F f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main() {
  char dir[] = "/tmp/board_read_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) return 1;
  int fd = open("/dev/zero", O_RDONLY);
  if (fd < 0) return 1;
  char buf[64];
  auto wrapped = [&] {
    if (read(fd, buf, sizeof buf) != (ssize_t)sizeof buf) abort();
  };
  auto plain = [&] {
    if (pread(fd, buf, sizeof buf, 0) != (ssize_t)sizeof buf) abort();
  };
  printf("read of 64 bytes from /dev/zero, %d calls\n", conReads);
  printf("  pread (not wrapped):                 %6.1f ns\n", ns_per_call(conReads, plain));
  printf("  read, no serving model open:         %6.1f ns\n", ns_per_call(conReads, wrapped));
  int bat = open("/dev/bat_detect", O_RDWR);
  if (bat < 0) return 1;
  printf("  read, the battery converter open:    %6.1f ns\n", ns_per_call(conReads, wrapped));
  char sample[8];
  printf("  read of the battery converter:       %6.0f ns\n",
         ns_per_call(2000, [&] { if (read(bat, sample, sizeof sample) != 8) abort(); }));
  close(bat);
  close(fd);

  int fb = open("/dev/fb0", O_RDWR);
  if (fb < 0) return 1;
  uint32_t planes[3] = {board_fb_phys(0), board_fb_phys(0), board_fb_phys(0)};
  board_lcdc_state lcdc;
  board_scaler_counts counts;
  printf("board models, %d calls each\n", conModelCalls);
  printf("  LCD controller request on fb0:       %6.0f ns\n",
         ns_per_call(conModelCalls, [&] { if (ioctl(fb, LCDC_SET_ADDR, planes) != 0) abort(); }));
  printf("  board_lcdc_get:                      %6.0f ns\n",
         ns_per_call(conModelCalls, [&] { if (board_lcdc_get(&lcdc) != 0) abort(); }));
  printf("  scaler state read:                   %6.0f ns\n",
         ns_per_call(conModelCalls, [&] { if (board_scaler_counts_get(&counts) != 0) abort(); }));
  printf("  knob read:                           %6.0f ns\n",
         ns_per_call(conModelCalls, [&] { if (board_knob_on("scaler", "stall")) abort(); }));
  close(fb);
  unsetenv(BOARD_ROOT_ENV);
  nftw(dir, [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
