// The video console's UI layer on the UI thread: its copy of the player's state for the
// displays and the tests of whether a command is sent, the commands, the reply handlers and the
// play-list editing; and the table of operations the word dispatch calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "soc_cui_input.h"
#include "soc_message.h"

struct soc_video_dec_ui_info {
  char name[1024];
  char path[2048];
  int32_t state;       // 2 stopped, 3 playing, 4 paused, 5 scanning
  int32_t total_time;  // ms
  int32_t volume;
  int32_t current_time;  // ms
  int32_t track_index;   // 1-based
  int32_t total_tracks;
  int32_t playlist_mode;  // 0 no repeat, 1 one track, 2 all, 3 random
  char playlist_path[2048];
  uint8_t timer;  // the current-time timer
  int32_t ab_mode;  // 0 cleared, 1 working, 2 failed
  int32_t ab_start;
  int32_t ab_end;
};
static_assert(offsetof(soc_video_dec_ui_info, state) == 3072 && offsetof(soc_video_dec_ui_info, timer) == 5148 &&
              sizeof(soc_video_dec_ui_info) == 5164);

inline constexpr uint32_t conSocCurrentTimerMs = 300;

// The record's fields. The numbers are read by the main loop's timer callback as well, so they
// are accessed atomically; the texts belong to the UI thread.
const soc_video_dec_ui_info& SOC_UI_Video_Dec_Get_Info();
void SOC_UI_Video_Dec_Set_State(int32_t state);
int32_t SOC_UI_Video_Dec_Get_State();
void SOC_UI_Video_Dec_Set_Track_Index(int32_t index);
int32_t SOC_UI_Video_Dec_Get_Track_Index();
void SOC_UI_Video_Dec_Set_Total_Track(int32_t total);
int32_t SOC_UI_Video_Dec_Get_Total_Track();
void SOC_UI_Video_Dec_Set_Playlist_Mode(int32_t mode);
int32_t SOC_UI_Video_Dec_Get_Playlist_Mode();
void SOC_UI_Video_Dec_Set_Total_Time(int32_t ms);
int32_t SOC_UI_Video_Dec_Get_Total_Time();
void SOC_UI_Video_Dec_Set_Current_Time(int32_t ms);
int32_t SOC_UI_Video_Dec_Get_Current_Time();
void SOC_UI_Video_Dec_Set_Volume(int32_t volume);
int32_t SOC_UI_Video_Dec_Get_Volume();
void SOC_UI_Video_Dec_Set_AB_Mode(int32_t mode);
int32_t SOC_UI_Video_Dec_Get_AB_Mode();
void SOC_UI_Video_Dec_Set_AB_Start(int32_t ms);
int32_t SOC_UI_Video_Dec_Get_AB_Start();
void SOC_UI_Video_Dec_Set_AB_End(int32_t ms);
int32_t SOC_UI_Video_Dec_Get_AB_End();
void SOC_UI_Video_Dec_Set_Timer(uint8_t timer);
uint8_t SOC_UI_Video_Dec_Get_Timer();
void SOC_UI_Video_Dec_Set_Name(const char* name);
const char* SOC_UI_Video_Dec_Get_Name();
void SOC_UI_Video_Dec_Set_Path(const char* path);
const char* SOC_UI_Video_Dec_Get_Path();
void SOC_UI_Video_Dec_Set_Playlist_Path(const char* path);
const char* SOC_UI_Video_Dec_Get_Playlist_Path();
void SOC_UI_Video_Dec_Clear_Info();

// Lifetime: the record cleared, the UI layers off and the timer made; and back.
void SOC_UI_Video_Dec_Init();
void SOC_UI_Video_Dec_Deinit();
// The exit command, and the UI loop's end.
void SOC_UI_Video_Dec_Exit();

// Commands (each sends its command or refuses silently unless it says otherwise).
void SOC_UI_Video_Dec_Play(const char* path, int32_t index, int32_t start_ms);
void SOC_UI_Video_Dec_Next_Play(int32_t start_ms);
void SOC_UI_Video_Dec_Previous_Play(int32_t start_ms);
void SOC_UI_Video_Dec_Stop();
void SOC_UI_Video_Dec_Pause();
void SOC_UI_Video_Dec_Resume();
void SOC_UI_Video_Dec_Seek(int32_t ms);
void SOC_UI_Video_Dec_FF_Scan(float speed);
void SOC_UI_Video_Dec_Rew_Scan(float speed);
void SOC_UI_Video_Dec_FF_Seek(int32_t ms);
void SOC_UI_Video_Dec_Rew_Seek(int32_t ms);
void SOC_UI_Video_Dec_AB_Repeat(int32_t command);
void SOC_UI_Video_Dec_Playlist_Mode(int32_t mode);
// The timer's callback (main loop): the current-time request while a file runs.
void SOC_UI_Video_Dec_Current();
void SOC_UI_Video_Set_Slow(int32_t factor);
void SOC_UI_Video_Set_PlaySpeed(float speed);
void SOC_UI_Video_Set_Step(int32_t value);
void SOC_UI_Video_Dec_Info();
void SOC_UI_Video_Dec_Capture_Screan(int32_t width, int32_t height);
void SOC_UI_Video_Dec_Error_Message(int32_t code);
// The commands sent as they are.
void SOC_UI_Video_Dec_Open();
void SOC_UI_Video_Dec_Close();
void SOC_UI_Video_Dec_Volume_Setting(int32_t level);
void SOC_UI_Video_Dec_Mute_Setting(int32_t on);
void SOC_UI_Video_Dec_OutputMode_Setting(int32_t mode);
void SOC_UI_Video_Dec_Dynamic_Range_Setting(int32_t range);
void SOC_UI_Video_Dec_SPDIF_Setting(int32_t mode);
void SOC_UI_Video_Dec_AudioLang_Set(int32_t lang);
void SOC_UI_Video_Dec_HdmiAudio_Set(int32_t value, int32_t path);
void SOC_UI_Video_Dec_Set_ScanValue(int32_t value);
void SOC_UI_Video_Dec_Set_TvOutMode(int32_t mode);
void SOC_UI_Video_Dec_Change_ScreenMode();
void SOC_UI_Video_Dec_Start_Measure();
void SOC_UI_Video_Set_DestResolution(const SOC_CUI_Rect& rect);
void SOC_UI_Video_Show_Stream(const char* path);
void SOC_UI_Video_Select_Stream(int32_t stream);
void SOC_UI_Video_Change_Stream(int32_t stream);
// Thumbnails: one frame of path into buffer (width x height, 2 bytes a pixel); the play of the
// list's thumbnails from index (only with items and a path), and its steps.
void SOC_UI_Video_Dec_Get_Thumbnail(const char* path, int32_t width, int32_t height, void* buffer, int32_t time_ms);
void SOC_UI_Video_Dec_Thumb_Play(const char* path, int32_t width, int32_t height, void* buffer, int32_t time_ms,
                                 int32_t count, int32_t index);
void SOC_UI_Video_Dec_Thumb_Next_Play(int32_t width, int32_t height, void* buffer, int32_t count, int32_t index);
void SOC_UI_Video_Dec_Thumb_Previous_Play(int32_t width, int32_t height, void* buffer, int32_t count, int32_t index);

// Play-list editing (the console's lists, media kind 4).
int32_t SOC_UI_Video_Dec_Is_Path(const char* path);  // 2 a file, 1 a folder, else the error shown
void SOC_UI_Video_Dec_Add_Playlist(const char* path);
void SOC_UI_Video_Dec_Change_Playlist(const char* path);
void SOC_UI_Video_Dec_Del_Playlist(const char* path);
void SOC_UI_Video_Dec_Filebrws_Playlist_Add();
void SOC_UI_Video_Dec_Filebrws_Playlist_Del();
void SOC_UI_Video_Dec_Filebrws_Playlist_Del_All();
void SOC_UI_Video_Dec_Reset_Playlist();
// The start's lists: both video folders scanned into the play list ("contents empty" when
// they hold nothing); state 2.
void SOC_UI_Video_Dec_Scan_Folders();

// The replies and indications of the UI queue; consumes the message.
void SOC_UI_Video_Dec_Process(SOC_Message* message);

// The UI thread's layer for the video console (soc_ui.h) and the word dispatch's operations.
struct soc_ui_layer;
const soc_ui_layer* SOC_UI_Video_Dec_Layer();
