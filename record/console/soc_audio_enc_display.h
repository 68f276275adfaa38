// What the recorder console prints: its menu and its information blocks.
#pragma once

#include <cstdint>

struct soc_audio_enc_ui_info;

void SOC_CUI_Audio_Enc_Memu_Display(int32_t codec);
void SOC_CUI_Audio_Enc_Display_Codec(int32_t codec);
void SOC_CUI_Audio_Enc_Display_Input(int32_t input_mode);
void SOC_CUI_Audio_Enc_Display_Bitrate(int32_t codec, int32_t file_bitrate);
// The blocks below end with the closing line and the menu.
void SOC_CUI_Audio_Enc_Display_Record(const soc_audio_enc_ui_info& ui);
void SOC_CUI_Audio_Enc_Display_Pause(const soc_audio_enc_ui_info& ui);
void SOC_CUI_Audio_Enc_Display_Resume(const soc_audio_enc_ui_info& ui);
void SOC_CUI_Audio_Enc_Display_Stop(const soc_audio_enc_ui_info& ui);
void SOC_CUI_Audio_Enc_Display_Info(const soc_audio_enc_ui_info& ui);
