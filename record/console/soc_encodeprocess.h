// The recorder console's main-loop side: the encoder state record, the handlers of the
// commands over the recording engine, the input and bit-rate settings, and the automatic names.
#pragma once

#include <ctime>
#include <cstdint>

#include "soc_audio_enc_records.h"

struct SOC_Message;

struct SOC_Audio_Enc_Info {
  int32_t state;  // SOC_AUDIO_ENC_ENDED, _STOPPED, _RECORDING, _PAUSED
  int32_t codec;
  int32_t input_mode;
  int32_t file_bitrate;
  int32_t bitrate_index;
  int32_t sample_rate;
  char name[SOC_AUDIO_ENC_PATH];
  char path[2 * SOC_AUDIO_ENC_PATH];
};

inline constexpr const char* SOC_AUDIO_ENC_FOLDER = "/nand2/RECORD/";
inline constexpr uint64_t SOC_AUDIO_ENC_FULL_KB = 1024;  // free space kept on the user partition

SOC_Audio_Enc_Info* SOC_Audio_Enc_Get();
// The engine and the record (codec MP3, line in, file bit rate 11, stopped): 1, or 0 when the
// engine cannot be made.
int SOC_Audio_Enc_Init();
void SOC_Audio_Enc_Deinit();

// A message of the recorder's module; consumes it.
void SOC_Audio_Enc_Process(SOC_Message* message);

// While recording: the stop indication once the user partition is down to 1024 kB.
void SOC_Audio_Enc_Check_Space();

void SOC_Audio_Enc_Set_Input_Mode(int32_t mode);
// Stores the index and derives sample rate and bit-rate index from the record's codec.
void SOC_Audio_Enc_Set_File_Bitrate(int32_t index);

// The local time of the automatic names (tests set a fixed one; null: the host's).
using SOC_Audio_Enc_Clock = bool (*)(struct tm* out);
void SOC_Audio_Enc_Set_Clock(SOC_Audio_Enc_Clock clock);
// "AUDI_" (line in) or "MIC_" (microphone) with day, hour, minute, second and the codec's
// extension: false (name empty) for another input or a codec without one.
bool SOC_Audio_Enc_Create_Name(int32_t input_mode, int32_t codec, const struct tm& when, char* out, size_t size);
// The folder (made when missing) and a name no earlier recording has: "_1", "_2"... before
// the extension when taken. false when no name or folder can be had.
bool SOC_Audio_Enc_Create_Path(int32_t input_mode, int32_t codec, char* out, size_t size);
