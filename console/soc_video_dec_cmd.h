// Builders of the video module's commands (UI thread -> process queue), replies and
// indications (main loop -> UI queue). A command builder returns 0 once queued (a synchronous
// one once its reply was queued), or -1 when nothing was queued (no memory, a full queue, an
// argument refused); its payload is then freed.
#pragma once

#include <cstdint>

#include "soc_video_dec_records.h"

int SOC_Video_Dec_Open_CMD();
int SOC_Video_Dec_Close_CMD();
// index > 0 without a path: the item with that index; a path with index 0: that file; else
// the play list's current item. A path that does not fit the record is refused.
int SOC_Video_Dec_Play_CMD(const char* path, int32_t index, int32_t start_time);
int SOC_Video_Dec_Pause_CMD();
int SOC_Video_Dec_Resume_CMD();
int SOC_Video_Dec_Stop_CMD();
int SOC_Video_Dec_Next_CMD();
int SOC_Video_Dec_Previous_CMD();
// The end-of-file notice of the main loop: the next item is to be played.
int SOC_Video_Dec_EOF_CMD();
int SOC_Video_Dec_FF_Scan_CMD(float speed);
int SOC_Video_Dec_Rew_Scan_CMD(float speed);
// A scan to a time at speed 1.0.
int SOC_Video_Dec_FF_Seek_CMD(int32_t time_ms);
int SOC_Video_Dec_Rew_Seek_CMD(int32_t time_ms);
// A negative target is refused.
int SOC_Video_Dec_Seek_CMD(int32_t time_ms);
// A level below 1 is sent as 0.
int SOC_Video_Dec_Volume_CMD(int32_t level);
int SOC_Video_Dec_Get_Info_CMD();
int SOC_Video_Dec_Get_Current_CMD();
int SOC_Video_Dec_Set_EQ_CMD(int32_t eq);
int SOC_Video_Dec_PlayList_Mode_CMD(int32_t repeat_mode);
int SOC_Video_Dec_AB_Repeat_CMD(int32_t command);
int SOC_Video_Dec_Thumb_Play_CMD(const char* path, int32_t width, int32_t height, uintptr_t buffer, int32_t time_ms,
                                 int32_t count, int32_t index);
int SOC_Video_Dec_Get_Thumb_CMD(const char* path, int32_t width, int32_t height, uintptr_t buffer, int32_t time_ms);
int SOC_Video_Dec_Capture_Screen_CMD(int32_t width, int32_t height, void* buffer);
int SOC_Video_Dec_Set_MUTE_CMD(int32_t mute);
int SOC_Video_Dec_Exit_CMD();
int SOC_Video_Dec_Start_Measure_CMD();
int SOC_Video_Dec_Change_ScreenMode_CMD();
int SOC_Video_Dec_Set_TVOut_Mode_CMD(int32_t mode);
int SOC_Video_Dec_Set_ScanValue_CMD(int32_t value);
int SOC_Video_Dec_Set_DestResolution_CMD(int32_t x, int32_t y, int32_t width, int32_t height);
int SOC_Video_Dec_Set_OUTPUTMODE_CMD(int32_t mode);
int SOC_Video_Dec_Set_Step_CMD(int32_t step);
int SOC_Video_Dec_Set_Slow_CMD(int32_t factor);
int SOC_Video_Dec_Set_PlaySpeed_CMD(float speed);
int SOC_Video_Dec_Set_DynamicRangeMode_CMD(int32_t mode);
int SOC_Video_Dec_Set_SPDIF_CMD(int32_t mode);
int SOC_Video_Dec_Set_AudioLang_CMD(int32_t language);
int SOC_Video_Dec_Set_HdmiAudio_CMD(int32_t path);
// path stays the caller's until the reply was handled.
int SOC_Video_Dec_Show_Stream_CMD(const char* path);
int SOC_Video_Dec_Select_Stream_CMD(int32_t type, int32_t number);
int SOC_Video_Dec_Change_Stream_CMD(int32_t type, int32_t number);

// Reply builders: the done callbacks of the commands. Each takes the command's payload (or
// null), queues it as an owned reply on the UI queue and, for a synchronous command, raises
// the semaphore its command waits on.
void SOC_Video_Dec_Play_DONE(void* payload);
void SOC_Video_Dec_Pause_DONE(void* payload);
void SOC_Video_Dec_Resume_DONE(void* payload);
void SOC_Video_Dec_Stop_DONE(void* payload);
void SOC_Video_Dec_Next_DONE(void* payload);
void SOC_Video_Dec_Previous_DONE(void* payload);
void SOC_Video_Dec_EOF_DONE(void* payload);
void SOC_Video_Dec_Seek_DONE(void* payload);
void SOC_Video_Dec_Get_Info_DONE(void* payload);
void SOC_Video_Dec_Get_Current_DONE(void* payload);
void SOC_Video_Dec_Set_EQ_DONE(void* payload);
void SOC_Video_Dec_Playlist_Mode_DONE(void* payload);
void SOC_Video_Dec_AB_Repeat_DONE(void* payload);
void SOC_Video_Dec_Thumb_Play_DONE(void* payload);
void SOC_Video_Dec_Get_Thumb_DONE(void* payload);
void SOC_Video_Dec_Capture_Screen_DONE(void* payload);
void SOC_Video_Dec_Set_ScanValue_DONE(void* payload);
void SOC_Video_Dec_Set_DestResolution_DONE(void* payload);
void SOC_Video_Dec_Set_Step_DONE(void* payload);
void SOC_Video_Dec_Set_Slow_DONE(void* payload);
void SOC_Video_Dec_Set_PlaySpeed_DONE(void* payload);
void SOC_Video_Dec_Show_Stream_DONE(void* payload);
void SOC_Video_Dec_Select_Stream_DONE(void* payload);
void SOC_Video_Dec_Change_Stream_DONE(void* payload);
// A reply of type 16 without payload.
void SOC_Video_Dec_Volume_DONE();
// An unasked A-B indication (result 1) on the UI queue.
int SOC_Video_Dec_AB_Repeat_IND(int32_t a_time, int32_t b_time, int32_t mode);
