// The playback server end to end, driven through the shared block as the video front end
// drives it, in a fresh device root of its own on the test sound card (removed at the end):
//  (b) time from posting the play command to the first picture in the video layer (the
//      renderer's first window request to the LCD controller) for the 176x144, 720p High
//      (B-frames) and 1080p samples, the median of five, on the host's cores and with the
//      server held to one core; beside it the time the first picture waits for its time on the
//      clock, which starts at the earliest stream (an AAC track starts 1024 samples early);
//  (a) CPU time of the server playing each of the 480p, 720p High and 1080p samples to its end,
//      against ffmpeg decoding and scaling the same file in one thread
//      (-threads 1 -filter_threads 1) to the size the renderer drew, in the model's scaling mode
//      (area for a shrink, cubic otherwise) and the 4:2:2 layout of the video layer: seven
//      alternating pairs, the median ratio; and once against ffmpeg's default scaler. A fresh
//      server plays the file twice: the second play is the play of a running server (the
//      server is a daemon of the device, started once), the rest its start, first play and exit.
//      Where the CPU goes: the server's threads by part of the graph (its video decoder and
//      renderer against ffmpeg's whole run; the demuxer, audio decoder, sink and clock threads
//      are the graph's own) beside ffmpeg decoding alone.
//      The floors of the server's design beside it: the context switches of its threads while
//      playing (one thread per component, tunnel hand-offs, the renderer's sleep to each frame's
//      time) times the measured CPU of one hand-off between two threads on these cores, and the
//      same pairs with the server and ffmpeg held to one core (what crossing cores costs);
//  (c) a 20-second 1080p H.264/AAC file played in real time on the pacing test card: the
//      pictures the renderer put into the video layer against the video frames in the file
//      (the renderer draws late frames too, so every frame not drawn was dropped upstream),
//      and the wall time against the file's length (a late picture stretches the play).
// MOVIESRV_BENCH_SERVER=PATH runs another build of the server (a before-and-after comparison);
// MOVIESRV_BENCH_ONLY=SAMPLE runs (a) for that sample alone, MOVIESRV_BENCH_PAIRS=N with N pairs
// (a profile of one play).
#include <dirent.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
const char* bench_server() {
  const char* s = getenv("MOVIESRV_BENCH_SERVER");
  return s && *s ? s : MOVIESRV_BUILT;
}
}  // namespace
#define MOVIESRV_PROGRAM bench_server()

#include "board/board.h"
#include "board/board_fb.h"
#include "bench_root.h"
#include "cs_front_end.h"
#include "media_fixture.h"
#include "sound/sound.h"
#include "test_support.h"

extern char** environ;

namespace {

constexpr int conFirstFrameRuns = 5;
constexpr int conCpuPairs = 7;
constexpr int conOneCorePairs = 3;

int cpu_pair_count() {
  const char* s = getenv("MOVIESRV_BENCH_PAIRS");
  int n = s ? atoi(s) : 0;
  return n > 0 ? n : conCpuPairs;
}

double children_cpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Pictures the renderer put into the video layer (its frame path sets the layer's window before
// pointing the layer at the picture; the display path's open sets no window), and the size of
// the last window.
size_t video_layer_flips(uint32_t* w = nullptr, uint32_t* h = nullptr) {
  static std::vector<board_lcdc_request> log(1u << 16);
  size_t n = board_lcdc_log_read(log.data(), log.size()), flips = 0;
  for (size_t i = 0; i < n; ++i)
    if (log[i].layer == 0 && log[i].request == 27) {
      ++flips;
      if (w) *w = log[i].args[2], *h = log[i].args[3];
    }
  return flips;
}

// Milliseconds from the post to the first lit panel, or -1.
double first_frame_ms(CsFrontEnd& fe, const std::string& file) {
  size_t before = video_layer_flips();
  auto t0 = std::chrono::steady_clock::now();
  fe.post(CS_CMD_PLAY, 0, file.c_str(), 0);
  double ms = -1;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
    if (video_layer_flips() > before) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  fe.wait_answer(10000);
  fe.post(CS_CMD_STOP, 0, nullptr, 10000);
  return ms;
}

// The host's ffmpeg in one thread, started directly (no shell; the device's shell would refuse
// it), scaling to w x h in the mode flags names, or with w = 0 decoding only; its CPU seconds
// or -1.
double ffmpeg_cpu(const std::string& file, uint32_t w, uint32_t h, const char* flags) {
  std::string vf = "scale=" + std::to_string(w) + ":" + std::to_string(h) + (flags ? std::string(":flags=") + flags : "") +
                   ",format=yuyv422";
  double before = children_cpu();
  std::vector<const char*> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-filter_threads", "1",
                                   "-i", file.c_str()};
  if (w) argv.insert(argv.end(), {"-vf", vf.c_str()});
  argv.insert(argv.end(), {"-f", "null", "-", nullptr});
  pid_t pid;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return children_cpu() - before;
}

// The first value the host's ffprobe prints (csv, no keys) with these options; false when it
// fails.
bool ffprobe_value(const std::string& file, std::initializer_list<const char*> options, double* value) {
  int fd[2];
  if (pipe(fd) != 0) return false;
  std::vector<const char*> argv = {"ffprobe", "-v", "error"};
  argv.insert(argv.end(), options);
  for (const char* a : {"-of", "csv=p=0", file.c_str(), (const char*)nullptr}) argv.push_back(a);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  pid_t pid;
  int rc = posix_spawnp(&pid, "ffprobe", &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  char out[32] = {};
  ssize_t n = rc == 0 ? read(fd[0], out, sizeof out - 1) : -1;
  close(fd[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return false;
  char* end;
  *value = strtod(out, &end);
  return end != out;
}

// Video frames in the file as the host's ffprobe counts its packets, or -1.
long ffprobe_frames(const std::string& file) {
  double n;
  return ffprobe_value(file, {"-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets"}, &n)
             ? long(n)
             : -1;
}

// Milliseconds the first picture is due after the clock starts: the clock starts at the
// earliest stream's first packet, and the renderer shows each picture at its time. 0 when
// unknown.
double first_picture_due_ms(const std::string& file) {
  auto first_pts = [&](const char* stream, double* t) {
    return ffprobe_value(file, {"-select_streams", stream, "-read_intervals", "%+#1", "-show_entries", "packet=pts_time"},
                         t);
  };
  double video, audio;
  if (!first_pts("v:0", &video) || !first_pts("a:0", &audio)) return 0;
  return video > audio ? (video - audio) * 1000 : 0;
}

struct PlayedFile {
  double wall_s;    // post of the play to the end-of-file flag
  double length_s;  // the file's total time as the server reports it
};

// CPU seconds of a running process, all its threads (those ended too), to the nanosecond from
// its CPU clock; -1 when it cannot be read.
double process_cpu(pid_t pid) {
  clockid_t clock;
  timespec ts;
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The graph's parts by the names the components give their threads; the last one is the rest
// (the server's own threads).
constexpr const char* conParts[] = {"video_decoder", "fbdev", "demuxer", "audio_decoder", "alsa", "clocksrc", ""};
constexpr const char* conPartLabels[] = {"video decoder", "renderer", "demuxer", "audio decoder",
                                         "ALSA sink", "clock", "the server's own"};
constexpr size_t conPartCount = std::size(conParts);
static_assert(std::size(conPartLabels) == conPartCount);

// The process's live threads: their context switches and CPU seconds by part of the graph.
struct TaskTally {
  long switches = 0;
  double part[conPartCount] = {};
  double total = 0;  // the process's, ended threads too
};

TaskTally task_tally(pid_t pid) {
  TaskTally t;
  char dir_path[64];
  snprintf(dir_path, sizeof dir_path, "/proc/%d/task", int(pid));
  DIR* dir = opendir(dir_path);
  if (!dir) return t;
  t.total = process_cpu(pid);
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char path[384], line[1024];
    snprintf(path, sizeof path, "%s/%s/status", dir_path, e->d_name);
    if (FILE* f = fopen(path, "r")) {
      long n;
      while (fgets(line, sizeof line, f))
        if (sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1 || sscanf(line, "nonvoluntary_ctxt_switches: %ld", &n) == 1)
          t.switches += n;
      fclose(f);
    }
    snprintf(path, sizeof path, "%s/%s/comm", dir_path, e->d_name);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    std::string name = fgets(line, sizeof line, f) ? line : "";
    fclose(f);
    // The thread's time on a CPU, to the nanosecond (the tick counts in stat are 10 ms steps).
    snprintf(path, sizeof path, "%s/%s/schedstat", dir_path, e->d_name);
    f = fopen(path, "r");
    if (!f) continue;
    unsigned long long ns = 0;
    int got = fscanf(f, "%llu", &ns);
    fclose(f);
    if (got != 1) continue;
    double s = double(ns) / 1e9;
    size_t i = 0;
    while (!name.starts_with(conParts[i])) ++i;  // the last prefix, "", takes every name
    t.part[i] += s;
  }
  closedir(dir);
  return t;
}

TaskTally operator-(TaskTally a, const TaskTally& b) {
  a.switches -= b.switches;
  for (size_t i = 0; i < conPartCount; ++i) a.part[i] -= b.part[i];
  a.total -= b.total;
  return a;
}

// The server plays the file to its end (at most 90 s) and stops; false when the play failed.
// tally: what its threads did from the post of the play to the end of file (the graph's threads
// live from the play to the stop).
bool play_once(CsFrontEnd& fe, const std::string& log, const std::string& dev_file, PlayedFile* out,
               TaskTally* tally = nullptr) {
  TaskTally before = tally ? task_tally(fe.pid()) : TaskTally{};
  auto t0 = std::chrono::steady_clock::now();
  if (fe.post(CS_CMD_PLAY, 0, dev_file.c_str(), 10000) != CS_EXE_DONE) {
    fprintf(stderr, "moviesrv_play_bench: the server did not play %s (see %s)\n", dev_file.c_str(), log.c_str());
    return false;
  }
  while (!cs_load(fe.info().end_of_file) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  out->wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out->length_s = cs_load(fe.info().total_time) / 1000.0;
  if (tally) *tally = task_tally(fe.pid()) - before;
  fe.post(CS_CMD_STOP, 0, nullptr, 10000);
  return true;
}

// CPU of a fresh server over its life (start, first play, exit) and of a second play of the
// same file in that server (the graph built, run and taken down again in a process that is up:
// the server is a daemon of the device, started once).
struct PlayCpu {
  double fresh_s = -1, again_s = -1;
  TaskTally tally;  // of the second play
};

// A fresh server plays the file to its end once (twice with again), and exits; false when a
// play failed. Its CPU is counted into the children's once it is reaped.
bool play_to_end(const std::string& log, const std::string& dev_file, PlayedFile* out, PlayCpu* cpu = nullptr) {
  double before = children_cpu();
  CsFrontEnd fe;
  fe.start(log);
  if (!play_once(fe, log, dev_file, out)) return false;
  if (cpu) {
    PlayedFile second;
    double first = process_cpu(fe.pid());
    if (!play_once(fe, log, dev_file, &second, &cpu->tally)) return false;
    cpu->again_s = process_cpu(fe.pid()) - first;
  }
  fe.post(CS_CMD_EXIT);
  fe.reap(10000);
  if (cpu) cpu->fresh_s = children_cpu() - before - cpu->again_s;
  return true;
}

// CPU microseconds of one hand-off between two threads on the bench's cores (the server's
// threads run on the same ones): each thread posts a count under a mutex and signals a
// condition, as a component posts a header to its peer's buffer thread, then sleeps until the
// other answers. The median of five runs of 20000 round trips.
double handoff_us() {
  constexpr int conRounds = 20000;
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    std::mutex m;
    std::condition_variable cv;
    long turn = 0;  // even: the main thread's, odd: the peer's
    auto cpu_now = [] {
      timespec t;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return t.tv_sec + t.tv_nsec / 1e9;
    };
    double before = cpu_now();
    std::thread peer([&] {
      for (int i = 0; i < conRounds; ++i) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return turn % 2 == 1; });
        ++turn;
        cv.notify_one();
      }
    });
    for (int i = 0; i < conRounds; ++i) {
      std::unique_lock<std::mutex> lock(m);
      ++turn;
      cv.notify_one();
      cv.wait(lock, [&] { return turn % 2 == 0; });
    }
    peer.join();
    runs.push_back((cpu_now() - before) * 1e6 / (2.0 * conRounds));
  }
  return median(runs);
}

// (a) for one sample; false when a play failed.
struct Pairs {
  std::vector<double> fresh, again, ffmpeg, ratio, ratio_again, switches, ratio_bare;
  std::vector<double> part[conPartCount], stop;  // the running server's threads; ended ones and the stop
  std::vector<double> ffmpeg_decode;            // ffmpeg decoding only
  std::vector<double> ratio_media;              // the decoder and renderer threads to ffmpeg
  uint32_t w = 800, h = 480;
};

// Pairs of a fresh server playing the file twice and ffmpeg on the same file; false when a play
// failed.
bool run_pairs(const std::string& dir, const std::string& host_file, const std::string& dev_file, uint32_t sw,
               uint32_t sh, double handoff, int pairs, Pairs* r) {
  for (int i = 0; i < pairs; ++i) {
    PlayedFile played;
    PlayCpu cpu;
    if (!play_to_end(dir + "/moviesrv_cpu.log", dev_file, &played, &cpu)) return false;
    r->fresh.push_back(cpu.fresh_s);
    r->again.push_back(cpu.again_s);
    if (i == 0) video_layer_flips(&r->w, &r->h);
    const bool shrink = r->w <= sw && r->h <= sh && (r->w < sw || r->h < sh);
    r->ffmpeg.push_back(ffmpeg_cpu(host_file, r->w, r->h, shrink ? "area" : "bicubic"));
    double ff = r->ffmpeg.back();
    r->ratio.push_back(ff > 0 ? cpu.fresh_s / ff : 0);
    r->ratio_again.push_back(ff > 0 ? cpu.again_s / ff : 0);
    const TaskTally& t = cpu.tally;
    r->switches.push_back(double(t.switches));
    r->ratio_bare.push_back(ff > 0 ? (cpu.again_s - double(t.switches) * handoff / 1e6) / ff : 0);
    for (size_t k = 0; k < conPartCount; ++k) r->part[k].push_back(t.part[k]);
    r->ratio_media.push_back(ff > 0 ? (t.part[0] + t.part[1]) / ff : 0);
    r->stop.push_back(cpu.again_s - t.total);
    r->ffmpeg_decode.push_back(ffmpeg_cpu(host_file, 0, 0, nullptr));
  }
  return true;
}

// (a) for one sample; false when a play failed.
bool cpu_pairs(const std::string& dir, const char* label, const std::string& host_file, const std::string& dev_file,
               uint32_t sw, uint32_t sh, double handoff) {
  Pairs r;
  const int pairs = cpu_pair_count();
  if (!run_pairs(dir, host_file, dev_file, sw, sh, handoff, pairs, &r)) return false;
  double plain = ffmpeg_cpu(host_file, r.w, r.h, nullptr);
  double again = median(r.again);
  printf("%s to its end, drawn %ux%u, %d pairs\n", label, r.w, r.h, pairs);
  printf("  ffmpeg one thread, same mode, median %6.2f s\n", median(r.ffmpeg));
  printf("  a play in a running server: CPU median %6.2f s, ratio to ffmpeg (median of pairs) %.2f (target <= 1.10)\n",
         again, median(r.ratio_again));
  printf("  a fresh server (start, play, exit): CPU median %6.2f s, ratio %.2f\n", median(r.fresh), median(r.ratio));
  printf("  ffmpeg one thread, default scaler %6.2f s: ratio of a play in a running server %.2f\n", plain,
         plain > 0 ? again / plain : 0.0);
  const double ff_decode = median(r.ffmpeg_decode), ff_scale = median(r.ffmpeg) - ff_decode;
  printf("  where it goes (medians): ffmpeg decoding only (demux, video and audio) %.2f s, its scaling the rest %.2f s;"
         " the server's threads:",
         ff_decode, ff_scale);
  for (size_t k = 0; k < conPartCount; ++k) printf(" %s %.3f s,", conPartLabels[k], median(r.part[k]));
  printf(" ended threads and the stop %.3f s\n", median(r.stop));
  printf("  the server's decoding and drawing (its video decoder and renderer threads) against all of ffmpeg:"
         " ratio %.2f (median of pairs); the rest of the server's threads %.0f %% of a play\n",
         median(r.ratio_media), again > 0 ? 100.0 * (1.0 - (median(r.part[0]) + median(r.part[1])) / again) : 0.0);
  double handed = median(r.switches) * handoff / 1e6;
  printf("  floor, hand-offs: %.0f context switches of the server's threads while playing (median), %.1f us each:"
         " %.2f s, %.0f %% of a play; the ratio less them %.2f\n",
         median(r.switches), handoff, handed, again > 0 ? 100.0 * handed / again : 0.0, median(r.ratio_bare));
  // The same pairs with the server's threads and ffmpeg on one core: what frames and wake-ups
  // crossing between cores cost.
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  int core = -1;
  for (int c = 0; c < CPU_SETSIZE && core < 0; ++c)
    if (CPU_ISSET(c, &all)) core = c;
  CPU_SET(core, &one);
  Pairs o;
  sched_setaffinity(0, sizeof one, &one);  // the server and ffmpeg inherit it
  bool ok = run_pairs(dir, host_file, dev_file, sw, sh, handoff, conOneCorePairs, &o);
  sched_setaffinity(0, sizeof all, &all);
  if (!ok) return false;
  printf("  floor, threads on several cores: with the server and ffmpeg on core %d (%d pairs) a play in a running"
         " server %.2f s, ffmpeg %.2f s, ratio %.2f\n",
         core, conOneCorePairs, median(o.again), median(o.ffmpeg), median(o.ratio_again));
  return true;
}

// (c) One real-time play of the file to its end; false when it did not play.
bool realtime_play(const std::string& dir, const std::string& host_file, const std::string& dev_file) {
  long frames = ffprobe_frames(host_file);
  size_t before = video_layer_flips();
  PlayedFile played;
  if (!play_to_end(dir + "/moviesrv3.log", dev_file, &played)) return false;
  long drawn = long(video_layer_flips() - before);
  long dropped = frames > drawn ? frames - drawn : 0;
  printf("Real-time 1920x1080 H.264/AAC play on the pacing test card\n");
  printf("  frames in file %ld, drawn %ld, dropped %ld (%.2f %%, target < 1 %%)\n", frames, drawn, dropped,
         frames > 0 ? 100.0 * double(dropped) / double(frames) : 0.0);
  printf("  wall time to the end of file %.2f s for %.2f s of video\n", played.wall_s, played.length_s);
  return true;
}

struct Sample {
  const char* name;
  const char* label;
  uint32_t width, height;
  std::string host, dev;
};

// (b) on a server that runs on the host's cores, or on one of them.
void first_frames(const std::string& dir, const std::vector<Sample>& samples, bool one_core) {
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  if (one_core) sched_setaffinity(0, sizeof one, &one);  // the server inherits it
  CsFrontEnd fe;
  fe.start(dir + (one_core ? "/moviesrv_one.log" : "/moviesrv.log"));
  if (one_core) sched_setaffinity(0, sizeof all, &all);
  fe.post(CS_CMD_STOP);  // the server is up and answering
  printf("PLAY post to the first picture in the video layer, %s (median of %d)\n",
         one_core ? "server on one core" : "server on the host's cores", conFirstFrameRuns);
  for (const Sample& s : samples) {
    std::vector<double> runs;
    for (int i = 0; i < conFirstFrameRuns; ++i) runs.push_back(first_frame_ms(fe, s.dev));
    printf("  %-24s %7.1f ms  (", s.label, median(runs));
    for (double r : runs) printf(" %.1f", r);
    printf(" ), of which the picture waits %.1f ms for its time\n", first_picture_due_ms(s.host));
  }
  fe.post(CS_CMD_EXIT);
  fe.reap();
}

}  // namespace

int main() {
  BenchRoot root("/tmp/moviesrv_play_bench.XXXXXX");
  const std::string& dir = root.dir();
  if (!root.ok()) {
    perror("moviesrv_play_bench: device root");
    return 1;
  }
  setenv(SOUND_CARD_ENV, "test", 1);
  std::vector<Sample> samples = {{"h264_aac.mp4", "176x144 H.264/AAC", 176, 144, "", ""},
                                 {"bench_480p.mp4", "720x480 H.264/AAC", 720, 480, "", ""},
                                 {"bench_720p_high.mp4", "1280x720 High, B-frames", 1280, 720, "", ""},
                                 {"bench_1080p.mp4", "1920x1080 H.264/AAC", 1920, 1080, "", ""}};
  for (Sample& s : samples) {
    s.host = soc_test_media(s.name);
    if (s.host.empty()) {
      fprintf(stderr, "moviesrv_play_bench: no sample %s\n", s.name);
      return 1;
    }
    s.dev = test_media_on_device(s.name);
  }
  printf("server %s\n", bench_server());
  const char* only = getenv("MOVIESRV_BENCH_ONLY");
  if (only && *only) {
    setenv(SOUND_NO_PACE_ENV, "1", 1);
    double handoff = handoff_us();
    printf("One hand-off between two threads on these cores: %.1f us of CPU\n", handoff);
    for (size_t i = 1; i < samples.size(); ++i)
      if (strcmp(samples[i].name, only) == 0)
        return cpu_pairs(dir, samples[i].label, samples[i].host, samples[i].dev, samples[i].width, samples[i].height,
                         handoff)
                   ? 0
                   : 1;
    fprintf(stderr, "moviesrv_play_bench: no CPU sample %s\n", only);
    return 1;
  }
  std::vector<Sample> first = {samples[0], samples[2], samples[3]};
  first_frames(dir, first, false);
  first_frames(dir, first, true);

  setenv(SOUND_NO_PACE_ENV, "1", 1);
  double handoff = handoff_us();
  printf("One hand-off between two threads on these cores: %.1f us of CPU\n", handoff);
  for (size_t i = 1; i < samples.size(); ++i)
    if (!cpu_pairs(dir, samples[i].label, samples[i].host, samples[i].dev, samples[i].width, samples[i].height,
                   handoff)) {
      return 1;
    }
  unsetenv(SOUND_NO_PACE_ENV);
  bool ok = realtime_play(dir, samples[3].host, samples[3].dev);
  return ok ? 0 : 1;
}
