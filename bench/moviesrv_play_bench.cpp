// The playback server end to end, driven through the shared block as the video front end
// drives it, in a fresh device root of its own on the test sound card:
//  (b) time from posting the play command to the first picture in the video layer (the
//      renderer's first window request to the LCD controller), for the
//      short 176x144 and the one-minute 720p H.264/AAC samples;
//  (a) CPU time of the server playing the one-minute 720p file to its end on a card that does
//      not pace (the media clock then runs as fast as the sound is written), against
//      `ffmpeg -i FILE -vf scale=800:480 -f null -` on the same file;
//  (c) a 20-second 1080p H.264/AAC file played in real time on the pacing test card: the
//      pictures the renderer put into the video layer against the video frames in the file
//      (the renderer draws late frames too, so every frame not drawn was dropped upstream),
//      and the wall time against the file's length (a late picture stretches the play).
#include <spawn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "cs_front_end.h"
#include "media_fixture.h"
#include "sound/sound.h"
#include "test_support.h"

extern char** environ;

namespace {

double children_cpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pictures the renderer put into the video layer: its frame path sets the layer's window
// before pointing the layer at the picture (the display path's open sets no window).
size_t video_layer_flips() {
  static std::vector<board_lcdc_request> log(1u << 16);
  size_t n = board_lcdc_log_read(log.data(), log.size()), flips = 0;
  for (size_t i = 0; i < n; ++i)
    if (log[i].layer == 0 && log[i].request == 27) ++flips;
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
  }
  fe.wait_answer(10000);
  fe.post(CS_CMD_STOP, 0, nullptr, 10000);
  return ms;
}

// The host's ffmpeg, started directly (no shell; the device's shell would refuse it).
double ffmpeg_cpu(const std::string& file) {
  double before = children_cpu();
  const char* argv[] = {"ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.c_str(), "-vf", "scale=800:480",
                        "-f", "null", "-", nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return children_cpu() - before;
}

// Video frames in the file as the host's ffprobe counts its packets, or -1.
long ffprobe_frames(const std::string& file) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const char* argv[] = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                        "stream=nb_read_packets", "-of", "csv=p=0", file.c_str(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  pid_t pid;
  int rc = posix_spawnp(&pid, "ffprobe", &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  char out[32] = {};
  ssize_t n = rc == 0 ? read(fd[0], out, sizeof out - 1) : -1;
  close(fd[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return -1;
  return strtol(out, nullptr, 10);
}

struct PlayedFile {
  double wall_s;    // post of the play to the end-of-file flag
  double length_s;  // the file's total time as the server reports it
};

// A fresh server plays the file to its end (at most 90 s), stops and exits; false when the
// play failed. Its CPU is counted into the children's once it is reaped.
bool play_to_end(const std::string& log, const std::string& dev_file, PlayedFile* out) {
  CsFrontEnd fe;
  fe.start(log);
  auto t0 = std::chrono::steady_clock::now();
  if (fe.post(CS_CMD_PLAY, 0, dev_file.c_str(), 10000) != CS_EXE_DONE) {
    fprintf(stderr, "moviesrv_play_bench: the server did not play %s (see %s)\n", dev_file.c_str(), log.c_str());
    return false;
  }
  while (!cs_load(fe.info().end_of_file) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  out->wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out->length_s = cs_load(fe.info().total_time) / 1000.0;
  fe.post(CS_CMD_STOP, 0, nullptr, 10000);
  fe.post(CS_CMD_EXIT);
  fe.reap(10000);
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

}  // namespace

int main() {
  char dir[] = "/tmp/moviesrv_play_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) {
    perror("moviesrv_play_bench: device root");
    return 1;
  }
  setenv(SOUND_CARD_ENV, "test", 1);
  std::string small = soc_test_media("h264_aac.mp4");
  std::string big = soc_test_media("bench_720p.mp4");
  if (small.empty() || big.empty()) {
    fprintf(stderr, "moviesrv_play_bench: no sample media\n");
    return 1;
  }
  std::string small_dev = test_media_on_device("h264_aac.mp4", 0, "small.mp4");
  std::string big_dev = test_media_on_device("bench_720p.mp4");
  std::string hd = soc_test_media("bench_1080p.mp4");
  if (hd.empty()) {
    fprintf(stderr, "moviesrv_play_bench: no 1080p sample\n");
    return 1;
  }
  std::string hd_dev = test_media_on_device("bench_1080p.mp4");

  CsFrontEnd fe;
  fe.start(std::string(dir) + "/moviesrv.log");
  fe.post(CS_CMD_STOP);  // the server is up and answering
  printf("PLAY post to the first picture in the video layer (target < 150 ms)\n");
  for (int i = 0; i < 3; ++i) {
    printf("  176x144 H.264/AAC  run %d: %7.1f ms\n", i, first_frame_ms(fe, small_dev));
    printf("  1280x720 H.264/AAC run %d: %7.1f ms\n", i, first_frame_ms(fe, big_dev));
  }
  fe.post(CS_CMD_EXIT);
  fe.reap();

  // (a) a fresh server plays the whole file; its CPU is counted when it is reaped.
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  double before = children_cpu();
  PlayedFile played;
  if (!play_to_end(std::string(dir) + "/moviesrv2.log", big_dev, &played)) return 1;
  double server = children_cpu() - before;
  double ffmpeg = ffmpeg_cpu(big);
  printf("One-minute 1280x720 H.264/AAC file to its end (%.1f s wall)\n", played.wall_s);
  printf("  moviesrv CPU       %7.2f s\n", server);
  printf("  ffmpeg -vf scale=800:480 -f null  %7.2f s\n", ffmpeg);
  printf("  ratio moviesrv / ffmpeg: %.2f (target <= 1.30)\n", ffmpeg > 0 ? server / ffmpeg : 0.0);

  unsetenv(SOUND_NO_PACE_ENV);
  if (!realtime_play(dir, hd, hd_dev)) return 1;
  std::filesystem::remove_all(dir);
  return 0;
}
