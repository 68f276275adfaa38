// The video console's main loop: the round trip of a waiting command (UI side to the process
// layer, on the recording engine, and its reply back), how late a 300 ms timer fires, and the
// processor time the loop takes while nothing happens (it polls with 1 us sleeps, as designed).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "board/board.h"
#include "fake_engine.h"
#include "soc_cmd.h"
#include "soc_mainframe.h"
#include "soc_timer.h"
#include "soc_video_dec.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

void step() {
  // Sleeps only when no message was taken, so queued messages are handled without a pause between
  // them.
  if (!SOC_Frame_Take_Message(SOC_OPCODE_VIDEO_DEC, SOC_Video_Dec_Process)) usleep(1);
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Time of the last firing on the steady clock; 0 means not fired yet.
std::atomic<int64_t> g_fired_ns{0};
void fired() { g_fired_ns.store(clock_type::now().time_since_epoch().count()); }

}  // namespace

int main() {
  char dir[] = "/tmp/console_frame_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) return 1;
  fake_engine_install();
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  soc_timer_init();
  SOC_Init_Message_Queue();
  SOC_Init_CMD();
  SOC_Set_Video_Dec_Opcode(0);
  SOC_Init_Frame();
  // Started after the engine, timers and queues are set up, because the loop begins taking
  // messages at once. The main thread plays the UI side.
  std::thread loop([] { SOC_Frame_Loop(step, nullptr); });

  constexpr int conRounds = 20000;
  std::vector<double> us;
  us.reserve(conRounds);
  for (int i = 0; i < conRounds; ++i) {
    auto t0 = clock_type::now();
    SOC_Video_Dec_Pause_CMD();
    // The time is taken before the UI queue is emptied, so that clean-up is not counted and
    // leftovers do not pile up over the rounds.
    us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
    while (SOC_Message* m = SOC_Get_UI_Message()) SOC_Delete_Message(m);
  }
  std::sort(us.begin(), us.end());
  // With 20000 sorted times these are entries 10000, 19800 and 19999.
  printf("waiting command (pause) to its reply, %d rounds: median %.1f us, 99%% %.1f us, max %.1f us\n", conRounds,
         us[us.size() / 2], us[us.size() * 99 / 100], us.back());

  const int timer = soc_timer_create();
  double late_ms = 0, worst_ms = 0;
  constexpr int conTimers = 5;
  for (int i = 0; i < conTimers; ++i) {
    // Cleared before arming; otherwise the wait below would end at once on the previous round's
    // time.
    g_fired_ns.store(0);
    auto t0 = clock_type::now();
    soc_timer_settime(0, 300, timer, fired);
    while (g_fired_ns.load() == 0) usleep(100);
    // The handler stamps the time itself, so the 100 us polling adds nothing: a stamp 300.4 ms
    // after t0 gives 0.4 ms.
    const double ms = (g_fired_ns.load() - t0.time_since_epoch().count()) / 1e6 - 300;
    late_ms += ms / conTimers;
    worst_ms = std::max(worst_ms, ms);
  }
  printf("300 ms timer fires late by: mean %.3f ms, worst %.3f ms\n", late_ms, worst_ms);

  const double cpu0 = cpu_seconds();
  const auto w0 = clock_type::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double wall = std::chrono::duration<double>(clock_type::now() - w0).count();
  // CPU covers the whole process, but this thread slept, so the loop dominates: 0.1 s of CPU over
  // 2 s prints 5 %.
  printf("idle main loop: %.0f %% of one core\n", 100 * (cpu_seconds() - cpu0) / wall);

  // The loop must be told to end before the join, and the timers and engine go only once its
  // thread is gone.
  SOC_Exit_Frame();
  loop.join();
  soc_timer_deinit();
  fake_engine_remove();
  return 0;
}
