// The video module's command builders.
#include "soc_video_dec_cmd.h"

#include "soc_log.h"
#include "soc_video_dec_send.h"

namespace {

// The semaphore soc_video_send_command waits on. Builders put it into the payload so that the done
// callback can raise the same one.
tsem_t* cmd_semaphore() { return SOC_Get_CMD()->semaphore; }

// Common tail of the builders. sizeof(T) becomes the message length, so T must be the record that
// was allocated. A null payload ends here with -1, which is why many builders only guard their
// field writes with "if (p)" and leave the failure to this check. With owns 1 the payload is
// released together with the message; with 0 it stays apart, so that the done callback can send
// the same record back as the reply.
template <typename T>
int send(int32_t type, int32_t owns, T* payload, SOC_Message_Callback done, soc_wait wait = soc_wait::no) {
  if (!payload) return -1;
  return soc_video_send_command(type, owns, (int32_t)sizeof(T), payload, done, wait);
}

// Length 0 matters: soc_video_send_command refuses a null payload only when the length is
// positive.
int send_bare(int32_t type) { return soc_video_send_command(type, 0, 0, nullptr, nullptr, soc_wait::no); }

int send_value(int32_t type, int32_t owns, int32_t value, SOC_Message_Callback done) {
  auto* p = soc_video_new_payload<soc_video_value>();
  if (p) p->value = value;
  return send(type, owns, p, done);
}

// The semaphore is stored even when wait is no. With wait yes, done has to be a callback that
// raises it, or the calling thread stays blocked.
int send_state(int32_t type, SOC_Message_Callback done, soc_wait wait) {
  auto* p = soc_video_new_payload<soc_video_state_info>();
  if (p) p->semaphore = cmd_semaphore();
  return send(type, 0, p, done, wait);
}

// Fields not set here, such as path and index, stay zero from the allocation.
int send_play(int32_t type, int32_t kind, int32_t result, SOC_Message_Callback done, soc_wait wait) {
  auto* p = soc_video_new_payload<soc_video_play_info>();
  if (!p) return -1;
  p->kind = kind;
  p->result = result;
  p->semaphore = cmd_semaphore();
  return send(type, 0, p, done, wait);
}

// Shared by scans, timed scans and seeks, which all wait and all answer through one callback. That
// callback recovers the message type from kind and direction, so the pair given here must agree
// with type. The two literal zeros are result and state. SOC_Video_Dec_FF_Seek_CMD(5000), for
// example, stores scan, forward, 5000, 0, 1.0, 0 and the semaphore.
int send_seek(int32_t type, int32_t kind, int32_t direction, int32_t time_ms, float speed) {
  auto* p = soc_video_new_payload<soc_video_seek_info>();
  if (!p) return -1;
  *p = soc_video_seek_info{kind, direction, time_ms, 0, speed, 0, cmd_semaphore()};
  return send(type, 0, p, SOC_Video_Dec_Seek_DONE, soc_wait::yes);
}

int send_stream(int32_t type, int32_t stream_type, int32_t number, SOC_Message_Callback done) {
  auto* p = soc_video_new_payload<soc_video_stream_info>();
  if (!p) return -1;
  p->type = stream_type;
  p->number = number;
  return send(type, 0, p, done);
}

// A thumbnail record of either kind; null without memory or for a path that does not fit.
template <typename T>
T* new_thumb(const char* path, int32_t width, int32_t height, uintptr_t buffer, int32_t time_ms) {
  auto* p = soc_video_new_payload<T>();
  if (!p) return nullptr;
  // The null test comes first because the copy measures the string. The field holds 1024 bytes
  // with the terminator, so 1023 characters fit and 1024 are refused.
  if (!path || !soc_video_copy_path(p->path, path)) {
    SOC_free(p);
    return nullptr;
  }
  // Set by name, since the two thumbnail records keep path in different places and one positional
  // initialiser could not serve both.
  p->width = width;
  p->height = height;
  p->buffer = buffer;
  p->time = time_ms;
  return p;
}

}  // namespace

// No done callback and no wait: the record belongs to the message, and 0 means queued, not opened.
int SOC_Video_Dec_Open_CMD() {
  auto* p = soc_video_new_payload<soc_video_open_info>();
  if (p) p->semaphore = cmd_semaphore();
  return send(SOC_VIDEO_OPEN, 1, p, nullptr);
}

int SOC_Video_Dec_Close_CMD() {
  auto* p = soc_video_new_payload<soc_video_state_info>();
  if (p) p->semaphore = cmd_semaphore();
  return send(SOC_VIDEO_CLOSE, 1, p, nullptr);
}

// The choice depends on both arguments. A null path with index 3 plays item 3, and a path with
// index 0 plays that file. A path with index 3, or a null path with index 0 or below, falls
// through to the current item, and the path or index given is not stored.
int SOC_Video_Dec_Play_CMD(const char* path, int32_t index, int32_t start_time) {
  auto* p = soc_video_new_payload<soc_video_play_info>();
  if (!p) return -1;
  if (index > 0 && !path) {
    p->kind = SOC_PLAY_INDEX;
    p->index = index;
  } else if (path && index == 0) {
    p->kind = SOC_PLAY_PATH;
    if (!soc_video_copy_path(p->path, path)) {
      // No message holds the record yet, so it has to be released here.
      SOC_free(p);
      return -1;
    }
  } else {
    p->kind = SOC_PLAY_CURRENT;
  }
  p->start_time = start_time;
  p->semaphore = cmd_semaphore();
  // Blocks until SOC_Video_Dec_Play_DONE raises the semaphore; the return value tells that the
  // reply step was reached, not that playing succeeded.
  return send(SOC_VIDEO_PLAY, 0, p, SOC_Video_Dec_Play_DONE, soc_wait::yes);
}

// Pause and resume wait for their replies. Stop does not, and its done callback accordingly raises
// nothing; the two sides have to change together.
int SOC_Video_Dec_Pause_CMD() { return send_state(SOC_VIDEO_PAUSE, SOC_Video_Dec_Pause_DONE, soc_wait::yes); }
int SOC_Video_Dec_Resume_CMD() { return send_state(SOC_VIDEO_RESUME, SOC_Video_Dec_Resume_DONE, soc_wait::yes); }
int SOC_Video_Dec_Stop_CMD() { return send_state(SOC_VIDEO_STOP, SOC_Video_Dec_Stop_DONE, soc_wait::no); }

// Next and previous send equal records; the message type alone tells them apart.
int SOC_Video_Dec_Next_CMD() {
  return send_play(SOC_VIDEO_NEXT, SOC_PLAY_CURRENT, 0, SOC_Video_Dec_Next_DONE, soc_wait::yes);
}

int SOC_Video_Dec_Previous_CMD() {
  return send_play(SOC_VIDEO_PREVIOUS, SOC_PLAY_CURRENT, 0, SOC_Video_Dec_Previous_DONE, soc_wait::yes);
}

// Must not wait: the notice comes from the main loop, which would then block on an answer it has
// to produce itself. Result is preset to 1, where next and previous send 0.
int SOC_Video_Dec_EOF_CMD() { return send_play(SOC_VIDEO_EOF, SOC_PLAY_CURRENT, 1, SOC_Video_Dec_EOF_DONE, soc_wait::no); }

// An open-ended scan has time 0 and the caller's speed. The timed variants below keep
// SOC_SEEK_SCAN, so their replies come back as forward or rewind and not as a seek.
int SOC_Video_Dec_FF_Scan_CMD(float speed) { return send_seek(SOC_VIDEO_FF, SOC_SEEK_SCAN, SOC_SEEK_FORWARD, 0, speed); }
int SOC_Video_Dec_Rew_Scan_CMD(float speed) { return send_seek(SOC_VIDEO_REW, SOC_SEEK_SCAN, SOC_SEEK_BACKWARD, 0, speed); }
int SOC_Video_Dec_FF_Seek_CMD(int32_t time_ms) {
  return send_seek(SOC_VIDEO_FF, SOC_SEEK_SCAN, SOC_SEEK_FORWARD, time_ms, 1.0f);
}
int SOC_Video_Dec_Rew_Seek_CMD(int32_t time_ms) {
  return send_seek(SOC_VIDEO_REW, SOC_SEEK_SCAN, SOC_SEEK_BACKWARD, time_ms, 1.0f);
}

int SOC_Video_Dec_Seek_CMD(int32_t time_ms) {
  // Checked before the allocation, so there is nothing to free. Zero, the start, is accepted.
  if (time_ms < 0) return -1;
  return send_seek(SOC_VIDEO_SEEK, SOC_SEEK_TIME, SOC_SEEK_NONE, time_ms, 0.0f);
}

int SOC_Video_Dec_Volume_CMD(int32_t level) {
  auto* p = soc_video_new_payload<soc_video_volume_info>();
  // Levels -5 and 0 both go out as 0, and 30 stays 30; no upper limit is applied here.
  if (p) p->level = level < 1 ? 0 : level;
  return send(SOC_VIDEO_VOLUME, 1, p, nullptr);
}

// The zeroed record travels as an output buffer: the process side fills it and the callback
// returns it as the reply.
int SOC_Video_Dec_Get_Info_CMD() {
  return send(SOC_VIDEO_GET_INFO, 0, soc_video_new_payload<soc_video_info>(), SOC_Video_Dec_Get_Info_DONE);
}

int SOC_Video_Dec_Get_Current_CMD() {
  return send(SOC_VIDEO_GET_CURRENT, 0, soc_video_new_payload<soc_video_current_info>(),
              SOC_Video_Dec_Get_Current_DONE);
}

int SOC_Video_Dec_Set_EQ_CMD(int32_t eq) { return send_value(SOC_VIDEO_SET_EQ, 1, eq, SOC_Video_Dec_Set_EQ_DONE); }

int SOC_Video_Dec_PlayList_Mode_CMD(int32_t repeat_mode) {
  auto* p = soc_video_new_payload<soc_video_playlist_info>();
  if (p) p->repeat_mode = repeat_mode;
  return send(SOC_VIDEO_PLAYLIST_MODE, 0, p, SOC_Video_Dec_Playlist_Mode_DONE);
}

// Only the command is set; both times stay 0.
int SOC_Video_Dec_AB_Repeat_CMD(int32_t command) {
  auto* p = soc_video_new_payload<soc_video_ab_info>();
  if (p) p->command = command;
  return send(SOC_VIDEO_AB_REPEAT, 0, p, SOC_Video_Dec_AB_Repeat_DONE);
}

int SOC_Video_Dec_Thumb_Play_CMD(const char* path, int32_t width, int32_t height, uintptr_t buffer, int32_t time_ms,
                                 int32_t count, int32_t index) {
  auto* p = new_thumb<soc_video_thumb_play>(path, width, height, buffer, time_ms);
  // Tested here because count and index are written next. SOC_Video_Dec_Get_Thumb_CMD writes
  // nothing more and leaves the test to send.
  if (!p) return -1;
  p->count = count;
  p->index = index;
  return send(SOC_VIDEO_THUMB_PLAY, 0, p, SOC_Video_Dec_Thumb_Play_DONE);
}

int SOC_Video_Dec_Get_Thumb_CMD(const char* path, int32_t width, int32_t height, uintptr_t buffer, int32_t time_ms) {
  auto* p = new_thumb<soc_video_thumb_request>(path, width, height, buffer, time_ms);
  return send(SOC_VIDEO_GET_THUMB, 0, p, SOC_Video_Dec_Get_Thumb_DONE);
}

int SOC_Video_Dec_Capture_Screen_CMD(int32_t width, int32_t height, void* buffer) {
  auto* p = soc_video_new_payload<soc_video_capture_info>();
  // Only the buffer's address is carried, and the call does not wait, so the memory has to stay
  // valid while the command is pending. At 2 bytes a pixel, 320 by 240 is 153,600 bytes.
  if (p) *p = soc_video_capture_info{width, height, 1, 2, buffer, 0};
  return send(SOC_VIDEO_CAPTURE_SCREEN, 0, p, SOC_Video_Dec_Capture_Screen_DONE);
}

// Setters without a done callback let the message own the value, as no reply will take it over.
int SOC_Video_Dec_Set_MUTE_CMD(int32_t mute) { return send_value(SOC_VIDEO_SET_MUTE, 1, mute, nullptr); }
int SOC_Video_Dec_Exit_CMD() { return send_bare(SOC_VIDEO_EXIT); }
int SOC_Video_Dec_Start_Measure_CMD() { return send_bare(SOC_VIDEO_START_MEASURE); }
int SOC_Video_Dec_Change_ScreenMode_CMD() { return send_bare(SOC_VIDEO_CHANGE_SCREENMODE); }
int SOC_Video_Dec_Set_TVOut_Mode_CMD(int32_t mode) { return send_value(SOC_VIDEO_SET_TVOUT_MODE, 1, mode, nullptr); }

int SOC_Video_Dec_Set_ScanValue_CMD(int32_t value) {
  // Not owned by the message, because the done callback passes the same record on to the UI queue.
  return send_value(SOC_VIDEO_SET_SCANVALUE, 0, value, SOC_Video_Dec_Set_ScanValue_DONE);
}

int SOC_Video_Dec_Set_DestResolution_CMD(int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* p = soc_video_new_payload<soc_video_dest_info>();
  if (!p) return -1;
  *p = soc_video_dest_info{x, y, width, height};
  soc_log_info("width:%d, height:%d\n", width, height);
  int r = send(SOC_VIDEO_SET_DEST_RESOLUTION, 0, p, SOC_Video_Dec_Set_DestResolution_DONE);
  // Zero means only that the message was queued; the done callback logs the completion.
  if (r == 0) soc_log_info("destination resolution put message done!\n");
  return r;
}

int SOC_Video_Dec_Set_OUTPUTMODE_CMD(int32_t mode) { return send_value(SOC_VIDEO_SET_OUTPUTMODE, 1, mode, nullptr); }
int SOC_Video_Dec_Set_Step_CMD(int32_t step) { return send_value(SOC_VIDEO_SET_STEP, 0, step, SOC_Video_Dec_Set_Step_DONE); }
int SOC_Video_Dec_Set_Slow_CMD(int32_t factor) {
  return send_value(SOC_VIDEO_SET_SLOW, 0, factor, SOC_Video_Dec_Set_Slow_DONE);
}

// Needs its own record: soc_video_value holds an integer and would cut 1.5 to 1.
int SOC_Video_Dec_Set_PlaySpeed_CMD(float speed) {
  auto* p = soc_video_new_payload<soc_video_speed_info>();
  if (p) p->speed = speed;
  return send(SOC_VIDEO_SET_PLAYSPEED, 0, p, SOC_Video_Dec_Set_PlaySpeed_DONE);
}

int SOC_Video_Dec_Set_DynamicRangeMode_CMD(int32_t mode) {
  return send_value(SOC_VIDEO_SET_DYNAMICRANGE, 1, mode, nullptr);
}
int SOC_Video_Dec_Set_SPDIF_CMD(int32_t mode) { return send_value(SOC_VIDEO_SET_SPDIF, 1, mode, nullptr); }
int SOC_Video_Dec_Set_AudioLang_CMD(int32_t language) {
  return send_value(SOC_VIDEO_SET_AUDIOLANG, 1, language, nullptr);
}
int SOC_Video_Dec_Set_HdmiAudio_CMD(int32_t path) { return send_value(SOC_VIDEO_SET_HDMIAUDIO, 1, path, nullptr); }

int SOC_Video_Dec_Show_Stream_CMD(const char* path) {
  if (!path) return -1;
  auto* p = soc_video_new_payload<soc_video_show_stream>();
  // The pointer is stored, not the text, unlike in the play command. As the call returns before
  // the reply, a path in a local buffer could be gone when it is read.
  if (p) p->path = path;
  return send(SOC_VIDEO_SHOW_STREAM, 0, p, SOC_Video_Dec_Show_Stream_DONE);
}

// Select and change share one record layout and differ only in message type and callback.
int SOC_Video_Dec_Select_Stream_CMD(int32_t type, int32_t number) {
  return send_stream(SOC_VIDEO_SELECT_STREAM, type, number, SOC_Video_Dec_Select_Stream_DONE);
}

int SOC_Video_Dec_Change_Stream_CMD(int32_t type, int32_t number) {
  return send_stream(SOC_VIDEO_CHANGE_STREAM, type, number, SOC_Video_Dec_Change_Stream_DONE);
}
