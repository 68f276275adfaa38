// The recorder console's process layer over the real engine on the test card: bit-rate
// settings, automatic names that never overwrite, a recording that an independent decoder
// plays, "rec" refused while recording, the full partition, and codecs without an encoder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "board/board_fs.h"
#include "record_test_audio.h"
#include "soc_audio_enc_cmd.h"
#include "soc_cmd.h"
#include "soc_encodeprocess.h"
#include "soc_mainframe.h"
#include "soc_message.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "sys/soc_mem.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

struct tm g_when;
// Gives the same second on each call, so a name clash between two recordings is certain and does
// not depend on timing.
bool fixed_clock(struct tm* out) {
  *out = g_when;
  return true;
}

// Plays both sides on one thread: a command queues a request, the process function handles it, and
// the reply is taken from the UI queue. The tests must therefore keep requests and replies in
// step.
class EncodeProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tone = test_root_path("/nand2/tone.raw");
    ASSERT_TRUE(record_test_tone(tone, 10, 1000, 16000, 1));
    sound_knob(SOUND_CAPTURE_ENV, tone);
    g_when = tm{};
    // These four fields make up the digits in the names: day 5, 07:08:09 becomes "05070809".
    g_when.tm_mday = 5, g_when.tm_hour = 7, g_when.tm_min = 8, g_when.tm_sec = 9;
    SOC_Audio_Enc_Set_Clock(fixed_clock);
    SOC_Init_Message_Queue();
    ASSERT_EQ(SOC_Init_CMD(), 0);
    SOC_Set_Audio_Enc_Opcode(0);
    ASSERT_EQ(SOC_Audio_Enc_Init(), 1);
  }
  void TearDown() override {
    // The engine goes first, while the queues still exist, and the drain then clears whatever its
    // end has left on them.
    SOC_Audio_Enc_Deinit();
    SOC_Frame_Drain_Queues();
    SOC_Deinit_CMD();
    // The clock hook outlives the fixture, so it is taken out here for later tests.
    SOC_Audio_Enc_Set_Clock(nullptr);
  }
  // Runs the queued command on the process side and hands back the reply's payload copy.
  template <typename T>
  T run() {
    // T must be the reply type of the queued command, as the cast below is not checked. EXPECT
    // does not leave the function, so a missing message needs its own return with a zeroed T.
    SOC_Message* m = SOC_Get_Process_Message();
    EXPECT_NE(m, nullptr);
    if (!m) return T{};
    SOC_Audio_Enc_Process(m);
    SOC_Message* r = SOC_Get_UI_Message();
    EXPECT_NE(r, nullptr);
    T out{};
    // Copied before the message is deleted, so the caller holds no pointer into it.
    if (r && r->payload) out = *static_cast<T*>(r->payload);
    if (r) SOC_Delete_Message(r);
    return out;
  }
  // A null path asks for an automatic name under "/nand2/RECORD/".
  soc_audio_enc_record_info rec(int32_t codec, int32_t input, int32_t bitrate, const char* path = nullptr) {
    EXPECT_EQ(SOC_Audio_Enc_Recode_CMD(path, codec, input, bitrate), 0);
    return run<soc_audio_enc_record_info>();
  }
  soc_audio_enc_state_info stop() {
    EXPECT_EQ(SOC_Audio_Enc_Stop_CMD(), 0);
    return run<soc_audio_enc_state_info>();
  }
  // The indication the process side put on the UI queue, if any.
  static bool stop_indicated() {
    // Takes one message and deletes it whatever its kind, so each call uses up a message and the
    // order of calls in a test matters.
    SOC_Message* m = SOC_Get_UI_Message();
    const bool found = m && m->direction == SOC_MSG_INDICATION && m->type == SOC_AUDIO_ENC_STOP_IND;
    if (m) SOC_Delete_Message(m);
    return found;
  }
};

TEST_F(EncodeProcess, FileBitrateGivesRateAndIndex) {
  const struct {
    int32_t codec, index, rate, bitrate;
  } cases[] = {
      {1, 12, 44100, 12}, {1, 3, 16000, 3},  {1, 7, 22050, 7},    {1, 10, 32000, 10}, {1, 14, 32000, 10},
      {5, 20, 48000, 11}, {5, 11, 48000, 11}, {5, 3, 11025, 3},   {5, 1, 8000, 1},    {2, 2, 32000, 2},
      {4, 9, 44100, 6},   {3, 4, 44100, 4},
  };
  SOC_Audio_Enc_Info* e = SOC_Audio_Enc_Get();
  EXPECT_EQ(e->sample_rate, 44100);  // the start: MP3, file bit rate 11
  // Rows share one engine record, so their order counts: MP3 index 14 expects 32000 and 10, the
  // values the row for index 10 has just left.
  for (const auto& c : cases) {
    e->codec = c.codec;
    SOC_Audio_Enc_Set_File_Bitrate(c.index);
    EXPECT_EQ(e->sample_rate, c.rate) << c.codec << " " << c.index;
    EXPECT_EQ(e->bitrate_index, c.bitrate) << c.codec << " " << c.index;  // MP3 14: unchanged
  }
}

TEST_F(EncodeProcess, AutomaticNamesNeverOverwrite) {
  const struct {
    int32_t input, codec;
    const char* name;  // "" when there is none
  } names[] = {
      {1, 1, "AUDI_05070809.mp3"}, {2, 5, "MIC_05070809.aac"}, {2, 3, "MIC_05070809.wav"},
      {2, 4, "MIC_05070809.wma"},  {3, 1, ""},                 {2, 6, ""},
  };
  for (const auto& n : names) {
    // Left uninitialised on purpose of the check below: where no name exists, the function must
    // write an empty string itself as well as return false.
    char out[64];
    EXPECT_EQ(SOC_Audio_Enc_Create_Name(n.input, n.codec, g_when, out, sizeof out), n.name[0] != '\0');
    EXPECT_STREQ(out, n.name);
  }
  char path[256];
  for (const char* expected : {"/nand2/RECORD/MIC_05070809.mp3", "/nand2/RECORD/MIC_05070809_1.mp3",
                               "/nand2/RECORD/MIC_05070809_2.mp3"}) {
    ASSERT_TRUE(SOC_Audio_Enc_Create_Path(2, 1, path, sizeof path));
    EXPECT_STREQ(path, expected);
    // Puts a file at the chosen path, so the next call finds it taken and moves from the plain
    // name to "_1" and then "_2".
    test_write_file(path, "x");
  }
  struct stat st;
  ASSERT_EQ(stat(test_root_path("/nand2/RECORD").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(SOC_Audio_Enc_Create_Path(3, 1, path, sizeof path));
  // The buffer still held the "_2" path from the loop, so this shows that a failed call clears it.
  EXPECT_STREQ(path, "");
}

TEST_F(EncodeProcess, RecordsAToneRefusesASecondAndKeepsEarlierFiles) {
  // MP3 from the voice input with bit-rate index 3, which the table in the bit-rate test maps to
  // 16000 Hz; the voice input also gives the "MIC" prefix.
  soc_audio_enc_record_info r = rec(1, 2, 3);
  ASSERT_EQ(r.result, 1);
  EXPECT_STREQ(r.name, "/nand2/RECORD/MIC_05070809.mp3");
  EXPECT_EQ(r.state, SOC_AUDIO_ENC_RECORDING);
  EXPECT_EQ(r.sample_rate, 16000);
  // Real recording time: the later checks need more than 1000 ms on the counter and about 1.5 s in
  // the decoded file.
  std::this_thread::sleep_for(1500ms);

  // A second "rec" while recording changes nothing, not even the settings.
  soc_audio_enc_record_info again = rec(5, 1, 20);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.state, SOC_AUDIO_ENC_RECORDING);
  EXPECT_EQ(SOC_Audio_Enc_Get()->codec, 1);
  EXPECT_EQ(SOC_Audio_Enc_Get()->input_mode, 2);

  EXPECT_EQ(SOC_Audio_Enc_Get_Current_CMD(), 0);
  const soc_audio_enc_current_info now = run<soc_audio_enc_current_info>();
  EXPECT_EQ(now.valid, 1);
  EXPECT_GT(now.current_ms, 1000);
  EXPECT_GT(now.remain, 0);

  EXPECT_EQ(stop().result, 1);
  // A stop with nothing running still gets a reply, with result 0, so run() does not come back
  // empty.
  EXPECT_EQ(stop().result, 0);  // stopped already

  // The same second again: "_1", the first file kept.
  r = rec(1, 2, 3);
  ASSERT_EQ(r.result, 1);
  EXPECT_STREQ(r.name, "/nand2/RECORD/MIC_05070809_1.mp3");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(stop().result, 1);
  const record_decoded first = record_test_decode(test_root_path("/nand2/RECORD/MIC_05070809.mp3"));
  const record_decoded second = record_test_decode(test_root_path("/nand2/RECORD/MIC_05070809_1.mp3"));
  EXPECT_EQ(first.rate, 16000);
  EXPECT_NEAR(first.seconds(), 1.5, 0.3);
  // The pitch checks rate and samples together: 16000 Hz samples labelled as 32000 Hz would play
  // the 1000 Hz tone at 2000 Hz.
  EXPECT_NEAR(record_test_frequency(first), 1000, 10);
  EXPECT_NEAR(second.seconds(), 1.0, 0.3);

  // To a typed path.
  r = rec(1, 1, 3, "/nand2/typed.mp3");
  ASSERT_EQ(r.result, 1);
  // The engine keeps the part after the last slash as the name, even for a typed path.
  EXPECT_STREQ(SOC_Audio_Enc_Get()->name, "typed.mp3");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(stop().result, 1);
  EXPECT_GT(test_read_file("/nand2/typed.mp3").size(), 0u);
}

TEST_F(EncodeProcess, FullPartitionAndCodecsWithoutAnEncoder) {
  // In this test 1000 and 1024 in the last argument count as full, while 50000 leaves room to
  // record.
  ASSERT_EQ(board_fs_set_space("/nand2", 100000, 1000), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(SOC_Audio_Enc_Recode_CMD(nullptr, 1, 2, 3), 0);
  // Processed by hand because run() takes the first UI message as its reply, and here the first
  // one is the stop indication.
  SOC_Audio_Enc_Process(SOC_Get_Process_Message());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Memory FULL "), std::string::npos);
  EXPECT_TRUE(stop_indicated());  // first the indication, then the refused request
  SOC_Message* refused = SOC_Get_UI_Message();
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(static_cast<soc_audio_enc_record_info*>(refused->payload)->result, 0);
  SOC_Delete_Message(refused);
  struct stat st;
  EXPECT_NE(stat(test_root_path("/nand2/RECORD").c_str(), &st), 0);  // nothing made

  // Space runs out while recording: the check and the current-time request both indicate.
  ASSERT_EQ(board_fs_set_space("/nand2", 100000, 50000), 0);
  ASSERT_EQ(rec(1, 2, 3).result, 1);
  SOC_Audio_Enc_Check_Space();
  // The reply to "rec" was already taken, so the queue is empty and false means that the check
  // sent nothing.
  EXPECT_FALSE(stop_indicated());
  ASSERT_EQ(board_fs_set_space("/nand2", 100000, 1024), 0);
  SOC_Audio_Enc_Check_Space();
  EXPECT_TRUE(stop_indicated());
  EXPECT_EQ(SOC_Audio_Enc_Get_Current_CMD(), 0);
  // By hand again: with space gone, this request puts an indication ahead of its reply.
  SOC_Audio_Enc_Process(SOC_Get_Process_Message());
  EXPECT_TRUE(stop_indicated());
  SOC_Message* reply = SOC_Get_UI_Message();
  ASSERT_NE(reply, nullptr);
  // Still valid, because running out of space only sends indications; the recording goes on until
  // the stop below, which therefore returns 1.
  EXPECT_EQ(static_cast<soc_audio_enc_current_info*>(reply->payload)->valid, 1);
  SOC_Delete_Message(reply);
  ASSERT_EQ(board_fs_set_space("/nand2", 100000, 50000), 0);
  EXPECT_EQ(stop().result, 1);

  // There is room again by now, so the refusal comes from the codec and not from the space check.
  for (int32_t codec : {2, 3}) {
    const soc_audio_enc_record_info r = rec(codec, 2, 3);
    EXPECT_EQ(r.result, 0) << codec;
    EXPECT_EQ(r.state, SOC_AUDIO_ENC_STOPPED) << codec;
    // The engine's own state is checked as well as the reply, since a failed start must not leave
    // it recording.
    EXPECT_EQ(SOC_Audio_Enc_Get()->state, SOC_AUDIO_ENC_STOPPED);
  }
}

}  // namespace
