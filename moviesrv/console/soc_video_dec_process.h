// The video console's process layer: on the main loop, each video command taken from the
// process queue runs its handler against the engine (soc_video_dec_engine.h) and the decoder
// state record (soc_video_dec.h), writes its result into the payload and is consumed (the done
// callback carries the payload back to the UI thread).
#pragma once

#include <cstdint>

#include "soc_message.h"
#include "soc_video_dec_records.h"

// Player states of the decoder state record.
enum : int32_t {
  SOC_VIDEO_STATE_ENDED = 0,
  SOC_VIDEO_STATE_OPENED = 1,
  SOC_VIDEO_STATE_STOPPED = 2,
  SOC_VIDEO_STATE_PLAYING = 3,
  SOC_VIDEO_STATE_PAUSED = 4,
  SOC_VIDEO_STATE_SCANNING = 5,
};

// Result codes of the payloads beyond 1 (success).
inline constexpr int32_t SOC_VIDEO_ERR_STATE = 0x10000000;
inline constexpr int32_t SOC_VIDEO_ERR_FILE = 0x10000001;
inline constexpr int32_t SOC_VIDEO_ERR_FOLDER = 0x10000002;
inline constexpr int32_t SOC_VIDEO_ERR_LAST = 0x10000003;
inline constexpr int32_t SOC_VIDEO_ERR_NO_CONTENT = 0x10000007;
inline constexpr int32_t SOC_VIDEO_ERR_END_OF_LIST = 0x10000008;
inline constexpr int32_t SOC_VIDEO_ERR_A_EARLY = 0x1000000a;
inline constexpr int32_t SOC_VIDEO_ERR_NO_A = 0x1000000b;
inline constexpr int32_t SOC_VIDEO_ERR_OPTION = 0x1000000c;
inline constexpr int32_t SOC_VIDEO_ERR_SEEK = 0x1000000d;
inline constexpr int32_t SOC_VIDEO_ERR_SEEK_RANGE = 0x1000000e;
inline constexpr int32_t SOC_VIDEO_ERR_NO_AUDIO = (int32_t)0x90001006;
inline constexpr int32_t SOC_VIDEO_ERR_SEEK_UNSEEKABLE = (int32_t)0x90001011;
inline constexpr int32_t SOC_VIDEO_ERR_SPEED_UNSEEKABLE = (int32_t)0x90001012;

inline constexpr int conMixerVolume = 1;  // mixer control of the output volume
inline constexpr unsigned conSeekSettleMs = 200;

// Runs the message's handler (a message of another module does nothing) and consumes it.
void SOC_Video_Dec_Process(SOC_Message* message);

// The handlers by type (payload as the command builders make it; null without one).
void SOC_Video_Dec_Open_Process(void* payload);
void SOC_Video_Dec_Close_Process(void* payload);
void SOC_Video_Dec_Play_Process(void* payload);
void SOC_Video_Dec_Pause_Process(void* payload);
void SOC_Video_Dec_Resume_Process(void* payload);
void SOC_Video_Dec_Stop_Process(void* payload);
void SOC_Video_Dec_Next_Process(void* payload);
void SOC_Video_Dec_Previous_Process(void* payload);
void SOC_Video_Dec_EOF_Process(void* payload);
void SOC_Video_Dec_Seek_Process(void* payload);
void SOC_Video_Dec_AB_Repeat_Process(void* payload);
void SOC_Video_Dec_Set_PlaySpeed(void* payload);

// Support of the handlers.
int SOC_Video_Dec_Set_Path(const char* path);  // the length copied
int SOC_Video_Dec_Set_Name(const char* name);
void SOC_Video_Dec_Get_Name_From_Path();
void SOC_Video_Dec_Update_Info(soc_video_play_info* record);
int SOC_Video_Dec_Get_Current_Pts();
bool SOC_Video_Dec_Is_Active();   // playing or paused
bool SOC_Video_Dec_Is_Running();  // playing, paused or scanning
// Mute on: "mute on", mixer 0, flag set. Mute off: "mute off" (unless quiet), flag cleared,
// the stored volume written.
void SOC_Video_Dec_Mute_On();
void SOC_Video_Dec_Mute_Off(bool quiet);
// The A-B check of the current-time request: at B while playing, back to A and the indication.
void SOC_Video_Dec_AB_Repeat_Function(int32_t time_ms);
