// The command layer: where the music player's window turns user actions into work. It claims
// the audio codec for the player's whole run, owns the player object, fills and steps the play
// list, loads the tags of the track that starts, keeps the A-B points, sets volume and
// equaliser, adds favourites and suspends the automatic power-off while music plays. Every
// call comes from the window thread.
#pragma once

#include <cstdint>

#include "consel_audio.h"

inline constexpr int MSC_ID3_UNITS = 256;
inline constexpr size_t MSC_FILL_BUFFER_BYTES = 0x186000;  // the dialogs' result buffer

struct MSC_ID3_Info_t {
  char16_t title[MSC_ID3_UNITS];
  char16_t artist[MSC_ID3_UNITS];
  char16_t album[MSC_ID3_UNITS];
};
static_assert(sizeof(MSC_ID3_Info_t) == 3 * 256 * 2);
struct MSC_AB_Info_t {
  int32_t a;
  int32_t b;
};

extern ConselAudio* haudioctl;
extern MSC_ID3_Info_t MSC_ID3_Info;
extern MSC_AB_Info_t MSC_AB_Info;

// Start and end.
void MSC_ProCmd_Init(int32_t mode);
void MSC_ProCmd_Deinit();

// Play list. The fill buffer holds NUL-ended UTF-16 paths, an empty one last, within
// MSC_FILL_BUFFER_BYTES bytes from its start.
void MSC_ProCmd_FillTracklist(const char16_t* buffer, int32_t mode);
void MSC_ProCmd_ClearTracklist(int32_t mode);
void MSC_ProCmd_Set_IndexNum(int32_t index);
int32_t MSC_ProCmd_Get_IndexNum();
int32_t MSC_ProCmd_Get_TotalNum();
void MSC_ProCmd_Set_PlayMode(int32_t mode);
int32_t MSC_ProCmd_Get_PlayMode();
int32_t MSC_ProCmd_Next_Track();
int32_t MSC_ProCmd_Prev_Track();
// The step at the end of a track: the window thread's (the end-of-track callback posts).
int32_t MSC_ProCmd_Play_Done();
const char16_t* MSC_ProCmd_Get_FileName();
const char16_t* MSC_ProCmd_Get_FilePath();

// Playback.
int32_t MSC_ProCmd_Play_Track(CONSEL_AUDIO_ENDCB callback);
void MSC_ProCmd_Stop();
void MSC_ProCmd_Pause();
void MSC_ProCmd_Rerume();
void MSC_ProCmd_Seek(int32_t ms);
void MSC_ProCmd_FF();
void MSC_ProCmd_Rew();
int32_t MSC_ProCmd_Get_State();
int32_t MSC_ProCmd_Get_NowTime();
int32_t MSC_ProCmd_Get_TotalTime();
int MSC_ProCmd_Get_Spectrum(int32_t left[16], int32_t right[16]);

// Tags of the current track.
const char16_t* MSC_ProCmd_Get_Title();
const char16_t* MSC_ProCmd_Get_Artist();
const char16_t* MSC_ProCmd_Get_Album();

// A-B repeat.
void MSC_ProCmd_Set_AB_Start(int32_t ms);
void MSC_ProCmd_Set_AB_End(int32_t ms);
void MSC_ProCmd_Clear_AB();
int MSC_ProCmd_Process_AB();

// Volume (0 to 100) and equaliser.
void MSC_ProCmd_Set_Volume(int32_t volume);
void MSC_ProCmd_Set_EqMode(int32_t mode);
void MSC_ProCmd_Set_UserEq(const int32_t bands[5]);
int MSC_ProCmd_Get_EqMode();

// Favourites ("D:\FAVO.BIN").
void MSC_ProCmd_Init_Favor();
void MSC_ProCmd_Set_Favor(int32_t index);
void MSC_ProCmd_Deinit_Favor();

// 1 when the virtual path names an existing file.
int dlgGetFileNameIsExist(const char16_t* path);
