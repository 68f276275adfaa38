/*
 * Keeps the UI's own copy of the recorder's state and moves data both ways. Typed settings change
 * only this copy and travel with the next record request; stop, pause, resume and current-time
 * commands are sent only when the copied state allows them. Replies update the copy and then print
 * a block from it, except the current-time reply, which is stored silently. A stop indication is
 * answered by sending the ordinary stop command.
 */
#include "soc_audio_enc_ui.h"

#include <unistd.h>

#include <cstdio>

#include "soc_audio_enc_cmd.h"
#include "soc_audio_enc_display.h"
#include "soc_cui_display.h"
#include "soc_encodeprocess.h"
#include "soc_message.h"
#include "soc_ui.h"

namespace {

constexpr uint32_t conWrongState = 0x10000000, conFailed = 0x1000000d;

soc_audio_enc_ui_info g_ui;

// Judges by the last answer received, which can lag behind the recorder; the main-loop handlers
// therefore check their own state again.
bool live() { return g_ui.state == SOC_AUDIO_ENC_RECORDING || g_ui.state == SOC_AUDIO_ENC_PAUSED; }

void recode_done(const soc_audio_enc_record_info& r) {
  if (r.result != 1) {
    // The state in a refused answer picks the message: a "rec" typed during a recording comes back
    // with RECORDING and shows conWrongState, other failures show conFailed. The UI copy stays as
    // it was.
    SOC_CUI_Display_Error_Message(r.state == SOC_AUDIO_ENC_RECORDING || r.state == SOC_AUDIO_ENC_PAUSED ? conWrongState
                                                                                                       : conFailed);
    return;
  }
  // r.name holds the start of the full path, at most 127 bytes, so the "Name=" lines show a path
  // and not just the file name.
  snprintf(g_ui.name, sizeof g_ui.name, "%s", r.name);
  g_ui.current_ms = r.current_ms;
  g_ui.remain = r.remain;
  g_ui.bitrate_index = r.bitrate_index;
  g_ui.sample_rate = r.sample_rate;
  g_ui.state = r.state;
  SOC_CUI_Audio_Enc_Display_Record(g_ui);
}

// A refused command changes and prints nothing. The state is stored before display runs, because
// display reads the shared copy.
void state_done(const soc_audio_enc_state_info& r, void (*display)(const soc_audio_enc_ui_info&)) {
  if (r.result != 1) return;
  g_ui.state = r.state;
  display(g_ui);
}

void info_done(const soc_audio_enc_info& r) {
  // The codec, input and bit rate typed here go to the recorder with the next "rec": an
  // answer that crossed them on the way keeps them (the UI took the recorder's at its start).
  if (r.valid) {
    g_ui.sample_rate = r.sample_rate;
    g_ui.bitrate_index = r.bitrate_index;
    g_ui.state = r.state;
  }
  // Printed even when the answer is not valid, then from the values already held.
  SOC_CUI_Audio_Enc_Display_Info(g_ui);
}

// Only refreshes the copy; the next block that shows a time picks it up.
void current_done(const soc_audio_enc_current_info& r) {
  if (!r.valid) return;
  g_ui.current_ms = r.current_ms;
  g_ui.remain = r.remain;
}

}  // namespace

soc_audio_enc_ui_info* SOC_UI_Audio_Enc_Get() { return &g_ui; }

void SOC_UI_Audio_Enc_Init() {
  g_ui = soc_audio_enc_ui_info{};
  const SOC_Audio_Enc_Info* enc = SOC_Audio_Enc_Get();
  g_ui.codec = enc->codec;
  g_ui.input_mode = enc->input_mode;
  g_ui.file_bitrate = enc->file_bitrate;
  g_ui.bitrate_index = enc->bitrate_index;
  g_ui.sample_rate = enc->sample_rate;
  g_ui.state = enc->state;
  // The reply prints the information block and the menu, which is how the console first shows
  // them.
  SOC_Audio_Enc_Get_Info_CMD();
}

void SOC_UI_Audio_Enc_Deinit() {
  g_ui = soc_audio_enc_ui_info{};
  sync();
}

void SOC_UI_Audio_Enc_Recode(const char* path) {
  // The typed settings are sent with each request, so the recorder does not need to hear of them
  // earlier.
  SOC_Audio_Enc_Recode_CMD(path, g_ui.codec, g_ui.input_mode, g_ui.file_bitrate);
}

void SOC_UI_Audio_Enc_Stop() {
  if (live()) SOC_Audio_Enc_Stop_CMD();
}
void SOC_UI_Audio_Enc_Pause() {
  if (g_ui.state == SOC_AUDIO_ENC_RECORDING) SOC_Audio_Enc_Pause_CMD();
}
void SOC_UI_Audio_Enc_Resume() {
  if (g_ui.state == SOC_AUDIO_ENC_PAUSED) SOC_Audio_Enc_Resume_CMD();
}
void SOC_UI_Audio_Enc_Info() { SOC_Audio_Enc_Get_Info_CMD(); }
void SOC_UI_Audio_Enc_Current() {
  if (live()) SOC_Audio_Enc_Get_Current_CMD();
}

// Sent in every state, since the handler itself decides whether a recording must be stopped first.
// The command goes out before the UI is ended.
void SOC_UI_Audio_Enc_Exit() {
  SOC_Audio_Enc_Exit_CMD();
  SOC_UI_End();
}

void SOC_UI_Audio_Enc_Set_Codec(int32_t codec) { g_ui.codec = codec; }
void SOC_UI_Audio_Enc_Set_Input_Mode(int32_t mode) { g_ui.input_mode = mode; }
void SOC_UI_Audio_Enc_Set_File_Bitrate(int32_t index) { g_ui.file_bitrate = index; }

void SOC_UI_Audio_Enc_Process(SOC_Message* m) {
  const void* p = m->payload;
  // Each type fixes the record that the payload is cast to, so the pairs here must match those in
  // SOC_Audio_Enc_Process. A reply without a payload is ignored.
  if (m->direction == SOC_MSG_REPLY && p) {
    switch (m->type) {
      case SOC_AUDIO_ENC_RECODE: recode_done(*static_cast<const soc_audio_enc_record_info*>(p)); break;
      case SOC_AUDIO_ENC_PAUSE:
        state_done(*static_cast<const soc_audio_enc_state_info*>(p), SOC_CUI_Audio_Enc_Display_Pause);
        break;
      case SOC_AUDIO_ENC_RESUME:
        state_done(*static_cast<const soc_audio_enc_state_info*>(p), SOC_CUI_Audio_Enc_Display_Resume);
        break;
      case SOC_AUDIO_ENC_STOP:
        state_done(*static_cast<const soc_audio_enc_state_info*>(p), SOC_CUI_Audio_Enc_Display_Stop);
        break;
      case SOC_AUDIO_ENC_INFO: info_done(*static_cast<const soc_audio_enc_info*>(p)); break;
      case SOC_AUDIO_ENC_CURRENT: current_done(*static_cast<const soc_audio_enc_current_info*>(p)); break;
      default: break;
    }
  } else if (m->direction == SOC_MSG_INDICATION && m->type == SOC_AUDIO_ENC_STOP_IND) {
    // The recorder does not stop by itself when space runs out; this sends the stop, and its reply
    // then updates the state and prints the block.
    SOC_UI_Audio_Enc_Stop();
  }
  // Reached for every message, including ignored ones, and last because the handlers read the
  // payload.
  SOC_Consume_Message(m);
}
