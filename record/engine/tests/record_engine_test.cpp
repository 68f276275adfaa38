// The engine end to end on the test card: a 1 kHz tone captured at 16 kHz mono becomes an MP3
// that an independent decoder plays at the captured pitch, rate and length; a pause leaves no
// gap in the file; and every failing step of a start leaves nothing behind for the next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "board/board_mem.h"
#include "cdk/cdk_core.h"
#include "omx_alsasrc_component.h"
#include "record_test_audio.h"
#include "soc_audio_omx_socenc.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

class RecordEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    tone_ = test_root_path("/nand2/tone.raw");
    ASSERT_TRUE(record_test_tone(tone_, 10, 1000, 16000, 1));
    sound_knob(SOUND_CAPTURE_ENV, tone_);
    ASSERT_EQ(soc_audio_omx_socenc_init(), 1);
    soc_audio_omx_socenc_set_codec(SOC_ENC_MP3);
    soc_audio_omx_socenc_set_bitrate(3);
    soc_audio_omx_socenc_set_channel(1);
    soc_audio_omx_socenc_set_frequency(16000);
  }
  void TearDown() override { soc_audio_omx_socenc_deinit(); }

  static void use_file(const char* device_path) {
    ASSERT_GE(soc_audio_omx_socenc_set_filepath(test_root_path(device_path).c_str()), 0);
  }
  // Records for `seconds` of capture (with a pause of `paused` seconds after the first
  // second when given) into the device file.
  static void record(const char* device_path, double seconds, double paused = 0) {
    use_file(device_path);
    ASSERT_EQ(soc_audio_omx_socenc_Start(), 1);
    EXPECT_EQ(soc_audio_omx_socenc_get_state(), SOC_ENC_STATE_EXECUTING);
    auto span = [](double s) { return std::chrono::microseconds(long(s * 1e6)); };
    if (paused > 0) {
      std::this_thread::sleep_for(1s);
      ASSERT_EQ(soc_audio_omx_socenc_pause(), 1);
      EXPECT_EQ(soc_audio_omx_socenc_get_state(), SOC_ENC_STATE_PAUSED);
      std::this_thread::sleep_for(span(paused));
      ASSERT_EQ(soc_audio_omx_socenc_resume(), 1);
      std::this_thread::sleep_for(span(seconds - 1));
    } else {
      std::this_thread::sleep_for(span(seconds));
    }
    EXPECT_EQ(soc_audio_omx_socenc_stop(), 1);
    EXPECT_EQ(soc_audio_omx_socenc_get_state(), SOC_ENC_STATE_NONE);
  }
  static void expect_tone(const char* device_path, double seconds) {
    record_decoded d = record_test_decode(test_root_path(device_path));
    EXPECT_EQ(d.rate, 16000);
    EXPECT_EQ(d.channels, 1);
    EXPECT_NEAR(d.seconds(), seconds, 0.2);
    EXPECT_NEAR(record_test_frequency(d), 1000, 10);
  }

  std::string tone_;
};

TEST_F(RecordEngine, ToneBecomesAnMp3AtTheCapturedRatePitchAndLength) {
  record("/nand2/a.mp3", 5);
  expect_tone("/nand2/a.mp3", 5);
  // The recorded time follows real time.
  EXPECT_NEAR(soc_audio_omx_socenc_get_current_time() / 1000.0, 5, 0.2);
  // A plain frame stream: no tag, no info frame.
  std::string head = test_read_file("/nand2/a.mp3").substr(0, 4);
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(uint8_t(head[0]), 0xFF);
  EXPECT_EQ(uint8_t(head[1]) & 0xE0, 0xE0);
  // The next recording starts from a clean graph.
  record("/nand2/b.mp3", 1);
  expect_tone("/nand2/b.mp3", 1);
}

TEST_F(RecordEngine, APauseLeavesNoGapAndStopWhilePausedClosesACompleteFile) {
  record("/nand2/p.mp3", 3, 2);
  expect_tone("/nand2/p.mp3", 3);
  use_file("/nand2/q.mp3");
  ASSERT_EQ(soc_audio_omx_socenc_Start(), 1);
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(soc_audio_omx_socenc_pause(), 1);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(soc_audio_omx_socenc_stop(), 1);
  expect_tone("/nand2/q.mp3", 1.5);
}

TEST_F(RecordEngine, FailingStartsLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
  } const cases[] = {
      {"writer path", [] { use_file("/nand2/no/such/dir/x.mp3"); }, [] {}},
      {"capture open", [] { sound_knob(SOUND_FAIL_OPEN_ENV, "1"); }, [] {}},
      {"codec without encoder", [] { soc_audio_omx_socenc_set_codec(SOC_ENC_PCM); },
       [] { soc_audio_omx_socenc_set_codec(SOC_ENC_MP3); }},
      {"unmappable VPU window", [] { board_mem_set_refused(CDK_REG_BASE_PHYS, CDK_REG_BASE_SIZE, true); },
       [] { board_mem_set_refused(CDK_REG_BASE_PHYS, CDK_REG_BASE_SIZE, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_file("/nand2/f.mp3");
    c.arrange();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(soc_audio_omx_socenc_Start(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_EQ(soc_audio_omx_socenc_get_state(), SOC_ENC_STATE_NONE);
    EXPECT_EQ(soc_audio_omx_socenc_stop(), 0);
    c.undo();
    // The next start works.
    record("/nand2/ok.mp3", 0.5);
  }
}

TEST_F(RecordEngine, AnEncoderThatCannotOpenConsumesItsInputAndTheStopEnds) {
  // Index 0 opens no kit encoder: the frames are dropped, never looped over.
  soc_audio_omx_socenc_set_bitrate(0);
  use_file("/nand2/z.mp3");
  ASSERT_EQ(soc_audio_omx_socenc_Start(), 1);
  std::this_thread::sleep_for(700ms);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(soc_audio_omx_socenc_stop(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(test_read_file("/nand2/z.mp3"), "");
  soc_audio_omx_socenc_set_bitrate(3);
  record("/nand2/after.mp3", 1);
  expect_tone("/nand2/after.mp3", 1);
}

TEST_F(RecordEngine, ASecondSourceIsRefusedAndFailsTheStart) {
  OMX_HANDLETYPE held = nullptr;
  OMX_CALLBACKTYPE none = {nullptr, nullptr, nullptr};
  ASSERT_EQ(omx_client_create(omx_alsasrc_component_Init, &held, nullptr, &none), OMX_ErrorNone);
  use_file("/nand2/s.mp3");
  EXPECT_EQ(soc_audio_omx_socenc_Start(), 0);
  EXPECT_EQ(soc_audio_omx_socenc_get_state(), SOC_ENC_STATE_NONE);
  omx_client_freehandle(held);
  record("/nand2/s.mp3", 0.5);
}

TEST_F(RecordEngine, ReadErrorsGiveLevelZeroAndTheRecordingGoesOn) {
  sound_knob(SOUND_CAPTURE_FAIL_READS_ENV, "2");
  sound_knob(SOUND_CAPTURE_XRUN_AT_ENV, "16000");
  sound_knob(SOUND_FAIL_PAUSE_ENV, "1");
  use_file("/nand2/r.mp3");
  ASSERT_EQ(soc_audio_omx_socenc_Start(), 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(soc_audio_omx_socenc_get_pcmaverage(), 0);
  // A refused pause parks the graph all the same.
  EXPECT_EQ(soc_audio_omx_socenc_pause(), 1);
  EXPECT_EQ(soc_audio_omx_socenc_resume(), 1);
  std::this_thread::sleep_for(2700ms);
  EXPECT_EQ(soc_audio_omx_socenc_stop(), 1);
  record_decoded d = record_test_decode(test_root_path("/nand2/r.mp3"));
  EXPECT_GT(d.seconds(), 2.5);
  EXPECT_NEAR(record_test_frequency(d), 1000, 10);
}

TEST(RecordInput, RoutingWritesEveryChannelOfTheSwitches) {
  EXPECT_EQ(soc_audio_omx_socenc_device_info("default", 11, 1), 0);
  EXPECT_EQ(soc_audio_omx_socenc_device_info("default", 6, 1), 0);
  EXPECT_EQ(sound_mixer_value(11, 0), 1);
  EXPECT_EQ(sound_mixer_value(6, 0), 1);
  EXPECT_EQ(soc_audio_omx_socenc_device_info("default", 11, 0), 0);
  EXPECT_EQ(sound_mixer_value(11, 0), 0);
  // An element that is not there.
  EXPECT_LT(soc_audio_omx_socenc_device_info("default", 99, 1), 0);
}

}  // namespace
