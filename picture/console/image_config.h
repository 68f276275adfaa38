// The picture console's slide-show configuration record: written by the UI layer beside its
// own copy, created when the process side starts and freed when it ends.
#pragma once

#include <cstdint>

struct Image_config {
  int32_t slide_work_flag;  // 0 slide show enabled, 1 disabled
  int32_t slide_transition;  // 0, 1, 2: 3, 5, 7 s per picture
  int32_t slide_effect;      // 0 random, 1-16
  int32_t track_random;      // 0 on, 1 off
  int32_t all_track_repeat;  // 0 on, 1 off
  int32_t frame_mode;        // 0 fit auto, 1 fit original, 2 fit screen, 3 fit width
};
static_assert(sizeof(Image_config) == 24);

extern Image_config* ImageConfigInfo;

// A new record with the start values (0, 0, 0, 1, 0, 0); null without memory. An existing
// record is kept and set back to them.
Image_config* Image_Config_Structure_Init();
void Image_Config_Structure_DefaultSet(Image_config* config);
void Image_Config_Structure_DeInit();
Image_config* Image_Config_Structure_Get_ptr();

// Without a record the setters do nothing and the getters give 0.
void Image_Config_Structure_Set_Slide_WorkFlag(int32_t value);
int32_t Image_Config_Structure_Get_Slide_WorkFlag();
void Image_Config_Structure_Set_Slide_Transition(int32_t value);
int32_t Image_Config_Structure_Get_Slide_Transition();
void Image_Config_Structure_Set_Slide_EffectType(int32_t value);
int32_t Image_Config_Structure_Get_Slide_EffectType();
void Image_Config_Structure_Set_Slide_TrackRandomFlag(int32_t value);
int32_t Image_Config_Structure_Get_Slide_TrackRandomFlag();
void Image_Config_Structure_Set_Slide_AllTrackRepeatFlag(int32_t value);
int32_t Image_Config_Structure_Get_Slide_AllTrackRepeatFlag();
void Image_Config_Structure_Set_FrameMode(int32_t value);
int32_t Image_Config_Structure_Get_FrameMode();
