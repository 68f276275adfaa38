// The video program with the real playback server on a device root, the server ending under
// it: the controls still come up on the panel, a new server plays the same item (panel and
// sound card) and the list goes on; a server that ends on every play gives the item up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "player_cs_protocol.h"
#include "sound_fixture.h"
#include "test_support.h"
#include "video_window.h"
#include "zarnof/zarnof_device.h"

namespace {

using std::chrono::steady_clock;

constexpr RECT conPlayButton{367, 420, 431, 476};  // opaque while the controls are shown
constexpr RECT conPicture{80, 64, 720, 344};        // picture between the bars (FIT, 640x480)

std::vector<uint8_t> panel_part(const RECT& r) {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return {};
  std::vector<uint8_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    out.insert(out.end(), rgb.begin() + (size_t(y) * w + r.left) * 3, rgb.begin() + (size_t(y) * w + r.right) * 3);
  return out;
}

// Bytes the card played in the recording.
size_t played(const std::string& recording) {
  size_t bytes = 0;
  for (const sound_segment& s : sound_record_read(recording)) bytes += s.data.size();
  return bytes;
}

std::string root_file(const char* rel) {
  std::string text;
  FILE* f = fopen((std::string(board_root()) + "/" + rel).c_str(), "r");
  if (!f) return text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  fclose(f);
  return text;
}

// The program's block, read-only, mapped once the program made it.
class Block {
 public:
  ~Block() {
    if (cmd_) munmap(const_cast<CS_CmdInfo*>(cmd_), sizeof(CS_CmdInfo));
  }
  // The server plays path and is past after_ms.
  bool playing(const char* path, uint32_t after_ms = 0) {
    if (!cmd_) map();
    return cmd_ && cs_load(cmd_->video_info.player_state) == CS_STATE_PLAYING &&
           cs_load(cmd_->video_info.current_time) > after_ms && strcmp(cmd_->path, path) == 0;
  }

 private:
  void map() {
    int fd = open(test_root_path("/dev/shm/csvideoshm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    void* p = fstat(fd, &st) == 0 && st.st_size >= (off_t)sizeof(CS_CmdInfo)
                  ? mmap(nullptr, sizeof(CS_CmdInfo), PROT_READ, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
    close(fd);
    if (p != MAP_FAILED) cmd_ = static_cast<const CS_CmdInfo*>(p);
  }
  const CS_CmdInfo* cmd_ = nullptr;
};

// The running server: a recorded process of the device whose command is moviesrv, not ended.
pid_t server_pid() {
  std::string procs = root_file("board/procs");
  for (size_t at = 0; at < procs.size();) {
    size_t end = procs.find('\n', at);
    pid_t pid = (pid_t)atoi(procs.c_str() + at);
    at = end == std::string::npos ? procs.size() : end + 1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
    std::string cmd;
    if (FILE* f = fopen(path, "r")) {
      char buf[256] = {};
      cmd.assign(buf, fread(buf, 1, sizeof buf - 1, f));
      fclose(f);
    }
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    std::string stat;
    if (FILE* f = fopen(path, "r")) {
      char buf[128] = {};
      if (fgets(buf, sizeof buf, f)) stat = buf;
      fclose(f);
    }
    if (cmd.find("moviesrv") != std::string::npos && stat.find(") Z") == std::string::npos) return pid;
  }
  return -1;
}

void tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}

class VideoRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(MOVIESRV_PROGRAM, "/nand1/programs/moviesrv"));
    ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
    ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
    ASSERT_TRUE(test_write_file("/nand2/v/notes.txt", "x"));
    for (const char* as : {"v/a.mp4", "v/b.mp4"}) ASSERT_FALSE(test_media_on_device("h264_aac_640x480.mp4", 0, as).empty());
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  void start() {
    pid_ = test_start_program("video", {"D:\\v\\a.mp4"});
    ASSERT_GT(pid_, 0);
  }
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(int ms, const std::function<bool()>& done) { return test_within(ms, done, 10); }

  pid_t pid_ = -1;
};

TEST_F(VideoRestart, KilledServerIsRestartedOnTheSameItemAndTheListGoesOn) {
  std::string recording = sound_record_begin();
  start();
  Block block;
  ASSERT_TRUE(until(10000, [&] { return block.playing("/nand2/v/a.mp4", 1000); }));
  std::vector<uint8_t> shown = panel_part(conPlayButton);
  ASSERT_FALSE(shown.empty());
  // A tap in the middle hides the controls: the picture shows where the button was.
  tap(400, 240);
  ASSERT_TRUE(until(2000, [&] { return panel_part(conPlayButton) != shown; }));

  pid_t first = server_pid();
  ASSERT_GT(first, 0);
  ASSERT_EQ(board_kill(first, SIGKILL), 0);
  auto killed = steady_clock::now();
  size_t at_kill = played(recording);
  tap(400, 240);
  EXPECT_TRUE(until(1000, [&] { return panel_part(conPlayButton) == shown; })) << "controls not on the panel";

  // A new server plays the same item: its time runs, the picture moves, the card plays.
  EXPECT_TRUE(until(2000 - (int)std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - killed).count(),
                    [&] { return server_pid() > 0 && server_pid() != first && block.playing("/nand2/v/a.mp4"); }));
  // The new server blanked the GUI layers at its start: the window painted its controls again.
  EXPECT_TRUE(until(1000, [&] { return panel_part(conPlayButton) == shown; })) << "controls lost at the restart";
  std::vector<uint8_t> picture = panel_part(conPicture);
  EXPECT_TRUE(until(2000, [&] { return panel_part(conPicture) != picture; })) << "picture stands";
  EXPECT_TRUE(until(2000, [&] { return played(recording) > at_kill + 44100 * 2; }))  // half a second more
      << played(recording) - at_kill;

  // At its end the list goes on to the next item, then the window closes at the list's end.
  EXPECT_TRUE(until(10000, [&] { return block.playing("/nand2/v/b.mp4"); }));
  EXPECT_EQ(wait_exit(15000), 0);
}

TEST_F(VideoRestart, ServerEndingOnEveryPlayGivesTheNoticeAfterThreeRestarts) {
  ASSERT_EQ(board_knob_set("moviesrv", "die_ms", "300"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "msgbox_answer", "1"), 0);  // the box answered at once
  start();
  // Each item: its first play and three restarts end, then its notice and the next item;
  // after the last item the window closes.
  EXPECT_EQ(wait_exit(40000), 0);
  std::string boxes = root_file("board/zarnof.msgbox.log");
  size_t first = boxes.find("This file cannot be played.");
  ASSERT_NE(first, std::string::npos) << boxes;
  EXPECT_NE(boxes.find("This file cannot be played.", first + 1), std::string::npos) << boxes;
  EXPECT_LT(server_pid(), 0);  // none left running
  // The device is usable: the program starts again and plays once the server keeps going.
  board_knob_clear("moviesrv", "die_ms");
  start();
  Block block;
  EXPECT_TRUE(until(10000, [&] { return block.playing("/nand2/v/a.mp4", 200); }));
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
  EXPECT_EQ(wait_exit(10000), 0);
}

}  // namespace
