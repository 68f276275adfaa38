// The picture console's slide-show settings on the UI side: each setter prints the new value's
// name and stores it in the UI record and in the configuration record (image_config.h); the
// steppers move within their range and change nothing at its ends.
#pragma once

#include <cstdint>

struct soc_image_dec_ui_slide {
  int32_t frame_mode;        // 0-3
  int32_t slide_state;       // 0 enabled, 1 disabled
  int32_t slide_transition;  // 0-2
  int32_t slide_effect;      // 0 random, 1-15, 16
  int32_t slide_random;      // 0 on, 1 off
  int32_t slide_repeat;      // 0 on, 1 off
};

soc_image_dec_ui_slide* SOC_UI_Image_Dec_Get_Slide();

void SOC_UI_Image_Dec_Set_SlideState(int32_t v);
void SOC_UI_Image_Dec_Set_SlideTransition(int32_t v);
void SOC_UI_Image_Dec_Set_SlideEffect(int32_t v);
void SOC_UI_Image_Dec_Set_FrameMode(int32_t v);
void SOC_UI_Image_Dec_Set_SlideRandom(int32_t v);
void SOC_UI_Image_Dec_Set_SlideRepeat(int32_t v);

void SOC_UI_Image_Dec_SlideOnOff_Prev();
void SOC_UI_Image_Dec_SlideOnOff_Next();
void SOC_UI_Image_Dec_SlideTransition_Prev();
void SOC_UI_Image_Dec_SlideTransition_Next();
void SOC_UI_Image_Dec_SlideEffect_Prev();
void SOC_UI_Image_Dec_SlideEffect_Next();
void SOC_UI_Image_Dec_FrameMode_Prev();
void SOC_UI_Image_Dec_FrameMode_Next();
void SOC_UI_Image_Dec_SlideRandom_Prev();
void SOC_UI_Image_Dec_SlideRandom_Next();
void SOC_UI_Image_Dec_SlideRepeat_Prev();
void SOC_UI_Image_Dec_SlideRepeat_Next();

// The "config" phrase's value 0-11 in order: slide on, off, transition next, previous, effect
// next, previous, random on, off, repeat on, off, frame mode next, previous. false for another.
bool SOC_UI_Image_Dec_Config(int32_t phrase);

// The codec of a file name by its last three characters, or the three before its last one
// (1 JPG, 2 BMP, 3 PNG, 4 GIF, any case); 0 for another name, however short.
int32_t SOC_Image_Dec_Get_Codec_Type(const char* name);
