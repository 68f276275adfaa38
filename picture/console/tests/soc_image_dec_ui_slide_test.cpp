// The slide-show settings: names printed, both records written, steps held to their ranges
// (effect 16 prints no name); the "config" phrases; the codec of a name, short names included.
#include <gtest/gtest.h>

#include <string>

#include "image_config.h"
#include "soc_image_dec_ui_slide.h"

namespace {

// Captures what f prints to stdout. Steppers are plain functions without arguments, so they can be
// passed as they are.
std::string said(void (*f)()) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(ImageUiSlide, SettersSteppersAndPhrases) {
  ASSERT_NE(Image_Config_Structure_Init(), nullptr);
  soc_image_dec_ui_slide* s = SOC_UI_Image_Dec_Get_Slide();
  *s = soc_image_dec_ui_slide{};
  // One below the top, so the first step lands on 16 and the second has nowhere to go.
  s->slide_effect = 15;
  EXPECT_EQ(said(SOC_UI_Image_Dec_SlideEffect_Next),
            "SOC_UI_Image_Dec_SlideEffect_Next soc_image_dec_ui_info.slide_effect \nConfigInfo->slide_effect \n");
  EXPECT_EQ(s->slide_effect, 16);
  EXPECT_EQ(ImageConfigInfo->slide_effect, 16);
  // At the limit the stepper still prints its own name, but neither record line follows.
  EXPECT_EQ(said(SOC_UI_Image_Dec_SlideEffect_Next), "SOC_UI_Image_Dec_SlideEffect_Next ");  // at the end
  EXPECT_EQ(s->slide_effect, 16);
  s->slide_effect = 4;
  EXPECT_EQ(said(SOC_UI_Image_Dec_SlideEffect_Prev),
            "SOC_UI_Image_Dec_SlideEffect_Prev IMAGE_SLIDE_EFFECT_TYPE_3 soc_image_dec_ui_info.slide_effect \n"
            "ConfigInfo->slide_effect \n");

  // Each row sets a field through a member pointer, runs one step and names the value arrived at.
  // The stored numbers can run against intuition: slide_state 1 prints OFF and slide_repeat 0
  // prints REPEAT_ON.
  const struct {
    void (*step)();
    int32_t soc_image_dec_ui_slide::*field;
    int32_t from, to;
    const char* shown;  // "" for nothing
  } steps[] = {
      {SOC_UI_Image_Dec_SlideTransition_Next, &soc_image_dec_ui_slide::slide_transition, 1, 2,
       "IMAGE_SLIDE_EFFECT_TRANSITION_THIRD "},
      {SOC_UI_Image_Dec_SlideTransition_Next, &soc_image_dec_ui_slide::slide_transition, 2, 2, ""},
      {SOC_UI_Image_Dec_SlideTransition_Prev, &soc_image_dec_ui_slide::slide_transition, 0, 0, ""},
      {SOC_UI_Image_Dec_FrameMode_Next, &soc_image_dec_ui_slide::frame_mode, 2, 3, "IMAGE_FRAME_MODE_FITWIDTH "},
      {SOC_UI_Image_Dec_FrameMode_Next, &soc_image_dec_ui_slide::frame_mode, 3, 3, ""},
      {SOC_UI_Image_Dec_SlideOnOff_Next, &soc_image_dec_ui_slide::slide_state, 0, 1, "IMAGE_SLIDE_OFF "},
      {SOC_UI_Image_Dec_SlideRepeat_Prev, &soc_image_dec_ui_slide::slide_repeat, 1, 0,
       "IMAGE_SLIDE_ALL_TRACK_REPEAT_ON "},
      {SOC_UI_Image_Dec_SlideRandom_Prev, &soc_image_dec_ui_slide::slide_random, 0, 0, ""},
  };
  for (const auto& c : steps) {
    s->*c.field = c.from;
    const std::string out = said(c.step);
    EXPECT_EQ(s->*c.field, c.to) << c.shown;
    // rfind from position 0 matches only a prefix, so text after the name is not checked. At a
    // limit these steppers print nothing at all, unlike the effect stepper.
    if (*c.shown) {
      EXPECT_EQ(out.rfind(c.shown, 0), 0u) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
  // The loop sets only the slide record directly, so these values come from the steps: frame mode
  // 2 to 3, slide state 0 to 1.
  EXPECT_EQ(ImageConfigInfo->frame_mode, 3);
  EXPECT_EQ(ImageConfigInfo->slide_work_flag, 1);

  testing::internal::CaptureStdout();
  // The table left random at 0 and frame mode at 3, so these phrases must give 1 and 2.
  EXPECT_TRUE(SOC_UI_Image_Dec_Config(7));  // random off
  EXPECT_TRUE(SOC_UI_Image_Dec_Config(11));  // frame mode back
  EXPECT_FALSE(SOC_UI_Image_Dec_Config(12));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s->slide_random, 1);
  EXPECT_EQ(s->frame_mode, 2);
  Image_Config_Structure_DeInit();
}

// Case and a trailing newline do not matter, and "jpg" needs no dot. "x.jpeg" gives 0, as do names
// shorter than three letters and null.
TEST(ImageUiSlide, CodecOfAName) {
  const struct {
    const char* name;
    int32_t codec;
  } cases[] = {{"a.jpg", 1}, {"A.JPG", 1}, {"b.Bmp", 2}, {"c.png\n", 3}, {"d.gif", 4}, {"jpg", 1},
               {"e.txt", 0}, {"pg", 0},    {"", 0},      {"g", 0},        {nullptr, 0}, {"x.jpeg", 0}};
  for (const auto& c : cases) EXPECT_EQ(SOC_Image_Dec_Get_Codec_Type(c.name), c.codec) << (c.name ? c.name : "null");
}

}  // namespace
