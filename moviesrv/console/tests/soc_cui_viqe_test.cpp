// The VIQE tuning words against the tuning record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "soc_cui_viqe.h"
#include "soc_viqe_cui.h"

namespace {

class CuiViqe : public ::testing::Test {
 protected:
  // The record is one global that outlives each test, so it is zeroed here; otherwise a switch set
  // by one test would still be on in the next. The size is counted in 32-bit words.
  void SetUp() override { memset(t_, 0, VIQE_CUI_WORDS * sizeof(uint32_t)); }
  uint32_t* t_ = Get_Soc_Cui_VIQE();
  // Read as signed, so that a negative setting such as a saturation of -4 compares directly.
  int32_t w(int word) const { return static_cast<int32_t>(t_[word]); }
};

TEST_F(CuiViqe, TurnTakesOnFromAnywhere) {
  SOC_CUI_VIQE_Turn("turn on deintl hpf\n");
  EXPECT_EQ(w(CUI_DEINTL), 1);
  EXPECT_EQ(w(CUI_HPF), 1);
  EXPECT_EQ(w(CUI_DNTS), 0);
  // "on" is searched for in the whole line, so it is found inside "mon" and the monitor goes to 1
  // despite the "off".
  SOC_CUI_VIQE_Turn("turn off mon\n");  // "mon" holds "on"
  EXPECT_EQ(w(CUI_MONITOR), 1);
  SOC_CUI_VIQE_Turn("turn off deintl\n");
  EXPECT_EQ(w(CUI_DEINTL), 0);
  SOC_CUI_VIQE_Turn("turn on scale\n");
  // This word is stored inverted: scaling on is 0 and scaling off is 1.
  EXPECT_EQ(w(CUI_SCALE_OFF), 0);
  SOC_CUI_VIQE_Turn("turn off scale\n");
  EXPECT_EQ(w(CUI_SCALE_OFF), 1);
  testing::internal::CaptureStdout();
  // The printed value is flipped back, so the stored 1 from "turn off scale" shows as "onoff : 0".
  SOC_CUI_VIQE_ShowState("show_state\n");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\n********** ScaleOnOff **********\nonoff : 0\n"),
            std::string::npos);
}

TEST_F(CuiViqe, Options) {
  // Each option fills its own pair of words: "-s:3:2" the first two and "-t:4" the next two, of
  // which only the first has a number.
  SOC_CUI_VIQE_ConfDnts("conf_dnts -s:3:2 -t:4\n");
  EXPECT_EQ(w(CUI_DNTS_KEYS), 3);
  EXPECT_EQ(w(CUI_DNTS_KEYS + 1), 2);
  EXPECT_EQ(w(CUI_DNTS_KEYS + 2), 4);
  EXPECT_EQ(w(CUI_DNTS_KEYS + 3), 0);  // missing: 0
  // One number after -s is spread over all 16 strengths, while -d below lists them one by one and
  // overwrites the 77s.
  SOC_CUI_VIQE_ConfHiseq("conf_hiseq -s:77\n");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(w(CUI_HISEQ_STRENGTHS + i), 77) << i;
  SOC_CUI_VIQE_ConfHiseq("conf_hiseq -d:1:2:3 -m:5\n");
  EXPECT_EQ(w(CUI_HISEQ_STRENGTHS + 2), 3);
  EXPECT_EQ(w(CUI_HISEQ_STRENGTHS + 3), 0);  // fewer than 16 numbers: the rest 0
  EXPECT_EQ(w(CUI_HISEQ_PARAM), 5);
  // An option with nothing after its colon is accepted and reads as 0.
  SOC_CUI_VIQE_ConfDnsp("conf_dnsp -s:\n");
  EXPECT_EQ(w(CUI_DNSP_KEY), 0);
  SOC_CUI_VIQE_ConfHuff("conf_huff -s:9\n");
  EXPECT_EQ(w(CUI_HUFF_STRENGTH), 9);

  // "maybe" is neither on nor off, so odd_first takes the value that "-spatial:on" has just
  // produced, which is 1.
  SOC_CUI_VIQE_ConfDeintl("conf_deintl -spatial:on -odd_first:maybe -manual_mode:off\n");
  EXPECT_EQ(w(CUI_DEINTL_SECOND), 1);
  EXPECT_EQ(w(CUI_ODD_FIRST), 1);  // repeats the spatial value
  EXPECT_EQ(w(CUI_MANUAL), 0);
  // An unknown value with no spatial option before it leaves manual mode at 0.
  SOC_CUI_VIQE_ConfDeintl("conf_deintl -manual_mode:x\n");
  EXPECT_EQ(w(CUI_MANUAL), 0);

  SOC_CUI_VIQE_StepOn("viqe_step on\n");
  EXPECT_EQ(w(CUI_STEP), 1);
  // The bare word raises the trigger for a single step, while "on" above sets the stepping mode;
  // they are separate words of the record.
  SOC_CUI_VIQE_StepOn("viqe_step\n");
  EXPECT_EQ(w(CUI_STEP_TRIGGER), 1);
  SOC_CUI_VIQE_ConfRandomMode("conf_random on\n");
  SOC_CUI_VIQE_ConfHalfProcessing("half_mode on\n");
  EXPECT_EQ(w(CUI_RANDOM), 1);
  EXPECT_EQ(w(CUI_REGION), 1);
}

TEST_F(CuiViqe, GamutStrengthsAndTheTableRebuiltOnlyWhileOn) {
  // -s is a float in one word, but R, RP and P are doubles of two words each, at 11, 13 and 15.
  // The line holds "-R:" and "-RP:" together to prove that neither name is mistaken for the other
  // or for P.
  SOC_CUI_VIQE_ConfGamut("conf_gamut -a:2 -s:1.5 -R:2.25 -RP:0.5 -luv -bright:3 -sat:-4\n");
  EXPECT_EQ(w(CUI_GAMUT_ALG), 2);
  EXPECT_FLOAT_EQ(cui_float(t_, CUI_GAMUT_STRENGTH), 1.5f);
  EXPECT_DOUBLE_EQ(cui_double(t_, 11), 2.25);  // R
  EXPECT_DOUBLE_EQ(cui_double(t_, 13), 0.5);   // RP
  EXPECT_DOUBLE_EQ(cui_double(t_, 15), 0.0);   // P untouched by "-RP:"
  EXPECT_EQ(w(CUI_GAMUT_PLANE), 1);
  EXPECT_EQ(w(CUI_BRIGHTNESS), 3);
  EXPECT_EQ(w(CUI_SATURATION), -4);
  EXPECT_EQ(w(CUI_GAMUT_READY), 0);  // gamut off: only stored
  SOC_CUI_VIQE_Turn("turn on gamut\n");
  EXPECT_EQ(w(CUI_GAMUT), 1);
  EXPECT_EQ(w(CUI_GAMUT_READY), 1);
  // Cleared by hand: turning gamut on has already set the flag, so only this shows that the next
  // conf_gamut rebuilds the table itself.
  cui_store(t_, CUI_GAMUT_READY, 0);
  SOC_CUI_VIQE_ConfGamut("conf_gamut -G:1.25 -xy\n");
  EXPECT_EQ(w(CUI_GAMUT_READY), 1);
  // "-xy" takes the plane back from the 1 that "-luv" stored.
  EXPECT_EQ(w(CUI_GAMUT_PLANE), 0);
}

TEST_F(CuiViqe, ShowStateBlocks) {
  SOC_CUI_VIQE_ConfDnts("conf_dnts -s:3:2\n");
  testing::internal::CaptureStdout();
  SOC_CUI_VIQE_ShowState("show_state all\n");
  const std::string all = testing::internal::GetCapturedStdout();
  for (const char* block : {"RandomMode", "HalfProcessing", "ScaleOnOff", "Deintl", "Dnts", "Dnsp", "Hpf", "Hiseq",
                            "Gamut"})
    EXPECT_NE(all.find(std::string("\n********** ") + block + " **********\n"), std::string::npos) << block;
  // The 3 and 2 come from the conf_dnts line above, so this ties the printed labels to the right
  // words of the record.
  EXPECT_NE(all.find("spatial luma strength : 3\nspatial chroma strength : 2\n"), std::string::npos);
  EXPECT_NE(all.find("StrYishG : 0.000000\n"), std::string::npos);
  EXPECT_NE(all.find("StrG : 0.000000\n"), std::string::npos);
  EXPECT_EQ(all.find("StrDefault"), std::string::npos);
  testing::internal::CaptureStdout();
  SOC_CUI_VIQE_ShowState("show_state hpf\n");
  const std::string one = testing::internal::GetCapturedStdout();
  EXPECT_NE(one.find("********** Hpf"), std::string::npos);
  // Naming a block prints that one and leaves the others out.
  EXPECT_EQ(one.find("********** Dnts"), std::string::npos);
  testing::internal::CaptureStdout();
  SOC_CUI_VIQE_Menu_Display();
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                "\n############# Video Quality Enhancer Command #############\n", 0),
            0u);
}

}  // namespace
