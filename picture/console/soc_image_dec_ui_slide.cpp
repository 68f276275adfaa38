/*
 * Holds the console's slide-show choices in one static record and changes them in two ways. A
 * setter takes an absolute value, stores it in the record and passes it on to the configuration; a
 * Prev or Next call reads the record, moves one place and goes through the same setter if the
 * result is in range. Config phrases map onto both. Setters do not check their argument, so only
 * stepped values are held to a range. The codec lookup at the end shares no state with the rest.
 */
#include "soc_image_dec_ui_slide.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <iterator>

#include "image_config.h"

namespace {

// Static storage starts at zero, which means slide, random and repeat all on until a setter runs.
soc_image_dec_ui_slide g_slide;

// Ties a record field to its highest value (inclusive, the lowest being 0) and its setter, so one
// stepper serves all six settings.
struct Setting {
  int32_t soc_image_dec_ui_slide::*field;
  int32_t high;
  void (*set)(int32_t);
};

// Goes through the setter rather than writing the field, so the configuration follows. With
// frame_mode 3, a step of 1 gives 4, above high, and nothing is stored or printed.
void step(const Setting& s, int32_t by) {
  const int32_t v = g_slide.*s.field + by;
  if (v >= 0 && v <= s.high) s.set(v);
}

constexpr Setting conState = {&soc_image_dec_ui_slide::slide_state, 1, SOC_UI_Image_Dec_Set_SlideState};
constexpr Setting conTransition = {&soc_image_dec_ui_slide::slide_transition, 2, SOC_UI_Image_Dec_Set_SlideTransition};
// 16 is a valid stop beyond the fifteen numbered effects.
constexpr Setting conEffect = {&soc_image_dec_ui_slide::slide_effect, 16, SOC_UI_Image_Dec_Set_SlideEffect};
constexpr Setting conFrame = {&soc_image_dec_ui_slide::frame_mode, 3, SOC_UI_Image_Dec_Set_FrameMode};
constexpr Setting conRandom = {&soc_image_dec_ui_slide::slide_random, 1, SOC_UI_Image_Dec_Set_SlideRandom};
constexpr Setting conRepeat = {&soc_image_dec_ui_slide::slide_repeat, 1, SOC_UI_Image_Dec_Set_SlideRepeat};

// An unknown value prints nothing; count must not exceed the table's length, as it is the only
// bound on the index.
void say(const char* const* names, int32_t count, int32_t v) {
  if (v >= 0 && v < count) printf("%s", names[v]);
}

// Indexed by the stored value, so ON comes first because 0 means on; the random and repeat tables
// follow the same order.
constexpr const char* conStateNames[] = {"IMAGE_SLIDE_ON ", "IMAGE_SLIDE_OFF "};
constexpr const char* conTransitionNames[] = {"IMAGE_SLIDE_EFFECT_TRANSITION_FIRST ",
                                              "IMAGE_SLIDE_EFFECT_TRANSITION_SECOND ",
                                              "IMAGE_SLIDE_EFFECT_TRANSITION_THIRD "};
constexpr const char* conFrameNames[] = {"IMAGE_FRAME_MODE_FITAUTO ", "IMAGE_FRAME_MODE_FITORIGINAL ",
                                         "IMAGE_FRAME_MODE_FITSCREEN ", "IMAGE_FRAME_MODE_FITWIDTH "};
constexpr const char* conRandomNames[] = {"IMAGE_SLIDE_TRACK_RANDOM_ON ", "IMAGE_SLIDE_TRACK_RANDOM_OFF "};
constexpr const char* conRepeatNames[] = {"IMAGE_SLIDE_ALL_TRACK_REPEAT_ON ", "IMAGE_SLIDE_ALL_TRACK_REPEAT_OFF "};

// The order fixes the codec numbers: a row's index plus 1 is returned.
constexpr const char* conCodecNames[] = {"JPG", "BMP", "PNG", "GIF"};

}  // namespace

// Hands out the live record; a write through this pointer would bypass the configuration.
soc_image_dec_ui_slide* SOC_UI_Image_Dec_Get_Slide() { return &g_slide; }

void SOC_UI_Image_Dec_Set_SlideState(int32_t v) {
  say(conStateNames, 2, v);
  g_slide.slide_state = v;
  Image_Config_Structure_Set_Slide_WorkFlag(v);
}

void SOC_UI_Image_Dec_Set_SlideTransition(int32_t v) {
  say(conTransitionNames, 3, v);
  g_slide.slide_transition = v;
  Image_Config_Structure_Set_Slide_Transition(v);
}

// Effect 16 prints no type name but is stored like the others.
void SOC_UI_Image_Dec_Set_SlideEffect(int32_t v) {
  if (v == 0) printf("IMAGE_SLIDE_EFFECT_TYPE_RANDOM ");
  if (v >= 1 && v <= 15) printf("IMAGE_SLIDE_EFFECT_TYPE_%d ", v);
  printf("soc_image_dec_ui_info.slide_effect \n");
  g_slide.slide_effect = v;
  Image_Config_Structure_Set_Slide_EffectType(v);
}

void SOC_UI_Image_Dec_Set_FrameMode(int32_t v) {
  say(conFrameNames, 4, v);
  g_slide.frame_mode = v;
  Image_Config_Structure_Set_FrameMode(v);
}

void SOC_UI_Image_Dec_Set_SlideRandom(int32_t v) {
  say(conRandomNames, 2, v);
  printf("soc_image_dec_ui_info.slide_random \n");
  g_slide.slide_random = v;
  Image_Config_Structure_Set_Slide_TrackRandomFlag(v);
}

void SOC_UI_Image_Dec_Set_SlideRepeat(int32_t v) {
  say(conRepeatNames, 2, v);
  g_slide.slide_repeat = v;
  Image_Config_Structure_Set_Slide_AllTrackRepeatFlag(v);
}

// As 0 is on, Prev turns the show on and Next turns it off; random and repeat step the same way.
void SOC_UI_Image_Dec_SlideOnOff_Prev() { step(conState, -1); }
void SOC_UI_Image_Dec_SlideOnOff_Next() { step(conState, 1); }
void SOC_UI_Image_Dec_SlideTransition_Prev() { step(conTransition, -1); }
void SOC_UI_Image_Dec_SlideTransition_Next() { step(conTransition, 1); }
void SOC_UI_Image_Dec_SlideEffect_Prev() {
  printf("SOC_UI_Image_Dec_SlideEffect_Prev ");
  step(conEffect, -1);
}
void SOC_UI_Image_Dec_SlideEffect_Next() {
  printf("SOC_UI_Image_Dec_SlideEffect_Next ");
  step(conEffect, 1);
}
void SOC_UI_Image_Dec_FrameMode_Prev() { step(conFrame, -1); }
void SOC_UI_Image_Dec_FrameMode_Next() { step(conFrame, 1); }
void SOC_UI_Image_Dec_SlideRandom_Prev() { step(conRandom, -1); }
void SOC_UI_Image_Dec_SlideRandom_Next() { step(conRandom, 1); }
void SOC_UI_Image_Dec_SlideRepeat_Prev() { step(conRepeat, -1); }
void SOC_UI_Image_Dec_SlideRepeat_Next() { step(conRepeat, 1); }

// True means the phrase was known, not that a value changed: a step at the end of its range also
// returns true.
bool SOC_UI_Image_Dec_Config(int32_t phrase) {
  switch (phrase) {
    case 0: SOC_UI_Image_Dec_Set_SlideState(0); break;
    case 1: SOC_UI_Image_Dec_Set_SlideState(1); break;
    case 2: SOC_UI_Image_Dec_SlideTransition_Next(); break;
    case 3: SOC_UI_Image_Dec_SlideTransition_Prev(); break;
    case 4: SOC_UI_Image_Dec_SlideEffect_Next(); break;
    case 5: SOC_UI_Image_Dec_SlideEffect_Prev(); break;
    case 6: SOC_UI_Image_Dec_Set_SlideRandom(0); break;
    case 7: SOC_UI_Image_Dec_Set_SlideRandom(1); break;
    case 8: SOC_UI_Image_Dec_Set_SlideRepeat(0); break;
    case 9: SOC_UI_Image_Dec_Set_SlideRepeat(1); break;
    case 10: SOC_UI_Image_Dec_FrameMode_Next(); break;
    case 11: SOC_UI_Image_Dec_FrameMode_Prev(); break;
    default: return false;
  }
  return true;
}

// For "a.jpg" the last three characters match row 0, giving 1. With a line end after it, the last
// three are "pg" and the line end, so the three before the last character match instead.
int32_t SOC_Image_Dec_Get_Codec_Type(const char* name) {
  if (!name) return 0;
  const size_t n = strlen(name);
  // Only the name's side is raised to capitals, so the table must stay in capitals. The unsigned
  // char cast keeps bytes above 127 valid for toupper.
  auto same = [](const char* tail, const char* upper) {
    for (int i = 0; i < 3; ++i)
      if (toupper(static_cast<unsigned char>(tail[i])) != upper[i]) return false;
    return true;
  };
  for (size_t row = 0; row < std::size(conCodecNames); ++row) {
    // The last three characters, or the three before the last one (a line end, a blank);
    // only what the name holds is compared.
    if ((n >= 3 && same(name + n - 3, conCodecNames[row])) || (n >= 4 && same(name + n - 4, conCodecNames[row])))
      return static_cast<int32_t>(row + 1);
  }
  return 0;
}
