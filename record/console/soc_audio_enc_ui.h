// The recorder console's UI layer: the UI thread's copy of the recorder's state, the commands
// the typed words send, and the replies and indications that come back.
#pragma once

#include <cstdint>

#include "soc_audio_enc_records.h"

struct SOC_Message;

struct soc_audio_enc_ui_info {
  char name[SOC_AUDIO_ENC_PATH];
  char path[2 * SOC_AUDIO_ENC_PATH];
  int32_t codec;
  int32_t state;
  int32_t bitrate_index;
  int32_t sample_rate;
  int32_t current_ms;
  int32_t remain;
  int32_t input_mode;
  int32_t file_bitrate;
};

soc_audio_enc_ui_info* SOC_UI_Audio_Enc_Get();
// Clears the record, takes the recorder's settings (the main loop does not run yet) and asks
// for the information.
void SOC_UI_Audio_Enc_Init();
void SOC_UI_Audio_Enc_Deinit();  // also "sync"

// A record to path, or with an automatic name for null or "".
void SOC_UI_Audio_Enc_Recode(const char* path);
void SOC_UI_Audio_Enc_Stop();    // only when recording or paused
void SOC_UI_Audio_Enc_Pause();   // only when recording
void SOC_UI_Audio_Enc_Resume();  // only when paused
void SOC_UI_Audio_Enc_Info();
void SOC_UI_Audio_Enc_Current();  // only when recording or paused
void SOC_UI_Audio_Enc_Exit();

void SOC_UI_Audio_Enc_Set_Codec(int32_t codec);
void SOC_UI_Audio_Enc_Set_Input_Mode(int32_t mode);
void SOC_UI_Audio_Enc_Set_File_Bitrate(int32_t index);

// A UI message of the recorder's module; consumes it.
void SOC_UI_Audio_Enc_Process(SOC_Message* message);
