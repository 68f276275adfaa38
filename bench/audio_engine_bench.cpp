// CPU time of playing a plain 5-minute MP3 through the music engine (demuxer, decoder,
// equaliser in mode 0, ALSA sink) on the test card without pacing, from Executing to the
// end-of-track report, against libavformat and libavcodec reading and decoding the same file
// in one thread. The device has one core, so the target (at most 1.2 times) holds on one core;
// the figure with the threads spread over the host's cores is printed beside it. Best of three
// runs each. Runs in a fresh device root of its own.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "bench_av_direct.h"
#include "board/board.h"
#include "media_fixture.h"
#include "soc_audio_omx_socdec.h"
#include "soc_log.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {

std::mutex g_lock;
std::condition_variable g_ended;
bool g_end = false;

struct figures {
  double direct_s = 1e9, engine_s = 1e9;
  long long samples = 0;
  std::map<std::string, long long> threads;  // of the engine's best run
  bool played = true;
};

// One play of the device path through the engine: the CPU seconds from play to the end report.
double engine_play(const std::string& device_path, std::map<std::string, long long>* threads, bool* ok) {
  soc_log_scope quiet(soc_log_level::off);
  soc_audio_omx_socdec_set_filepath(device_path.c_str());
  if (soc_audio_omx_socdec_open(0) != 0) {
    *ok = false;
    return 1e9;
  }
  g_end = false;
  const auto before = bench_thread_cpu();
  const double t = bench_cpu_seconds();
  bool ended = soc_audio_omx_socdec_play(0) == 0;
  if (ended) {
    std::unique_lock<std::mutex> guard(g_lock);
    ended = g_ended.wait_for(guard, std::chrono::minutes(10), [] { return g_end; });
  }
  const double used = bench_cpu_seconds() - t;
  *threads = bench_thread_cpu_since(before);
  soc_audio_omx_socdec_stop();
  *ok = *ok && ended;
  return used;
}

void measure(const std::string& host_path, const std::string& device_path, figures* f) {
  for (int run = 0; run < 3; ++run) {
    f->direct_s = std::min(f->direct_s, bench_direct_play(host_path, &f->samples));
    std::map<std::string, long long> threads;
    const double used = engine_play(device_path, &threads, &f->played);
    if (used < f->engine_s) {
      f->engine_s = used;
      f->threads = threads;
    }
  }
}

void print(const figures& f, const char* where, bool target) {
  std::printf("%s:\n", where);
  bench_print_run("engine", f.samples, f.direct_s, f.played, f.engine_s, f.threads, target);
}

}  // namespace

// The player's end-of-track entry.
void consel_audio_onplayend(void*, uint32_t, OMX_Audio_Dec_AppPriv*) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_end = true;
  g_ended.notify_all();
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "bench_5min.mp3";
  const std::string host_path = soc_test_media(name);
  char dir[] = "/tmp/audio_engine_bench.XXXXXX";
  if (host_path.empty() || !mkdtemp(dir) || board_root_create(dir) != 0) {
    std::fprintf(stderr, "no sample file or no device root\n");
    return 1;
  }
  setenv(SOUND_CARD_ENV, "test", 1);
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  const std::string device_path = test_media_on_device(name);
  int player = 0;
  soc_audio_omx_socdec_init(&player);

  cpu_set_t all;
  figures single, spread;
  if (device_path.empty() || !bench_hold_to_one_core(&all)) return 1;
  measure(host_path, device_path, &single);
  sched_setaffinity(0, sizeof all, &all);
  measure(host_path, device_path, &spread);
  soc_audio_omx_socdec_deinit();

  std::printf("file: %s (%.0f s of audio), best of 3 runs\n", host_path.c_str(), single.samples / 44100.0);
  print(single, "on one core, as on the device", true);
  print(spread, "threads spread over every core of this host", false);
  return single.played && spread.played ? 0 : 2;
}
