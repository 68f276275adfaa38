// The recorder console program on a device root, driven through "/dev/console" with the test
// card's tone as the microphone: recordings into "/nand2/RECORD/" that never overwrite, "rec"
// refused while recording, the information during a recording, the full partition, a start
// command that does not fit, and "exit".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "board/board_fs.h"
#include "board/board_knob.h"
#include "console_program.h"
#include "record_test_audio.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

class RecordConsole : public ::testing::Test, public console_program {
 protected:
  RecordConsole() : console_program(RECORD_CUI_PROGRAM) {}
  void SetUp() override {
    const std::string tone = test_root_path("/nand2/tone.raw");
    ASSERT_TRUE(record_test_tone(tone, 30, 1000, 16000, 1));
    sound_knob(SOUND_CAPTURE_ENV, tone);
    ASSERT_EQ(board_knob_set("record", "local_time", "27 03 04 05"), 0);
  }
};

TEST_F(RecordConsole, RecordsNumberedFilesRefusesASecondRecordingAndExits) {
  start({"input", "-i 2", "and", "bit", "-b 3"});  // joined without separators
  ASSERT_TRUE(test_within(10000, [&] { return count("REC_INPUT_VOICE") > 0 && count("FILE_BITRATE_MP3_32KBPS") > 0; }))
      << transcript();

  ASSERT_TRUE(typed_shows("rec", "#Audio Encoding  Name=/nand2/RECORD/MIC_27030405.mp3")) << transcript();
  ASSERT_TRUE(typed_shows("rec", "This State don't execute your command")) << transcript();
  usleep(1200 * 1000);
  ASSERT_TRUE(typed_shows("info", "Audio Encoding  Information")) << transcript();
  EXPECT_TRUE(test_within(3000, [&] { return count("Recode  Information") >= 2; })) << transcript();
  ASSERT_TRUE(typed_shows("stop", "Stop Information")) << transcript();

  // The same second again: the first file stays, the second gets "_1".
  ASSERT_TRUE(typed_shows("rec", "#Audio Encoding  Name=/nand2/RECORD/MIC_27030405_1.mp3")) << transcript();
  usleep(800 * 1000);
  ASSERT_TRUE(typed_shows("stop", "Stop Information")) << transcript();

  // The line input and a typed path.
  ASSERT_TRUE(typed_shows("input -i 1", "REC_INPUT_LINEIN")) << transcript();
  ASSERT_TRUE(typed_shows("rec", "/nand2/RECORD/AUDI_27030405.mp3")) << transcript();
  usleep(800 * 1000);
  ASSERT_TRUE(typed_shows("stop", "Stop Information")) << transcript();

  // No encoder for PCM: refused, nothing left recording.
  ASSERT_TRUE(typed_shows("codec -c 2", "AUDIO_ENC_CODEC_WAV")) << transcript();
  ASSERT_TRUE(typed_shows("rec", "Fail Process operation")) << transcript();

  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
  for (const char* file : {"/nand2/RECORD/MIC_27030405.mp3", "/nand2/RECORD/MIC_27030405_1.mp3",
                           "/nand2/RECORD/AUDI_27030405.mp3"}) {
    const record_decoded d = record_test_decode(test_root_path(file));
    EXPECT_EQ(d.rate, 16000) << file;
    EXPECT_GT(d.seconds(), 0.3) << file;
    EXPECT_NEAR(record_test_frequency(d), 1000, 10) << file;
  }
}

TEST_F(RecordConsole, FullPartitionStopsAndRefuses) {
  ASSERT_EQ(board_fs_set_space("/nand2", 200000, 60000), 0);
  start({"bit", "-b 3"});
  ASSERT_TRUE(typed_shows("rec", "Recode  Information")) << transcript();
  ASSERT_EQ(board_fs_set_space("/nand2", 200000, 1000), 0);
  ASSERT_TRUE(test_within(5000, [&] { return count("Stop Information") > 0; })) << transcript();
  ASSERT_TRUE(typed_shows("rec", "Memory FULL ")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
  EXPECT_GT(test_read_file("/nand2/RECORD/AUDI_27030405.mp3").size(), 0u);
}

TEST_F(RecordConsole, StartCommandThatDoesNotFitIsRefused) {
  start({"rec", "-f/nand2/" + std::string(2000, 'a') + ".mp3"});
  EXPECT_EQ(wait_exit(10000), 1);
  EXPECT_NE(transcript().find("start commands too long"), std::string::npos) << transcript();
  struct stat st;
  EXPECT_NE(stat(test_root_path("/nand2/RECORD").c_str(), &st), 0);
}

}  // namespace
