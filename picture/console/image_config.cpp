/*
 * Holds one heap record of six integers behind ImageConfigInfo, and passes each numbered setting
 * through two shared helpers that take a pointer to the member. Init has to run before a setter
 * has any effect, and DeInit returns the module to that state. There is no lock, so callers on
 * several threads must arrange their own order.
 */
#include "image_config.h"

#include <cstdio>

#include "sys/soc_mem.h"

Image_config* ImageConfigInfo = nullptr;

namespace {

// The text is printed even when there is no record to write to; a null text makes the call silent.
// The value is stored as given, so keeping it in the field's range is up to the caller.
void set(int32_t Image_config::*field, int32_t value, const char* said) {
  if (said) printf("%s", said);
  if (ImageConfigInfo) ImageConfigInfo->*field = value;
}

int32_t get(int32_t Image_config::*field, const char* said) {
  if (said) printf("%s", said);
  // A missing record reads the same as a stored 0, so a caller that must tell them apart has to
  // check the pointer.
  return ImageConfigInfo ? ImageConfigInfo->*field : 0;
}

constexpr const char* conEffectSaid = "ConfigInfo->slide_effect \n";
constexpr const char* conFrameSaid = "ConfigInfo->frame_mode \n";
constexpr const char* conTransitionSaid = "ConfigInfo->slide_transition \n";

}  // namespace

void Image_Config_Structure_DefaultSet(Image_config* c) {
  // The values follow the order of declaration, so the 1 lands in track_random (off); reordering
  // the fields would move it.
  if (c) *c = Image_config{0, 0, 0, 1, 0, 0};
}

Image_config* Image_Config_Structure_Init() {
  // Allocation happens just once per record, so a repeated Init returns the same address and
  // pointers already handed out stay good, though their values are reset.
  if (!ImageConfigInfo) ImageConfigInfo = static_cast<Image_config*>(SOC_calloc(1, sizeof(Image_config)));
  Image_Config_Structure_DefaultSet(ImageConfigInfo);
  return ImageConfigInfo;
}

void Image_Config_Structure_DeInit() {
  SOC_free(ImageConfigInfo);
  // The null sends later setters and getters down their no-record path and makes the next Init
  // allocate again.
  ImageConfigInfo = nullptr;
}

Image_config* Image_Config_Structure_Get_ptr() { return ImageConfigInfo; }

void Image_Config_Structure_Set_Slide_WorkFlag(int32_t v) { set(&Image_config::slide_work_flag, v, nullptr); }
int32_t Image_Config_Structure_Get_Slide_WorkFlag() { return get(&Image_config::slide_work_flag, nullptr); }
void Image_Config_Structure_Set_Slide_Transition(int32_t v) { set(&Image_config::slide_transition, v, conTransitionSaid); }
int32_t Image_Config_Structure_Get_Slide_Transition() { return get(&Image_config::slide_transition, conTransitionSaid); }
void Image_Config_Structure_Set_Slide_EffectType(int32_t v) { set(&Image_config::slide_effect, v, conEffectSaid); }
int32_t Image_Config_Structure_Get_Slide_EffectType() { return get(&Image_config::slide_effect, conEffectSaid); }
void Image_Config_Structure_Set_Slide_TrackRandomFlag(int32_t v) { set(&Image_config::track_random, v, nullptr); }
int32_t Image_Config_Structure_Get_Slide_TrackRandomFlag() { return get(&Image_config::track_random, nullptr); }
void Image_Config_Structure_Set_Slide_AllTrackRepeatFlag(int32_t v) { set(&Image_config::all_track_repeat, v, nullptr); }
int32_t Image_Config_Structure_Get_Slide_AllTrackRepeatFlag() { return get(&Image_config::all_track_repeat, nullptr); }
void Image_Config_Structure_Set_FrameMode(int32_t v) { set(&Image_config::frame_mode, v, conFrameSaid); }
int32_t Image_Config_Structure_Get_FrameMode() { return get(&Image_config::frame_mode, conFrameSaid); }
