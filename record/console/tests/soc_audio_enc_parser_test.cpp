// The recorder console's words: what each sends (or only stores), what it prints, and the
// words that answer "check command plz".
#include <gtest/gtest.h>

#include <string>

#include "soc_audio_enc_parser.h"
#include "soc_audio_enc_records.h"
#include "soc_audio_enc_ui.h"
#include "soc_cmd.h"
#include "soc_cui.h"
#include "soc_encodeprocess.h"
#include "soc_mainframe.h"
#include "soc_message.h"

namespace {

// Calls the parser directly with no engine behind it, so a message that a word sends stays on the
// process queue to be counted and read.
class EncParser : public ::testing::Test {
 protected:
  void SetUp() override {
    SOC_Init_Message_Queue();
    ASSERT_EQ(SOC_Init_CMD(), 0);
    SOC_Set_Audio_Enc_Opcode(0);
    SOC_UI_Audio_Enc_Init();  // the recorder's settings before its engine: all 0
    // Empties whatever the set-up above may have queued, so sent() starts each test at 0.
    SOC_Frame_Drain_Queues();
    *SOC_UI_Audio_Enc_Get() = soc_audio_enc_ui_info{};
    SOC_UI_Audio_Enc_Get()->codec = 1;
    SOC_UI_Audio_Enc_Get()->input_mode = 1;
    // Codec 1 and bit rate 11 are the numbers the first "rec" must carry in its payload.
    SOC_UI_Audio_Enc_Get()->file_bitrate = 11;
    SOC_UI_Audio_Enc_Get()->state = SOC_AUDIO_ENC_STOPPED;
  }
  void TearDown() override {
    SOC_Frame_Drain_Queues();
    SOC_Deinit_CMD();
  }
  // Captures stdout around this one call, so the returned text belongs to this line alone.
  static std::string parse(const char* line, int* result = nullptr) {
    testing::internal::CaptureStdout();
    const int r = SOC_CUI_Audio_Enc_Parser(line);
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }
  // Counts messages still waiting, so the number grows with each send until a test takes them.
  static int sent() { return SOC_Get_Process_Message_Count(); }
};

TEST_F(EncParser, SettingsWordsStoreAndShow) {
  const struct {
    const char* line;
    // A pointer to member lets one table check three different settings with the same loop.
    int32_t soc_audio_enc_ui_info::*field;
    int32_t value;
    const char* shown;
  } cases[] = {
      {"codec -c 3\n", &soc_audio_enc_ui_info::codec, 3, "# Codec =3 : AUDIO_ENC_CODEC_WAV  \n"},
      {"codec -c 5\n", &soc_audio_enc_ui_info::codec, 5, "[16: 288kbps]"},
      {"codec -c3\n", &soc_audio_enc_ui_info::codec, 0, "Codec Information"},  // the digit is skipped
      {"input -i 2\n", &soc_audio_enc_ui_info::input_mode, 2, "#Input Mode =2 : REC_INPUT_VOICE  \n"},
      {"bit -b 12\n", &soc_audio_enc_ui_info::file_bitrate, 12, "#File Bitrate Mode =  12 : FILE_BITRATE_MP3_160KBPS  \n"},
      {"bit -b 20\n", &soc_audio_enc_ui_info::file_bitrate, 20, "#File Bitrate Mode =  20 :   \n"},
  };
  for (const auto& c : cases) {
    // Reset for each row because an earlier row may have left another codec: the bit-rate rows
    // expect MP3 names, and the "-c3" row must show that the parse itself wrote the 0.
    SOC_UI_Audio_Enc_Get()->codec = 1;
    const std::string out = parse(c.line);
    EXPECT_EQ(SOC_UI_Audio_Enc_Get()->*c.field, c.value) << c.line;
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.line << out;
    EXPECT_NE(out.find("############# Audio Encoding Command #############"), std::string::npos) << c.line;
    EXPECT_EQ(sent(), 0) << c.line;
  }
}

TEST_F(EncParser, RecordSendsTheSettingsAndStopWordsWaitForTheirState) {
  parse("rec\n");
  ASSERT_EQ(sent(), 1);
  SOC_Message* m = SOC_Get_Process_Message();
  auto* r = static_cast<soc_audio_enc_record_info*>(m->payload);
  EXPECT_EQ(m->type, SOC_AUDIO_ENC_RECODE);
  EXPECT_EQ(m->length, int32_t(sizeof(soc_audio_enc_record_info)));
  // No "-f" was given, so the request asks for an automatic name instead of carrying a path.
  EXPECT_EQ(r->kind, SOC_AUDIO_ENC_AUTO_NAME);
  EXPECT_EQ(r->codec, 1);
  EXPECT_EQ(r->file_bitrate, 11);
  // The record r lies in the message's payload, so all reads of it come before the message is
  // consumed.
  SOC_Consume_Message(m);
  SOC_Frame_Drain_Queues();

  parse("rec -f/nand2/my take.mp3\n");
  m = SOC_Get_Process_Message();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<soc_audio_enc_record_info*>(m->payload)->kind, SOC_AUDIO_ENC_TO_PATH);
  // The path runs to the end of the line: the space inside it stays and the newline is dropped.
  EXPECT_STREQ(static_cast<soc_audio_enc_record_info*>(m->payload)->path, "/nand2/my take.mp3");
  SOC_Consume_Message(m);
  SOC_Frame_Drain_Queues();

  // Stopped: stop, pause and resume send nothing; recording: stop and pause do.
  for (const char* word : {"stop\n", "pause\n", "resume\n"}) parse(word);
  EXPECT_EQ(sent(), 0);
  // Set by hand, since no engine reports a state here; the parser decides from this UI copy which
  // words may send.
  SOC_UI_Audio_Enc_Get()->state = SOC_AUDIO_ENC_RECORDING;
  parse("resume\n");
  EXPECT_EQ(sent(), 0);
  parse("pause\n");
  parse("stop\n");
  parse("info\n");  // the current time, then the information
  // One message each for pause and stop and two for "info" make 4; the refused "resume" adds none.
  // Nothing handles the pause, so the state still lets "stop" through.
  EXPECT_EQ(sent(), 4);
  const int32_t types[] = {SOC_AUDIO_ENC_PAUSE, SOC_AUDIO_ENC_STOP, SOC_AUDIO_ENC_CURRENT, SOC_AUDIO_ENC_INFO};
  // Messages come out in the order the words were typed, with the current time ahead of the
  // information.
  for (int32_t type : types) {
    m = SOC_Get_Process_Message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, type);
    SOC_Consume_Message(m);
  }
}

TEST_F(EncParser, WordsThatOnlyParseOrPrint) {
  const struct {
    const char* line;
    // 0 marks a word the parser does not know; a known word gives 1 even when its option is wrong,
    // as with "mute loud".
    int result;
    const char* shown;  // "" for nothing in particular
  } cases[] = {
      {"thumb\n", 0, "check command plz"},        {"sst\n", 0, "check command plz"},
      {"selst\n", 0, "check command plz"},        {"chst\n", 0, "check command plz"},
      {"frobnicate\n", 0, "check command plz"},   {"list\n", 1, "There is wrong cmd option"},
      {"mute loud\n", 1, "invalid cmd!!"},        {"zoom sideways\n", 1, "invalid cmd!!"},
      {"mute on\n", 1, ""},                       {"dynrng -d7\n", 1, "SOC_CUI_Set_Dynamic_Range 7 \n"},
      {"lang -l2\n", 1, "SOC_CUI_Set_Audio_Lang 2 \n"}, {"play -f/nand2/x.mp3\n", 1, ""},
      {"help\n", 1, "#Display Menu        : help"},
  };
  for (const auto& c : cases) {
    int result = -1;
    const std::string out = parse(c.line, &result);
    EXPECT_EQ(result, c.result) << c.line;
    // Finding "" succeeds at position 0, so rows with no expected text pass on any output and rest
    // on the result and the empty queue.
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.line << out;
    EXPECT_EQ(sent(), 0) << c.line;
  }
  // Options may follow their letter without a space: "-m1" stores mode 1 and "-f/x" stores the
  // path "/x", and still nothing is sent.
  parse("ab -m1 -f/x\n");
  EXPECT_EQ(SOC_CUI_Get()->mode, 1);
  EXPECT_STREQ(SOC_CUI_Get()->file_path, "/x");
  EXPECT_EQ(sent(), 0);
}

}  // namespace
