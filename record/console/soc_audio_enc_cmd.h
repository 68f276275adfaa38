// The recorder console's command builders (UI thread -> main loop) and reply builders (main
// loop -> UI thread). No command waits: each reply comes back as a UI message. Each builder:
// 0, or -1 when the message was refused (its payload freed).
#pragma once

#include <cstdint>

#include "soc_audio_enc_records.h"

// path null or empty: an automatic name.
int SOC_Audio_Enc_Recode_CMD(const char* path, int32_t codec, int32_t input_mode, int32_t file_bitrate);
int SOC_Audio_Enc_Pause_CMD();
int SOC_Audio_Enc_Resume_CMD();
int SOC_Audio_Enc_Stop_CMD();
int SOC_Audio_Enc_Volume_CMD(int32_t level);
int SOC_Audio_Enc_Get_Info_CMD();
int SOC_Audio_Enc_Get_Current_CMD();
int SOC_Audio_Enc_Exit_CMD();

void SOC_Audio_Enc_Recode_DONE(void* payload);
void SOC_Audio_Enc_Pause_DONE(void* payload);
void SOC_Audio_Enc_Resume_DONE(void* payload);
void SOC_Audio_Enc_Stop_DONE(void* payload);
void SOC_Audio_Enc_Volume_DONE(void* payload);
void SOC_Audio_Enc_Get_Info_DONE(void* payload);
void SOC_Audio_Enc_Get_Current_DONE(void* payload);
// The unasked stop (free space ran out): an owned indication without payload.
int SOC_Audio_Enc_Stop_IND();
