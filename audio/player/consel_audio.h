// The player object: the music player's handle on the playback engine. It turns a virtual path
// into an actual one, keeps the play state, the A-B points, the user equaliser bands, the
// volume and the end-of-track callback, and reads the audio output mode at open. Results follow
// the consel_ convention: 0 success, 1 missing file, 2 bad argument, codec or engine failure.
// Every call but consel_audio_onplayend comes from the window thread.
#pragma once

#include <cstdint>

#include "soc_audio_omx_socdec.h"

inline constexpr int CONSEL_AUDIO_PATH_SIZE = 2048;
inline constexpr int CONSEL_AUDIO_MAX_VOLUME = 126;

enum : int32_t { CONSEL_AUDIO_STOPPED = 0, CONSEL_AUDIO_PLAYING = 1, CONSEL_AUDIO_PAUSED = 2 };

struct ConselAudio;
// Called on the sink's thread with (player, end code, engine record): it may only post work.
using CONSEL_AUDIO_ENDCB = void (*)(ConselAudio* player, uint32_t code, OMX_Audio_Dec_AppPriv* engine);

struct ConselAudio {
  int32_t total_time;
  int32_t step;
  int32_t state;
  int32_t start_time;
  int32_t end_time;
  int32_t volume;
  int32_t mute;
  int32_t alsa;
  int32_t a_point;
  int32_t b_point;
  int32_t output_mode;
  int32_t codec;
  uint8_t user_eq[SOC_AUDIO_USER_BANDS];
  CONSEL_AUDIO_ENDCB callback;
  char path[CONSEL_AUDIO_PATH_SIZE];
};

// Life cycle.
ConselAudio* consel_audio_open();
void consel_audio_close(ConselAudio* player);

// Playing.
int consel_audio_play(ConselAudio* player, const char16_t* path, int32_t start_ms, int32_t end_ms,
                      CONSEL_AUDIO_ENDCB callback);
int consel_audio_playex(ConselAudio* player, const char* path, int32_t start_ms, int32_t end_ms,
                        CONSEL_AUDIO_ENDCB callback);
void consel_audio_stop(ConselAudio* player);
void consel_audio_pause(ConselAudio* player);
void consel_audio_resume(ConselAudio* player);
void consel_audio_seek(ConselAudio* player, int32_t ms);
void consel_audio_ff(ConselAudio* player);
void consel_audio_rew(ConselAudio* player);
int32_t consel_audio_getstatus(ConselAudio* player);
int32_t consel_audio_getnowtime(ConselAudio* player);
int32_t consel_audio_gettotaltime(ConselAudio* player);
// The codec number of a file name by its extension; -1 for any other.
int32_t consel_audio_getcodec(const char* path);

// A-B repeat.
int consel_audio_setab(ConselAudio* player, int32_t a_ms, int32_t b_ms);
int consel_audio_clrab(ConselAudio* player);
int consel_audio_processab(ConselAudio* player);

// Spectrum and decoder modes.
int consel_audio_getspectrum(ConselAudio* player, int32_t left[16], int32_t right[16]);
uint32_t consel_audio_setextramode(int32_t mode);

// Equaliser.
int consel_audio_seteqmode(ConselAudio* player, int32_t mode, const uint8_t* bands, int apply);
int consel_audio_geteqmode(ConselAudio* player, uint8_t* bands);

// Volume and clocks.
void consel_audio_setvolumn(ConselAudio* player, int32_t value);
int32_t consel_audio_getvolumn(ConselAudio* player);
void consel_audio_setmute(ConselAudio* player, int32_t flag);
int32_t consel_audio_getmute(ConselAudio* player);
int consel_audio_setclock(ConselAudio* player, int off);
void consel_audio_setsearchspeed(ConselAudio* player, int32_t ms);
void consel_audio_setalsa(ConselAudio* player, int32_t value);
int32_t consel_audio_getalsa(ConselAudio* player);
// Stream fields of the file playing; 0 for null or stopped.
int32_t consel_audio_getfrequence(ConselAudio* player);
int32_t consel_audio_getchannel(ConselAudio* player);
int32_t consel_audio_getbitrate(ConselAudio* player);
