// The video module's reply and indication builders.
#include "soc_log.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_send.h"

namespace {

// The reply of a command that nobody waits for.
template <typename T>
void reply(int32_t type, void* payload, int32_t direction = SOC_MSG_REPLY) {
  // The null semaphore means nobody is woken. For a null payload soc_video_send_reply turns the
  // length into 0.
  soc_video_send_reply(type, direction, payload, (int32_t)sizeof(T), nullptr);
}

// The reply of a synchronous command: its waiter resumes once the reply is queued. The
// semaphore is taken before the put, after which the UI thread may free the payload.
template <typename T>
void reply_raising(int32_t type, void* payload) {
  // Without a payload there is no record to read the semaphore from, so the command object's own
  // is used; the builders store that same one. Skipping the raise would leave the waiting thread
  // blocked. T must have a semaphore member, so using a record without one does not compile.
  tsem_t* raise = payload ? static_cast<T*>(payload)->semaphore : SOC_Get_CMD()->semaphore;
  soc_video_send_reply(type, SOC_MSG_REPLY, payload, (int32_t)sizeof(T), raise);
}

// Finds which of three commands a seek record came from. Kind scan with direction backward gives
// 14, scan with forward gives 13, and kind time gives 15 whatever the direction. A null payload
// also counts as 15.
int32_t seek_type(const void* payload) {
  auto* p = static_cast<const soc_video_seek_info*>(payload);
  if (!p || p->kind == SOC_SEEK_TIME) return SOC_VIDEO_SEEK;
  return p->direction == SOC_SEEK_BACKWARD ? SOC_VIDEO_REW : SOC_VIDEO_FF;
}

}  // namespace

// The callbacks using reply_raising match the builders that pass soc_wait::yes. A waiting builder
// paired with a plain reply would never resume.
void SOC_Video_Dec_Play_DONE(void* payload) { reply_raising<soc_video_play_info>(SOC_VIDEO_PLAY, payload); }
void SOC_Video_Dec_Pause_DONE(void* payload) { reply_raising<soc_video_state_info>(SOC_VIDEO_PAUSE, payload); }
void SOC_Video_Dec_Resume_DONE(void* payload) { reply_raising<soc_video_state_info>(SOC_VIDEO_RESUME, payload); }
// Nobody waits for a stop. A raise here would leave a spare count in the semaphore, and the next
// synchronous command would return before its own reply.
void SOC_Video_Dec_Stop_DONE(void* payload) { reply<soc_video_state_info>(SOC_VIDEO_STOP, payload); }
void SOC_Video_Dec_Next_DONE(void* payload) { reply_raising<soc_video_play_info>(SOC_VIDEO_NEXT, payload); }
void SOC_Video_Dec_Previous_DONE(void* payload) { reply_raising<soc_video_play_info>(SOC_VIDEO_PREVIOUS, payload); }
// Plain for the same reason as stop: the end-of-file command does not wait.
void SOC_Video_Dec_EOF_DONE(void* payload) { reply<soc_video_play_info>(SOC_VIDEO_EOF, payload); }
// seek_type reads the payload while the arguments are evaluated, before the record is handed over
// and may be freed by the UI thread.
void SOC_Video_Dec_Seek_DONE(void* payload) { reply_raising<soc_video_seek_info>(seek_type(payload), payload); }
void SOC_Video_Dec_Get_Info_DONE(void* payload) { reply<soc_video_info>(SOC_VIDEO_GET_INFO, payload); }
void SOC_Video_Dec_Get_Current_DONE(void* payload) { reply<soc_video_current_info>(SOC_VIDEO_GET_CURRENT, payload); }

void SOC_Video_Dec_Set_EQ_DONE(void* payload) {
  // The command owns its value; the reply carries none.
  SOC_free(payload);
  soc_video_send_reply(SOC_VIDEO_SET_EQ, SOC_MSG_REPLY, nullptr, 0, nullptr);
}

void SOC_Video_Dec_Playlist_Mode_DONE(void* payload) {
  reply<soc_video_playlist_info>(SOC_VIDEO_PLAYLIST_MODE, payload);
}
void SOC_Video_Dec_AB_Repeat_DONE(void* payload) {
  // Marked as an indication although it answers a command, so the UI layer sees the same type and
  // direction as from SOC_Video_Dec_AB_Repeat_IND.
  reply<soc_video_ab_info>(SOC_VIDEO_AB_REPEAT, payload, SOC_MSG_INDICATION);
}
void SOC_Video_Dec_Thumb_Play_DONE(void* payload) { reply<soc_video_thumb_play>(SOC_VIDEO_THUMB_PLAY, payload); }
void SOC_Video_Dec_Get_Thumb_DONE(void* payload) { reply<soc_video_thumb_request>(SOC_VIDEO_GET_THUMB, payload); }
void SOC_Video_Dec_Capture_Screen_DONE(void* payload) {
  reply<soc_video_capture_info>(SOC_VIDEO_CAPTURE_SCREEN, payload);
}

void SOC_Video_Dec_Set_ScanValue_DONE(void* payload) {
  soc_log_info("scale done!\n");
  reply<soc_video_value>(SOC_VIDEO_SET_SCANVALUE, payload);
}

void SOC_Video_Dec_Set_DestResolution_DONE(void* payload) {
  soc_log_info("destination resolution  setting done!\n");
  reply<soc_video_dest_info>(SOC_VIDEO_SET_DEST_RESOLUTION, payload);
}

void SOC_Video_Dec_Set_Step_DONE(void* payload) { reply<soc_video_value>(SOC_VIDEO_SET_STEP, payload); }
void SOC_Video_Dec_Set_Slow_DONE(void* payload) { reply<soc_video_value>(SOC_VIDEO_SET_SLOW, payload); }
void SOC_Video_Dec_Set_PlaySpeed_DONE(void* payload) { reply<soc_video_speed_info>(SOC_VIDEO_SET_PLAYSPEED, payload); }
// Hands over the record only; the path it points to is still the caller's.
void SOC_Video_Dec_Show_Stream_DONE(void* payload) { reply<soc_video_show_stream>(SOC_VIDEO_SHOW_STREAM, payload); }
void SOC_Video_Dec_Select_Stream_DONE(void* payload) {
  reply<soc_video_stream_info>(SOC_VIDEO_SELECT_STREAM, payload);
}
void SOC_Video_Dec_Change_Stream_DONE(void* payload) {
  reply<soc_video_stream_info>(SOC_VIDEO_CHANGE_STREAM, payload);
}

// The volume command is queued without a done callback and its record goes with the message, so
// this reply is sent separately and has nothing to carry.
void SOC_Video_Dec_Volume_DONE() { soc_video_send_reply(SOC_VIDEO_VOLUME, SOC_MSG_REPLY, nullptr, 0, nullptr); }

// Builds a fresh record, as no command supplies one. Result sits between b_time and mode, so the
// positional values do not follow the parameter order. Command is 0, which equals SOC_AB_SET_A, so
// that field does not mark the record as unasked.
int SOC_Video_Dec_AB_Repeat_IND(int32_t a_time, int32_t b_time, int32_t mode) {
  auto* p = soc_video_new_payload<soc_video_ab_info>();
  if (!p) return -1;
  *p = soc_video_ab_info{0, a_time, b_time, 1, mode};
  // Ownership passes with the call: a refused reply is freed there and needs no cleanup here.
  return soc_video_send_reply(SOC_VIDEO_AB_REPEAT, SOC_MSG_INDICATION, p, (int32_t)sizeof *p, nullptr);
}
