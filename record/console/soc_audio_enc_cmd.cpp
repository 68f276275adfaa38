/*
 * Builds the console's command messages and the replies to them. A builder allocates a payload,
 * fills it where needed and sends it with its matching DONE function; that function later sends
 * the same payload back to the UI thread as the reply, so ownership travels with the message.
 * Volume and exit differ: volume answers without a payload, and exit has neither payload nor
 * callback.
 */
#include "soc_audio_enc_cmd.h"

#include "soc_video_dec_send.h"

namespace {

// Takes a null payload as a failed allocation, so callers can pass soc_video_new_payload's result
// directly. After the call the payload must not be touched.
template <typename T>
int send(int32_t type, T* payload, SOC_Message_Callback done) {
  if (!payload) return -1;
  return soc_video_send_command(type, 0, static_cast<int32_t>(sizeof(T)), payload, done, soc_wait::no);
}

// The size comes from T alone, so T must be the type the matching builder allocated.
template <typename T>
void reply(int32_t type, void* payload) {
  soc_video_send_reply(type, SOC_MSG_REPLY, payload, static_cast<int32_t>(sizeof(T)), nullptr);
}

}  // namespace

int SOC_Audio_Enc_Recode_CMD(const char* path, int32_t codec, int32_t input_mode, int32_t file_bitrate) {
  auto* p = soc_video_new_payload<soc_audio_enc_record_info>();
  if (!p) return -1;
  p->kind = SOC_AUDIO_ENC_AUTO_NAME;
  if (path && *path) {
    if (!soc_video_copy_path(p->path, path)) {
      // Still owned here, since nothing has been sent; from send on, a refused message frees it.
      SOC_free(p);
      return -1;
    }
    p->kind = SOC_AUDIO_ENC_TO_PATH;
  }
  p->codec = codec;
  p->input_mode = input_mode;
  p->file_bitrate = file_bitrate;
  return send(SOC_AUDIO_ENC_RECODE, p, SOC_Audio_Enc_Recode_DONE);
}

int SOC_Audio_Enc_Pause_CMD() {
  return send(SOC_AUDIO_ENC_PAUSE, soc_video_new_payload<soc_audio_enc_state_info>(), SOC_Audio_Enc_Pause_DONE);
}
int SOC_Audio_Enc_Resume_CMD() {
  return send(SOC_AUDIO_ENC_RESUME, soc_video_new_payload<soc_audio_enc_state_info>(), SOC_Audio_Enc_Resume_DONE);
}
int SOC_Audio_Enc_Stop_CMD() {
  return send(SOC_AUDIO_ENC_STOP, soc_video_new_payload<soc_audio_enc_state_info>(), SOC_Audio_Enc_Stop_DONE);
}

int SOC_Audio_Enc_Volume_CMD(int32_t level) {
  auto* p = soc_video_new_payload<soc_audio_enc_volume_info>();
  if (!p) return -1;
  // Negative levels become 0, so -3 gives 0 and 5 stays 5; no upper limit is applied here.
  p->level = level < 1 ? 0 : level;
  return send(SOC_AUDIO_ENC_VOLUME, p, SOC_Audio_Enc_Volume_DONE);
}

int SOC_Audio_Enc_Get_Info_CMD() {
  return send(SOC_AUDIO_ENC_INFO, soc_video_new_payload<soc_audio_enc_info>(), SOC_Audio_Enc_Get_Info_DONE);
}
int SOC_Audio_Enc_Get_Current_CMD() {
  return send(SOC_AUDIO_ENC_CURRENT, soc_video_new_payload<soc_audio_enc_current_info>(),
              SOC_Audio_Enc_Get_Current_DONE);
}
int SOC_Audio_Enc_Exit_CMD() { return soc_video_send_command(SOC_AUDIO_ENC_EXIT, 0, 0, nullptr, nullptr, soc_wait::no); }

void SOC_Audio_Enc_Recode_DONE(void* p) { reply<soc_audio_enc_record_info>(SOC_AUDIO_ENC_RECODE, p); }
void SOC_Audio_Enc_Pause_DONE(void* p) { reply<soc_audio_enc_state_info>(SOC_AUDIO_ENC_PAUSE, p); }
void SOC_Audio_Enc_Resume_DONE(void* p) { reply<soc_audio_enc_state_info>(SOC_AUDIO_ENC_RESUME, p); }
void SOC_Audio_Enc_Stop_DONE(void* p) { reply<soc_audio_enc_state_info>(SOC_AUDIO_ENC_STOP, p); }
void SOC_Audio_Enc_Get_Info_DONE(void* p) { reply<soc_audio_enc_info>(SOC_AUDIO_ENC_INFO, p); }
void SOC_Audio_Enc_Get_Current_DONE(void* p) { reply<soc_audio_enc_current_info>(SOC_AUDIO_ENC_CURRENT, p); }

// The reply needs no data, so the payload ends here; without the free it would leak.
void SOC_Audio_Enc_Volume_DONE(void* p) {
  SOC_free(p);
  soc_video_send_reply(SOC_AUDIO_ENC_VOLUME, SOC_MSG_REPLY, nullptr, 0, nullptr);
}

int SOC_Audio_Enc_Stop_IND() {
  return soc_video_send_reply(SOC_AUDIO_ENC_STOP_IND, SOC_MSG_INDICATION, nullptr, 0, nullptr);
}
