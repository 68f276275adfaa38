// record_cui: the recorder console as a program of its own. Its arguments are the start
// commands; typed lines come through "/dev/console". The knob record.local_time
// ("DD HH MM SS") stands in for the local time of the automatic names.
#include <cstdio>
#include <ctime>

#include "board/board_knob.h"
#include "soc_encodeprocess.h"
#include "soc_mainframe_record.h"

namespace {

bool knob_or_host_time(struct tm* out) {
  char value[32];
  int day, hour, minute, second;
  if (board_knob_get("record", "local_time", value, sizeof value) &&
      sscanf(value, "%d %d %d %d", &day, &hour, &minute, &second) == 4) {
    *out = tm{};
    out->tm_mday = day;
    out->tm_hour = hour;
    out->tm_min = minute;
    out->tm_sec = second;
    return true;
  }
  const time_t now = time(nullptr);
  return localtime_r(&now, out) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // the transcript keeps its lines when the console is killed
  SOC_Audio_Enc_Set_Clock(knob_or_host_time);
  return SOC_Record_Console_Main(argc - 1, argv + 1);
}
