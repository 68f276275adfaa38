// The playback server end to end, driven through the shared block as the video front end
// drives it, in a fresh device root of its own on the test sound card:
//  (b) time from posting the play command to the first picture in the video layer (the
//      renderer's first window request to the LCD controller), for the
//      short 176x144 and the one-minute 720p H.264/AAC samples;
//  (a) CPU time of the server playing the one-minute 720p file to its end on a card that does
//      not pace (the media clock then runs as fast as the sound is written), against
//      `ffmpeg -i FILE -vf scale=800:480 -f null -` on the same file.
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

std::string on_device(const std::string& src, const char* name) {
  std::string dev = std::string("/nand2/") + name;
  std::filesystem::copy_file(src, std::string(board_root()) + dev, std::filesystem::copy_options::overwrite_existing);
  return dev;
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
  std::string small_dev = on_device(small, "small.mp4");
  std::string big_dev = on_device(big, "bench_720p.mp4");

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
  CsFrontEnd fe2;
  fe2.start(std::string(dir) + "/moviesrv2.log");
  auto t0 = std::chrono::steady_clock::now();
  if (fe2.post(CS_CMD_PLAY, 0, big_dev.c_str(), 10000) != CS_EXE_DONE) {
    fprintf(stderr, "moviesrv_play_bench: the server did not play the file (see %s/moviesrv2.log)\n", dir);
    return 1;
  }
  while (!cs_load(fe2.info().end_of_file) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fe2.post(CS_CMD_STOP, 0, nullptr, 10000);
  fe2.post(CS_CMD_EXIT);
  fe2.reap(10000);
  double server = children_cpu() - before;
  double ffmpeg = ffmpeg_cpu(big);
  printf("One-minute 1280x720 H.264/AAC file to its end (%.1f s wall)\n", wall);
  printf("  moviesrv CPU       %7.2f s\n", server);
  printf("  ffmpeg -vf scale=800:480 -f null  %7.2f s\n", ffmpeg);
  printf("  ratio moviesrv / ffmpeg: %.2f (target <= 1.30)\n", ffmpeg > 0 ? server / ffmpeg : 0.0);
  std::filesystem::remove_all(dir);
  return 0;
}
