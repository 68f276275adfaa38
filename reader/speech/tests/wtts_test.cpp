// The binding on the test card with the tone backend: exact recordings (L = R, whole blocks),
// a long engine block kept whole, pause, stop during the drain and while paused, failures of
// creation and of speaking, and no thread left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "wtts.h"
#include "wtts_support.h"

namespace {

std::atomic<int> g_ends{0};
void count_end() { ++g_ends; }

struct Wtts : testing::Test {
  void SetUp() override {
    board_knob_set("tts", "backend", "tone");
    ASSERT_TRUE(tts_install_resource());
    rec = sound_record_begin();
    h = wtts_InitHandle("/nand1/Resource.irf");
    ASSERT_NE(h, nullptr);
    g_ends = 0;
  }
  void TearDown() override { wtts_ExitHandle(h); }
  bool idle(int ms = 10000) {
    return test_within(ms, [&] { return wtts_GetSynthState(h) == PCM_STATE_IDLE; });
  }
  std::string rec;
  wtts_handle_t* h = nullptr;
};

void expect_speech(const std::string& rec, size_t samples) {
  bool fmt = false;
  std::vector<int16_t> s = tts_recorded(rec, &fmt);
  EXPECT_TRUE(fmt);
  ASSERT_EQ(s.size() * 2, samples * 4 / 16 * 16);  // whole 16-byte blocks only
  bool lr = true, sound = false;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    lr = lr && s[i] == s[i + 1];
    sound = sound || s[i] != 0;
  }
  EXPECT_TRUE(lr);
  EXPECT_TRUE(sound);
}

TEST_F(Wtts, SpeaksOneTextExactly) {
  const char text[] = "read this aloud";
  ASSERT_EQ(wtts_SynthText(h, text, sizeof text - 1, count_end), 1);
  EXPECT_EQ(wtts_GetSynthState(h), PCM_STATE_PLAYING);
  ASSERT_TRUE(idle());
  wtts_SynthStop(h);  // joins the finished thread
  EXPECT_EQ(g_ends.load(), 1);
  expect_speech(rec, 3 * tts_word_samples);
}

TEST_F(Wtts, LongEngineBlockArrivesWhole) {
  board_knob_set("tts", "block", "9000");
  wtts_SetSpeakSpeed(h, 20480);  // 1476 samples a word: 7 words make one 10332-sample stream
  const char text[] = "a b c d e f g";
  ASSERT_EQ(wtts_SynthText(h, text, sizeof text - 1, nullptr), 1);
  ASSERT_TRUE(idle());
  wtts_SynthStop(h);
  expect_speech(rec, 7 * (size_t)(1600 * 32768 / 53248 + 800 * 32768 / 53248));
}

TEST_F(Wtts, PauseHoldsAndStopsArePrompt) {
  const char text[] = "one two three four five six seven eight nine ten";
  ASSERT_EQ(wtts_SynthText(h, text, sizeof text - 1, count_end), 1);
  usleep(200000);
  wtts_SynthPause(h);
  EXPECT_EQ(wtts_GetSynthState(h), PCM_STATE_PAUSED);
  usleep(50000);
  size_t held = sound_record_read(rec).empty() ? 0 : sound_record_read(rec)[0].data.size();
  usleep(200000);
  EXPECT_LE(sound_record_read(rec)[0].data.size(), held + 16);
  EXPECT_EQ(wtts_SynthPlay(h), PCM_STATE_PLAYING);
  // A stop while paused returns at once and reports no end.
  wtts_SynthPause(h);
  auto t0 = std::chrono::steady_clock::now();
  wtts_SynthStop(h);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_EQ(wtts_GetSynthState(h), PCM_STATE_IDLE);

  // A stop while the thread waits for the queue to drain (the text is synthesised at once,
  // its 256 ms queue plays on): prompt, and no end reported.
  const char word[] = "hi";
  ASSERT_EQ(wtts_SynthText(h, word, 2, count_end), 1);
  usleep(20000);
  t0 = std::chrono::steady_clock::now();
  wtts_SynthStop(h);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  usleep(50000);
  EXPECT_EQ(g_ends.load(), 0);
  // Paused during the drain, then stopped.
  ASSERT_EQ(wtts_SynthText(h, word, 2, count_end), 1);
  usleep(20000);
  wtts_SynthPause(h);
  t0 = std::chrono::steady_clock::now();
  wtts_SynthStop(h);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_EQ(g_ends.load(), 0);
}

TEST_F(Wtts, RefusalsAndEngineFailure) {
  EXPECT_EQ(wtts_SynthText(h, nullptr, 5, nullptr), 0);
  EXPECT_EQ(wtts_SynthText(h, "x", 0, nullptr), 0);
  EXPECT_EQ(wtts_SynthText(nullptr, "x", 1, nullptr), 0);
  EXPECT_EQ(wtts_GetSynthState(nullptr), 0);
  board_knob_set("tts", "synth_fail_after", "1");
  const char text[] = "one two three";
  ASSERT_EQ(wtts_SynthText(h, text, sizeof text - 1, count_end), 1);
  ASSERT_TRUE(idle());  // the thread stopped the output itself
  wtts_SynthStop(h);
  EXPECT_EQ(g_ends.load(), 0);
  // A read outside the image is refused.
  uint8_t buf[32];
  EXPECT_EQ(ReadResCB(h, buf, 0, 16), 1);
  EXPECT_EQ(ReadResCB(h, buf, h->resourcesize - 4, 8), 0);
  EXPECT_EQ(ReadResCB(h, buf, 0xFFFFFFF0u, 32), 0);
}

TEST_F(Wtts, FinishedThreadsAreJoined) {
  // One text first: a sanitizer's own helper thread starts with the first thread.
  ASSERT_EQ(wtts_SynthText(h, " ", 1, nullptr), 1);
  ASSERT_TRUE(idle(2000));
  wtts_SynthStop(h);
  int before = tts_thread_count();
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(wtts_SynthText(h, " ", 1, count_end), 1) << i;  // no word: ends at once
    ASSERT_TRUE(idle(2000)) << i;
  }
  wtts_SynthStop(h);
  EXPECT_EQ(g_ends.load(), 500);
  EXPECT_EQ(tts_thread_count(), before);
}

TEST(WttsCreate, FailuresGiveNoHandle) {
  board_knob_set("tts", "backend", "tone");
  EXPECT_EQ(wtts_InitHandle("/nand1/Resource.irf"), nullptr);  // not there
  ASSERT_TRUE(test_write_file("/nand1/Resource.irf", "IRF1"));  // short header
  EXPECT_EQ(wtts_InitHandle("/nand1/Resource.irf"), nullptr);
  ASSERT_TRUE(test_write_file("/nand1/folder/x", "x"));
  EXPECT_EQ(wtts_InitHandle("/nand1/folder"), nullptr);  // not a regular file
  ASSERT_TRUE(tts_install_resource());
  board_knob_set_on("tts", "create_fail", true);
  EXPECT_EQ(wtts_InitHandle("/nand1/Resource.irf"), nullptr);
  board_knob_set_on("tts", "create_fail", false);
  wtts_handle_t* h = wtts_InitHandle("/nand1/Resource.irf");
  EXPECT_NE(h, nullptr);
  wtts_ExitHandle(h);
}

}  // namespace
