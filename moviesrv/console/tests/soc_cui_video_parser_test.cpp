// The video console's word dispatch against a recording table of UI operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soc_cui.h"
#include "soc_cui_video_parser.h"
#include "soc_cui_words.h"
#include "soc_viqe_cui.h"

namespace {

// Global because the table below holds plain function pointers, and a lambda that captures can't
// become one.
std::vector<std::string> g_calls;
void log(std::string s) { g_calls.push_back(std::move(s)); }

// Filled by position, so the order must follow the members of SOC_CUI_Video_Ops. Each entry logs
// its name and its arguments, except rew and ff, which leave out their number.
const SOC_CUI_Video_Ops conOps = {
    [] { log("open"); },
    [] { log("close"); },
    [](const char* p, int32_t i, int32_t t) { log("play " + std::string(p) + " " + std::to_string(i) + " " + std::to_string(t)); },
    [](int32_t t) { log("previous " + std::to_string(t)); },
    [](int32_t t) { log("next " + std::to_string(t)); },
    [] { log("stop"); },
    [] { log("pause"); },
    [](int32_t v) { log("step " + std::to_string(v)); },
    [](double) { log("rew"); },
    [](double) { log("ff"); },
    [](int32_t t) { log("seek " + std::to_string(t)); },
    [](int32_t l) { log("volume " + std::to_string(l)); },
    [](int32_t m) { log("mode " + std::to_string(m)); },
    [](const char* p) { log("change " + std::string(p)); },
    [](const char* p) { log("add " + std::string(p)); },
    [](const char* p) { log("del " + std::string(p)); },
    [](int32_t m) { log("ab " + std::to_string(m)); },
    [] { log("info"); },
    [] { log("exit"); },
    [](int32_t on) { log("mute " + std::to_string(on)); },
    [] { log("measure"); },
    [] { log("scr"); },
    [](int32_t m) { log("tvout " + std::to_string(m)); },
    [](int32_t v) { log("scan " + std::to_string(v)); },
    [](int32_t m) { log("output " + std::to_string(m)); },
    [](int32_t f) { log("slow " + std::to_string(f)); },
    [](double s) { log("speed " + std::to_string(s)); },
    [](int32_t r) { log("dynrng " + std::to_string(r)); },
    [](int32_t l) { log("lang " + std::to_string(l)); },
    [](int32_t v, int32_t p) { log("hapath " + std::to_string(v) + " " + std::to_string(p)); },
    [](const char* p) { log("sst " + std::string(p)); },
    [](int32_t s) { log("selst " + std::to_string(s)); },
    [](int32_t s) { log("chst " + std::to_string(s)); },
    [](int32_t w, int32_t h) { log("scap " + std::to_string(w) + "x" + std::to_string(h)); },
    [](const SOC_CUI_Rect& r) { log("destres " + std::to_string(r.width) + "x" + std::to_string(r.height)); },
};

class CuiVideoParser : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    SOC_CUI_Set_Video_Ops(&conOps);
  }
  // The table is taken out again so that later tests don't log into this one's calls.
  void TearDown() override { SOC_CUI_Set_Video_Ops(nullptr); }
  // The line's result, its calls and what it printed.
  static std::pair<int, std::string> run(const char* line) {
    // Opens a capture that GetCapturedStdout closes. The parser's result is stored in between, so
    // the text holds just what this line printed.
    testing::internal::CaptureStdout();
    const int r = SOC_CUI_Message_Parser(line);
    return {r, testing::internal::GetCapturedStdout()};
  }
};

TEST_F(CuiVideoParser, WordsReachTheirOperations) {
  // The less obvious rows: "vol" clamps to 0..127, so 200 gives 127 and -3 gives 0. "resume" and
  // "step" share one operation, with 0 and 1. "hapath -p2" gives "2 2" but "-p1" gives "0 1".
  // "scap" without a size uses 272x160. "destres" without its height and "slow -s0" send nothing.
  const struct {
    const char* line;
    const char* call;  // null: nothing sent
  } cases[] = {
      {"play -f/nand2/video/a.avi\n", "play /nand2/video/a.avi 0 0"},
      {"play -i3 -t500\n", "play  3 500"},
      {"play\n", "play  0 0"},
      {"prev -t4000\n", "previous 4000"},
      {"next\n", "next 0"},
      {"pause\n", "pause"},
      {"resume\n", "step 0"},
      {"step\n", "step 1"},
      {"rewind\n", "rew"},
      {"ff\n", "ff"},
      {"seek -t5000\n", "seek 5000"},
      {"vol -l200\n", "volume 127"},
      {"vol -l-3\n", "volume 0"},
      {"mode -m2\n", "mode 2"},
      {"list -p/nand2/video\n", "change /nand2/video"},
      {"list -a/nand2/video/b.avi\n", "add /nand2/video/b.avi"},
      {"ab -m1\n", "ab 1"},
      {"ab\n", nullptr},
      {"mute on\n", "mute 1"},
      {"mute off\n", "mute 0"},
      {"slow -s0\n", nullptr},
      {"slow -s4\n", "slow 4"},
      {"speed -s0.5\n", "speed 0.500000"},
      {"scan -s8\n", "scan 8"},
      {"hapath -p2\n", "hapath 2 2"},
      {"hapath -p1\n", "hapath 0 1"},
      {"destres -x0 -y0 -w1920 -h1080\n", "destres 1920x1080"},
      {"destres -x0 -y0 -w1920\n", nullptr},
      {"scap\n", "scap 272x160"},
      {"selst -s2\n", "selst 2"},
      {"exit\n", "exit"},
      {"start\n", nullptr},
  };
  for (const auto& c : cases) {
    g_calls.clear();
    // The result is 1 even for rows that send nothing: it says the word was known, not that an
    // operation ran.
    EXPECT_EQ(run(c.line).first, 1) << c.line;
    // The whole list is compared, so an extra call fails the row just as a missing one does.
    EXPECT_EQ(g_calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.line;
  }
  // Holds because "start" is the table's last row. A row added after it would change the command
  // remembered here.
  EXPECT_EQ(SOC_CUI_Get()->last_command, SOC_CUI_CMD_START);
}

TEST_F(CuiVideoParser, AnswersWithoutTheUiLayer) {
  // Both words give 0 and the command menu, so "thumb" is answered just like a word that means
  // nothing.
  for (const char* line : {"thumb\n", "frobnicate\n"}) {
    const auto [r, out] = run(line);
    EXPECT_EQ(r, 0) << line;
    // Searching backwards from position 0 can match only there, so this tests that the output
    // begins with the text.
    EXPECT_EQ(out.rfind("\n############# check command plz ####################\n\n#############  Video Player Command", 0),
              0u)
        << out;
  }
  // A known word with a bad argument still returns 1; the refusal shows only in the printed text.
  // "cclk -c99" is refused in the same way for its number.
  for (const char* line : {"zoom sideways\n", "mute maybe\n", "show me\n", "config nothing\n", "pan\n", "cclk -c99\n"}) {
    const auto [r, out] = run(line);
    EXPECT_EQ(r, 1) << line;
    EXPECT_EQ(out.rfind("invalid cmd!!\n", 0), 0u) << line << out;
  }
  // Accepted zoom and pan words print nothing, and the last check of this test shows that they
  // send nothing either.
  EXPECT_EQ(run("zoom in\n").second, "");
  EXPECT_EQ(run("pan l\n").second, "");
  EXPECT_NE(run("list\n").second.find("There is wrong cmd option"), std::string::npos);
  // This word does both: it prints the range and calls the operation, which is the one call
  // expected at the end.
  EXPECT_NE(run("dynrng -d3\n").second.find("SOC_CUI_Set_Dynamic_Range 3 \n"), std::string::npos);
  EXPECT_NE(run("viqe_help\n").second.find("Video Quality Enhancer Command"), std::string::npos);
  run("turn on deintl\n");
  // The turn word writes straight into the tuning record, with no entry of the operations table
  // involved.
  EXPECT_EQ(Get_Soc_Cui_VIQE()[CUI_DEINTL], 1u);
  EXPECT_NE(run("show_state all\n").second.find("********** Gamut **********"), std::string::npos);
  // The log isn't cleared inside this test, so this covers all the lines above: of them, only
  // dynrng reached the table.
  EXPECT_EQ(g_calls, std::vector<std::string>{"dynrng 3"});
}

}  // namespace
