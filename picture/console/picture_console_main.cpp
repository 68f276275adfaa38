// picture_cui: the picture console as a program of its own. Its arguments are the start
// commands ("play -f/nand2/photo/a.jpg"); typed lines come through "/dev/console".
// Seams of the device root: the knob picture.clock_ms, when set at the start, is the timers'
// clock (milliseconds, read at each look); at the end the effect kit's call record is written
// to board/neximage.calls, one "type step" line per call.
#include <cstdio>

#include "board/board.h"
#include "board/board_knob.h"
#include "neximage/neximage.h"
#include "soc_mainframe_image.h"
#include "soc_timer.h"

namespace {

uint64_t knob_clock_us() { return uint64_t(board_knob_long("picture", "clock_ms", 0)) * 1000u; }

void write_kit_calls() {
  char path[4096];
  if (board_root_path("board/neximage.calls", path, sizeof path) != 0) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  for (size_t i = 0; i < NexImage_Call_Count(); ++i) {
    const NexImage_Call c = NexImage_Get_Call(i);
    fprintf(f, "%d %d\n", c.type, c.step);
  }
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // the transcript keeps its lines when the console is killed
  char value[32];
  if (board_knob_get("picture", "clock_ms", value, sizeof value)) soc_timer_set_clock(knob_clock_us);
  const int status = SOC_Image_Console_Main(argc - 1, argv + 1);
  write_kit_calls();
  return status;
}
