// The server as its own process, driven through the shared block by a test front end.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/board_chip.h"
#include "board/board_ckc.h"
#include "cs_front_end.h"
#include "sys/sys_ckc.h"

namespace {

std::string root_file(const char* rel) { return std::string(board_root()) + "/" + rel; }

// The search resumes one character after each hit, so overlapping occurrences count separately:
// "aa" in "aaa" gives 2.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One row: a command, what it answers (EXECUTING: taken and never answered) and what the
// status record shows afterwards.
struct Row {
  const char* what;
  uint32_t command;
  uint32_t argument;
  const char* path;
  // Also picks how long the loop waits: a row that expects EXECUTING waits 450 ms, any other row
  // up to 5000 ms.
  uint32_t answer;
  // This and the following columns hold the whole expected record, not just what the row's command
  // changes. A value set by one row is therefore carried through the later ones, and moving a row
  // means recomputing those after it.
  uint32_t player_state;
  uint32_t user_volume;
  uint32_t screen_mode;
  uint32_t file_outside;
};

TEST(PlayerCsProtocol, CommandTableAgainstTheServerProcess) {
  CsFrontEnd fe;
  // Whatever a previous server left in the status record is cleared at start.
  memset(static_cast<void*>(&fe.info()), 0xA5, sizeof(CS_VideoInfo));
  fe.start(root_file("moviesrv.log"));

  // One byte longer than the path field, so the text is a proper C string here while its first
  // CS_PATH_SIZE bytes contain no NUL.
  char unterminated[CS_PATH_SIZE + 1];
  memset(unterminated, 'x', CS_PATH_SIZE);
  unterminated[0] = '/';
  unterminated[CS_PATH_SIZE] = '\0';  // fills the whole field: no NUL inside it

  // The rows run in order against one server. The volume argument carries the user volume in its
  // high half and the mixer value in its low half: (50 << 16) | 127 records 50, while (70 << 16) |
  // 128 leaves the 50 in place. Screen mode 2 and the outside flag stay in the columns once their
  // rows have set them.
  const Row rows[] = {
      {"pause before play", CS_CMD_PAUSE, 0, nullptr, CS_EXE_FAILED, 0, 0, 0, 0},
      {"stop before play", CS_CMD_STOP, 0, nullptr, CS_EXE_DONE, 0, 0, 0, 0},
      {"resume before play", CS_CMD_RESUME, 0, nullptr, CS_EXE_DONE, 0, 0, 0, 0},
      {"seek before play", CS_CMD_SEEK, 5000, nullptr, CS_EXE_DONE, 0, 0, 0, 0},
      {"code 0", 0, 0, nullptr, CS_EXE_EXECUTING, 0, 0, 0, 0},
      {"ffseek", CS_CMD_FFSEEK, 0, nullptr, CS_EXE_EXECUTING, 0, 0, 0, 0},
      {"rewseek", CS_CMD_REWSEEK, 0, nullptr, CS_EXE_EXECUTING, 0, 0, 0, 0},
      {"code 15", 15, 0, nullptr, CS_EXE_EXECUTING, 0, 0, 0, 0},
      {"volume", CS_CMD_SET_VOLUME, (50u << 16) | 127, nullptr, CS_EXE_DONE, 0, 50, 0, 0},
      {"volume mixer 128 ignored", CS_CMD_SET_VOLUME, (70u << 16) | 128, nullptr, CS_EXE_DONE, 0, 50, 0, 0},
      {"volume 0", CS_CMD_SET_VOLUME, 0, nullptr, CS_EXE_DONE, 0, 0, 0, 0},
      {"screen mode full", CS_CMD_SET_SCREEN_MODE, CS_SCREEN_FULL, nullptr, CS_EXE_DONE, 0, 0, 2, 0},
      {"tvout open", CS_CMD_TVOUT_OPEN, 0, nullptr, CS_EXE_DONE, 0, 0, 2, 0},
      {"tvout close", CS_CMD_TVOUT_CLOSE, 0, nullptr, CS_EXE_DONE, 0, 0, 2, 0},
      {"hdmi open", CS_CMD_HDMI_OPEN, 0, nullptr, CS_EXE_DONE, 0, 0, 2, 0},
      {"hdmi close", CS_CMD_HDMI_CLOSE, 0, nullptr, CS_EXE_DONE, 0, 0, 2, 0},
      {"play of a missing file", CS_CMD_PLAY, 0, "/nand2/video/a.mp4", CS_EXE_FAILED, 0, 0, 2, 0},
      {"play of a missing file on the card", CS_CMD_PLAY, 1500, "/mnt/SD/a.mp4", CS_EXE_FAILED, 0, 0, 2, 1},
      {"play of an unterminated path", CS_CMD_PLAY, 0, unterminated, CS_EXE_FAILED, 0, 0, 2, 1},
      {"pause after a failed play", CS_CMD_PAUSE, 0, nullptr, CS_EXE_FAILED, 0, 0, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Counted before the post, because the log accumulates over the whole run and only the
    // difference tells whether this row reached the engine.
    size_t engine_calls = count_of(fe.log(), "soc_video_omx_socdec_play ");
    // 450 ms is longer than the 300 ms the next test allows for an answer, so a command still
    // EXECUTING by then was not just waiting for the idle loop to look.
    uint32_t answer = fe.post(r.command, r.argument, r.path, r.answer == CS_EXE_EXECUTING ? 450 : 5000);
    EXPECT_EQ(answer, r.answer);
    const CS_VideoInfo& info = fe.info();
    EXPECT_EQ(cs_load(info.player_state), r.player_state);
    EXPECT_EQ(cs_load(info.user_volume), r.user_volume);
    EXPECT_EQ(cs_load(info.screen_mode), r.screen_mode);
    EXPECT_EQ(cs_load(info.file_outside), r.file_outside);
    // Only the row that opens TV-out expects TV. The row after it closes TV-out and must bring LCD
    // back, and the HDMI rows expect LCD as well.
    EXPECT_EQ(cs_load(info.output), r.command == CS_CMD_TVOUT_OPEN ? CS_OUTPUT_TV : CS_OUTPUT_LCD);
    EXPECT_EQ(cs_load(info.current_time), 0u);
    EXPECT_EQ(cs_load(info.end_of_file), 0u);
    // Compares addresses, not text: the row is recognised by pointing at the local buffer. A path
    // that fills its field must be refused before the engine is called, so the count may not grow.
    if (r.path == unterminated) {
      EXPECT_EQ(count_of(fe.log(), "soc_video_omx_socdec_play "), engine_calls);
    }
  }
  // One snapshot after the last row serves these searches. The play argument 1500 must reach the
  // engine as its start time, and code 15 must be logged even though it is never answered.
  std::string log = fe.log();
  EXPECT_NE(log.find("don't play video "), std::string::npos);
  EXPECT_NE(log.find("to play /mnt/SD/a.mp4\n"), std::string::npos);
  EXPECT_NE(log.find("soc_video_omx_socdec_initialize time=1500\n"), std::string::npos);
  EXPECT_NE(log.find("cmd = 15 \n"), std::string::npos);

  // EXIT is answered like other commands, and only then is the process reaped. The log is read
  // once more afterwards because the exit message is not in the earlier snapshot.
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
  EXPECT_NE(fe.log().find("Moviesrv Exit \n"), std::string::npos);
  // Read in the test process after the server has ended, so these are the clocks and the voltage
  // it left behind on the board.
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[2]);
  EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[5]);
  EXPECT_EQ(board_chip()->core_voltage.load(), 1);
}

TEST(PlayerCsProtocol, CommandsAreTakenWithinTheIdleTickAndAtOnceAfterAnAnswer) {
  CsFrontEnd fe;
  fe.start(root_file("moviesrv.log"));
  ASSERT_EQ(fe.post(CS_CMD_STOP), CS_EXE_DONE);  // the server is up and idle
  for (int round = 0; round < 3; ++round) {
    // Sleeps of 30, 100 and 170 ms make the posts land at different points of the server's idle
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(70 * round + 30));
    ASSERT_EQ(fe.post(CS_CMD_STOP), CS_EXE_DONE);
    // One idle tick of 200 ms plus 100 ms of slack for scheduling.
    EXPECT_LE(fe.answered_ms(), 200 + 100) << "posted while the server sleeps";
  }
  // Right after an answer the loop looks again without sleeping.
  long slowest = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(fe.post(CS_CMD_RESUME), CS_EXE_DONE);
    // Keeping the worst of the five means that a single sleep between two commands is enough to
    // fail the check: the limit of 100 ms is half an idle tick.
    slowest = std::max(slowest, fe.answered_ms());
  }
  EXPECT_LT(slowest, 100);
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

TEST(PlayerCsProtocol, StartFailsWithoutTheBlockOrTheSemaphore) {
  struct {
    bool block, semaphore;
    const char* message;
  } const cases[] = {
      {false, true, "open share memory fialed \n"},
      {true, false, "CreateSemaphore fialed \n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CsFrontEnd fe(c.block, c.semaphore);
    // A log name for each case, fail0.log and fail1.log, keeps the messages of the first out of
    // the search in the second. The temporary string lives until the call returns, so its c_str()
    // stays valid.
    fe.start(root_file(("fail" + std::to_string(n++) + ".log").c_str()));
    // The process ends with status 0 even when its start fails, so the cause can only be told from
    // the log.
    EXPECT_EQ(fe.reap(), 0);
    std::string log = fe.log();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("PlayerCS_server_init failed! \n"), std::string::npos) << log;
    // The blank after "PlayerCS" matters: without it the search would also hit
    // "PlayerCS_server_init failed!", which is expected here.
    EXPECT_EQ(log.find("PlayerCS init "), std::string::npos) << log;
  }
}

// Two device roots side by side: each front end meets only its own server.
TEST(PlayerCsProtocol, ServersOfTwoDeviceRootsDoNotMeet) {
  std::string root_a = board_root();
  std::string root_b = root_a + "/second-device";
  CsFrontEnd a;
  a.start(root_a + "/a.log");
  // Server a is started before the second root is created and b after it, so the two start under
  // different roots.
  ASSERT_EQ(board_root_create(root_b.c_str()), 0);
  CsFrontEnd b;
  b.start(root_b + "/b.log");
  for (uint32_t v = 1; v <= 4; ++v) {
    ASSERT_EQ(a.post(CS_CMD_SET_VOLUME, (v << 16) | 10), CS_EXE_DONE);
    // The ranges 1 to 4 and 51 to 54 do not overlap, so a command that reached the wrong server
    // would show in the other record.
    ASSERT_EQ(b.post(CS_CMD_SET_VOLUME, ((v + 50) << 16) | 20), CS_EXE_DONE);
    EXPECT_EQ(cs_load(a.info().user_volume), v);
    EXPECT_EQ(cs_load(b.info().user_volume), v + 50);
  }
  EXPECT_EQ(b.post(CS_CMD_PAUSE), CS_EXE_FAILED);
  EXPECT_EQ(a.post(CS_CMD_STOP), CS_EXE_DONE);
  // Four volume commands and one pause or stop make five for each server. The count is taken
  // before EXIT is posted.
  EXPECT_EQ(count_of(a.log(), "cmd = "), 5u);
  EXPECT_EQ(count_of(b.log(), "cmd = "), 5u);
  EXPECT_EQ(a.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(b.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(a.reap(), 0);
  EXPECT_EQ(b.reap(), 0);
  // The environment outlives this test, so the first root is put back for whatever runs next in
  // the same process.
  setenv(BOARD_ROOT_ENV, root_a.c_str(), 1);
}

}  // namespace
