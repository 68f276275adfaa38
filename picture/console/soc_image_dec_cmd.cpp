/*
 * Builds a record for each picture command, posts it without waiting, and sends the same record
 * back as a reply from the completion callback. Commands that must interrupt the current picture
 * go through a chain: stop indication, then stop, then the pending action chosen by its kind. A
 * request record travels along that chain with exactly one owner at a time. The serial, transition
 * and timer values are atomics that the next-frame command reads when it is issued.
 */
#include "soc_image_dec_cmd.h"

#include <atomic>
#include <cstdio>

#include "soc_ui_image_dec.h"
#include "soc_video_dec_send.h"

namespace {

// T only supplies the payload size, so it must be the record type that was sent with the command.
template <typename T>
void reply(int32_t type, void* payload) {
  soc_video_send_reply(type, SOC_MSG_REPLY, payload, static_cast<int32_t>(sizeof(T)), nullptr);
}

void play_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_PLAY, p); }
void rotation_done(void* p) { reply<soc_image_rotation_info>(SOC_IMAGE_ROTATION, p); }
void zoom_done(void* p) { reply<soc_image_zoom_info>(SOC_IMAGE_ZOOM, p); }
void effect_out_done(void* p) { reply<soc_image_effect_out_info>(SOC_IMAGE_EFFECT_OUT, p); }
void pan_done(void* p) { reply<soc_image_pan_info>(SOC_IMAGE_PAN, p); }
void slide_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_SLIDE, p); }
void info_done(void* p) { reply<soc_image_info_record>(SOC_IMAGE_INFO, p); }
void playlist_mode_done(void* p) { reply<soc_image_playlist_mode_record>(SOC_IMAGE_PLAYLIST_MODE, p); }
void next_frame_done(void* p) {
  const auto* r = static_cast<const soc_image_next_frame_info*>(p);
  // A missing record or a result of 0 is reported under the error type and as an indication
  // instead of a reply.
  const bool ok = r && r->result != 0;
  soc_video_send_reply(ok ? SOC_IMAGE_NEXT_FRAME : SOC_IMAGE_NEXT_FRAME_ERROR, ok ? SOC_MSG_REPLY : SOC_MSG_INDICATION,
                       p, static_cast<int32_t>(sizeof(soc_image_next_frame_info)), nullptr);
}

template <typename T>
int send(int32_t type, T* p, SOC_Message_Callback done) {
  // Lets callers pass on a failed allocation unchecked. A payload refused by the send is not freed
  // here or by the callers, since it goes with the message.
  if (!p) return -1;
  return soc_video_send_command(type, 0, static_cast<int32_t>(sizeof(T)), p, done, soc_wait::no);
}

void next_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_NEXT, p); }
void previous_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_PREVIOUS, p); }

int step(int32_t type, int32_t frame_mode, SOC_Message_Callback done) {
  auto* p = soc_video_new_payload<soc_image_play_info>();
  // Kind 2 refers to the list's current item, so neither path nor index is filled in; the message
  // type tells next from previous.
  if (p) p->kind = 2, p->frame_mode = frame_mode;
  return send(type, p, done);
}

// Direction 1 is clockwise and 2 counterclockwise, as the two public commands pass them.
int rotation(int32_t direction, int32_t keep) {
  auto* p = soc_video_new_payload<soc_image_rotation_info>();
  if (p) *p = soc_image_rotation_info{direction, 0, 0, 0, keep};
  return send(SOC_IMAGE_ROTATION, p, rotation_done);
}

int zoom(int32_t direction) {
  auto* p = soc_video_new_payload<soc_image_zoom_info>();
  if (p) p->direction = direction;
  return send(SOC_IMAGE_ZOOM, p, zoom_done);
}

}  // namespace

namespace {

// A new play or thumbnail record of kind 1 with the path (index 0 and a path), else of kind 3
// with the index above 0 or of kind 2 (the list's current item); null without memory or for a
// path that does not fit.
template <typename T>
T* new_kind_record(const char* path, int32_t index) {
  auto* p = soc_video_new_payload<T>();
  if (!p) return nullptr;
  // The path counts only with index 0: a path with index 5 gives kind 3 and the path is ignored,
  // while index 0 with an empty path gives kind 2.
  if (index == 0 && path && *path) {
    if (!soc_video_copy_path(p->path, path)) {
      // The record has not been posted yet, so it still belongs to this function.
      SOC_free(p);
      return nullptr;
    }
    p->kind = 1;
  } else {
    p->kind = index > 0 ? 3 : 2;
    p->index = index;
  }
  return p;
}

}  // namespace

int SOC_Image_Dec_Play_CMD(const char* path, int32_t index, int32_t frame_mode) {
  auto* p = new_kind_record<soc_image_play_info>(path, index);
  if (!p) return -1;
  p->frame_mode = frame_mode;
  return send(SOC_IMAGE_PLAY, p, play_done);
}

int SOC_Image_Dec_Next_CMD(int32_t frame_mode) { return step(SOC_IMAGE_NEXT, frame_mode, next_done); }
int SOC_Image_Dec_Previous_CMD(int32_t frame_mode) { return step(SOC_IMAGE_PREVIOUS, frame_mode, previous_done); }

int SOC_Image_Dec_Rotation_Clockwize_CMD(int32_t keep) { return rotation(1, keep); }
int SOC_Image_Dec_Rotation_CounterClockwize_CMD(int32_t keep) { return rotation(2, keep); }
int SOC_Image_Dec_Zoom_Out_CMD() { return zoom(1); }
int SOC_Image_Dec_Zoom_In_CMD() { return zoom(2); }
int SOC_Image_Dec_EffectOut_CMD() {
  return send(SOC_IMAGE_EFFECT_OUT, soc_video_new_payload<soc_image_effect_out_info>(), effect_out_done);
}

int SOC_Image_Dec_Pan_CMD(int32_t x, int32_t y) {
  auto* p = soc_video_new_payload<soc_image_pan_info>();
  if (p) p->x = x, p->y = y;
  return send(SOC_IMAGE_PAN, p, pan_done);
}

namespace {

std::atomic<int32_t> g_serial{0}, g_transition{0}, g_timer{-1};

// Releases the pending request before replying and clears the pointer, so the receiver of the
// reply never sees a dangling one.
void stop_reply(int32_t type, soc_image_stop_info* r) {
  if (!r) return;
  SOC_free(r->request);
  r->request = nullptr;
  reply<soc_image_stop_info>(type, r);
}

// Takes ownership of request at once: it is freed here on failure and otherwise travels in the
// record. Callers must not touch it after the call, whatever the return value.
int stop_command(int32_t type, int32_t kind, void* request, SOC_Message_Callback done) {
  auto* p = soc_video_new_payload<soc_image_stop_info>();
  if (!p) {
    SOC_free(request);
    return -1;
  }
  p->kind = kind;
  p->request = request;
  if (send(type, p, done) == 0) return 0;
  SOC_free(request);  // the record went with the refused message
  return -1;
}

// The engine is silent: the stop follows with the same request (moved, not shared).
void stop_ind_done(void* payload) {
  auto* r = static_cast<soc_image_stop_info*>(payload);
  if (!r) return;
  // This call takes the request over, even if it fails. The pointer must be cleared before
  // stop_reply, which would otherwise free the request a second time.
  SOC_Image_Dec_Stop_CMD(r->kind, r->request);
  r->request = nullptr;
  stop_reply(SOC_IMAGE_STOP_IND, r);
}

// The picture is stopped: the pending request goes on.
void stop_done(void* payload) {
  auto* r = static_cast<soc_image_stop_info*>(payload);
  if (!r) return;
  // Both pointers view the same memory; the kind decides which type is the real one, so each is
  // read only in its own cases.
  const auto* play = static_cast<const soc_image_play_info*>(r->request);
  const auto* step = static_cast<const soc_image_step_info*>(r->request);
  switch (r->kind) {
    case SOC_IMAGE_PENDING_PLAY:
      // The play command copies the path into a new record, so the request can be freed
      // afterwards; stop_reply therefore has to stay last.
      if (play) SOC_Image_Dec_Play_CMD(play->path, play->index, play->frame_mode);
      break;
    case SOC_IMAGE_PENDING_NEXT:
      if (step) SOC_Image_Dec_Next_CMD(step->frame_mode);
      break;
    case SOC_IMAGE_PENDING_PREVIOUS:
      if (step) SOC_Image_Dec_Previous_CMD(step->frame_mode);
      break;
    case SOC_IMAGE_PENDING_SLIDE_ON:
      // The 1 marks this as the first slide after the stop.
      if (play) SOC_Image_Dec_Slide_CMD(play->slide_effect, 1);
      break;
    case SOC_IMAGE_PENDING_SLIDE_OFF: SOC_UI_Image_Dec_SetPlaylist(); break;
    case SOC_IMAGE_PENDING_HDMI_SET: SOC_Image_Dec_HDMISet_CMD(); break;
    default: break;
  }
  stop_reply(SOC_IMAGE_STOP, r);
}

void thumb_done(void* p) { reply<soc_image_thumb_info>(SOC_IMAGE_THUMB, p); }

}  // namespace

void SOC_Image_Dec_Set_Decode_Serial(int32_t serial) { g_serial.store(serial); }
void SOC_Image_Dec_Set_Slide_Transition(int32_t transition) { g_transition.store(transition); }
void SOC_Image_Dec_Set_Slide_Timer(int32_t timer) { g_timer.store(timer); }

void SOC_Image_Dec_Console_NextFrame_CMD() {
  auto* p = soc_video_new_payload<soc_image_next_frame_info>();
  // The three values are loaded one by one, so a setter running at the same time can change one
  // between the loads.
  if (p) *p = soc_image_next_frame_info{g_serial.load(), g_timer.load(), g_transition.load(), 0, 0};
  send(SOC_IMAGE_NEXT_FRAME, p, next_frame_done);
}

// First half of the stop: on completion stop_ind_done issues SOC_Image_Dec_Stop_CMD with the same
// kind and request.
int SOC_Image_Dec_StopInd_CMD(int32_t kind, void* request) {
  return stop_command(SOC_IMAGE_STOP_IND, kind, request, stop_ind_done);
}

int SOC_Image_Dec_Stop_CMD(int32_t kind, void* request) { return stop_command(SOC_IMAGE_STOP, kind, request, stop_done); }

// The result is meant as a pending request for the stop chain, which then owns it. A null path is
// accepted and skips the copy; a path that does not fit gives null.
soc_image_play_info* SOC_Image_Dec_New_Play_Request(const char* path, int32_t index, int32_t frame_mode) {
  auto* p = soc_video_new_payload<soc_image_play_info>();
  if (p && path && !soc_video_copy_path(p->path, path)) {
    SOC_free(p);
    return nullptr;
  }
  if (p) p->index = index, p->frame_mode = frame_mode;
  return p;
}

soc_image_step_info* SOC_Image_Dec_New_Step_Request(int32_t frame_mode) {
  auto* p = soc_video_new_payload<soc_image_step_info>();
  if (p) p->frame_mode = frame_mode;
  return p;
}

int SOC_Image_Dec_Slide_On_CMD(int32_t effect) {
  // Runs before the allocation, so the slide playlist has been set even when -1 is returned.
  SOC_UI_Image_Dec_SetSlidePlaylist();
  soc_image_play_info* request = SOC_Image_Dec_New_Play_Request(nullptr, 0, 0);
  if (!request) return -1;
  request->slide_effect = effect;
  return SOC_Image_Dec_StopInd_CMD(SOC_IMAGE_PENDING_SLIDE_ON, request);
}

// No request is needed, because stop_done acts on this kind without reading one.
int SOC_Image_Dec_Slide_Off_CMD() { return SOC_Image_Dec_StopInd_CMD(SOC_IMAGE_PENDING_SLIDE_OFF, nullptr); }

int SOC_Image_Dec_Set_HDMI_CMD(int32_t type, int32_t width, int32_t height) {
  printf("pFrameSet_Cmd->hdmi_width : %d \n", width);
  printf("pFrameSet_Cmd->hdmi_height : %d \n", height);
  auto* p = soc_video_new_payload<soc_image_frame_set_info>();
  if (!p) return -1;
  *p = soc_image_frame_set_info{type, 0, 0, width, height, 0};
  // The size travels with the stop as its request; stop_done does not read it and, by the kind
  // alone, issues SOC_Image_Dec_HDMISet_CMD, which sends a record of its own.
  return SOC_Image_Dec_StopInd_CMD(SOC_IMAGE_PENDING_HDMI_SET, p);
}

int SOC_Image_Dec_HDMISet_CMD() {
  auto* p = soc_video_new_payload<soc_image_hdmi_set_info>();
  if (!p) return -1;
  p->redraw = 1;
  // No completion callback is given, so this command posts no reply from here, unlike those that
  // go through send.
  return soc_video_send_command(SOC_IMAGE_HDMI_SET, 1, static_cast<int32_t>(sizeof *p), p, nullptr, soc_wait::no);
}

int SOC_Image_Dec_Thumb_Play_CMD(const char* path, int32_t index, void* buffer, int32_t width, int32_t height) {
  auto* p = new_kind_record<soc_image_thumb_info>(path, index);
  if (!p) return -1;
  // Only the pointer is stored, so the caller's buffer has to stay alive until the thumbnail reply
  // arrives.
  p->buffer = buffer;
  p->width = width;
  p->height = height;
  return send(SOC_IMAGE_THUMB, p, thumb_done);
}

int SOC_Image_Dec_Slide_CMD(int32_t effect, int32_t first) {
  auto* p = soc_video_new_payload<soc_image_play_info>();
  if (!p) return -1;
  p->kind = 2;
  p->slide_effect = effect;
  p->first_slide = first;
  return send(SOC_IMAGE_SLIDE, p, slide_done);
}

int SOC_Image_Dec_Exit_CMD() { return soc_video_send_command(SOC_IMAGE_EXIT, 0, 0, nullptr, nullptr, soc_wait::no); }

int SOC_Image_Dec_Get_Info_CMD() { return send(SOC_IMAGE_INFO, soc_video_new_payload<soc_image_info_record>(), info_done); }

int SOC_Image_Dec_Playlist_Mode_CMD(int32_t mode) {
  auto* p = soc_video_new_payload<soc_image_playlist_mode_record>();
  if (p) p->mode = mode;
  return send(SOC_IMAGE_PLAYLIST_MODE, p, playlist_mode_done);
}
