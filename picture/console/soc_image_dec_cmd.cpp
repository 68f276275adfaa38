#include "soc_image_dec_cmd.h"

#include "soc_video_dec_send.h"

namespace {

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
  const bool ok = r && r->result != 0;
  soc_video_send_reply(ok ? SOC_IMAGE_NEXT_FRAME : SOC_IMAGE_NEXT_FRAME_ERROR, ok ? SOC_MSG_REPLY : SOC_MSG_INDICATION,
                       p, static_cast<int32_t>(sizeof(soc_image_next_frame_info)), nullptr);
}

template <typename T>
int send(int32_t type, T* p, SOC_Message_Callback done) {
  if (!p) return -1;
  return soc_video_send_command(type, 0, static_cast<int32_t>(sizeof(T)), p, done, soc_wait::no);
}

void next_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_NEXT, p); }
void previous_done(void* p) { reply<soc_image_play_info>(SOC_IMAGE_PREVIOUS, p); }

int step(int32_t type, int32_t frame_mode, SOC_Message_Callback done) {
  auto* p = soc_video_new_payload<soc_image_play_info>();
  if (p) p->kind = 2, p->frame_mode = frame_mode;
  return send(type, p, done);
}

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

int SOC_Image_Dec_Play_CMD(const char* path, int32_t index, int32_t frame_mode) {
  auto* p = soc_video_new_payload<soc_image_play_info>();
  if (!p) return -1;
  if (index == 0 && path && *path) {
    if (!soc_video_copy_path(p->path, path)) {
      SOC_free(p);
      return -1;
    }
    p->kind = 1;
  } else {
    p->kind = index > 0 ? 3 : 2;
    p->index = index;
  }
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

void SOC_Image_Dec_Console_NextFrame_CMD() {
  send(SOC_IMAGE_NEXT_FRAME, soc_video_new_payload<soc_image_next_frame_info>(), next_frame_done);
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
