/*
 * Passes the recorder window's calls straight to the encoder engine and keeps no state of its own.
 * Only the state and the current time are converted on the way; the other arguments and results go
 * through as they are. WinMain calls player_record_init once before its message loop and
 * player_record_deinit after it.
 */
#include "player_record.h"

#include "soc_audio_omx_socenc.h"

int player_record_init() { return soc_audio_omx_socenc_init(); }
void player_record_deinit() { soc_audio_omx_socenc_deinit(); }
int player_record_start() { return soc_audio_omx_socenc_Start(); }
int player_record_stop() { return soc_audio_omx_socenc_stop(); }
int player_record_pause() { return soc_audio_omx_socenc_pause(); }
int player_record_resume() { return soc_audio_omx_socenc_resume(); }

// An engine state other than executing or paused counts as stopped, so on_record may start from
// it.
int player_record_get_state() {
  switch (soc_audio_omx_socenc_get_state()) {
    case SOC_ENC_STATE_EXECUTING: return PLAYER_RECORD_RECORDING;
    case SOC_ENC_STATE_PAUSED: return PLAYER_RECORD_PAUSED;
    default: return PLAYER_RECORD_STOPPED;
  }
}

// Whole seconds, rounded down: 1999 from the encoder gives 1.
uint32_t player_record_get_current_time() { return soc_audio_omx_socenc_update_current_time() / 1000; }
uint32_t player_record_get_remain_time() { return soc_audio_omx_socenc_get_remain_time(); }
uint32_t player_record_update_remain_time() { return soc_audio_omx_socenc_update_remain_time(); }
uint64_t player_record_get_remain_size() { return soc_audio_omx_socenc_get_remain_size(); }
void player_record_set_codec(int codec) { soc_audio_omx_socenc_set_codec(codec); }
void player_record_set_bitrate(int index) { soc_audio_omx_socenc_set_bitrate(index); }
void player_record_set_channel(int channels) { soc_audio_omx_socenc_set_channel(channels); }
void player_record_set_frequency(int frequency) { soc_audio_omx_socenc_set_frequency(frequency); }
int player_record_set_filepath(const char* path) { return soc_audio_omx_socenc_set_filepath(path); }

void player_record_set_input(int input) { soc_audio_omx_socenc_route_input(input); }
