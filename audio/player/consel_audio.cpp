// The player object over the one engine record.
#include "consel_audio.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "consel_clock.h"
#include "consel_filetype.h"
#include "consel_sharemem.h"
#include "consel_volume.h"
#include "soc_audio_spdif_mode.h"
#include "soc_log.h"
#include "zarnof/zarnof_path.h"

namespace {

// Turns calls on a player record into calls on a single playback engine and tracks whether it is
// stopped, playing or paused. Opening sets up the engine and the shared screen block; a play call
// resolves the path, stops the running track, picks a codec from the file type and starts the
// engine. The other controls act only in a state that suits them. The engine calls take no player
// handle and the shared block is one global pointer, so two open players would disturb each other.
// Play calls return 0 on success, 1 for a file that cannot be found and 2 for other failures.
constexpr int conDefaultStep = 5000;
constexpr int conDefaultVolume = 111;
constexpr int conMixerVolumeControl = 1;

// One row of the lookup below. The row of -1 must stay last, since it ends the search: type 3
// gives codec 5, while type 10 has no row and gives -1.
struct type_codec {
  int type;
  int32_t codec;
};
// File type slots of consel_filetype (MP3 0, MP2 1, WAV 2 ...) to the player's codec numbers.
constexpr type_codec conCodecByType[] = {{0, 1}, {2, 2},   {4, 4},   {3, 5},  {5, 6},  {12, 7},  {13, 8},
                                         {14, 9}, {1, 10}, {6, 11}, {7, 12}, {8, 13}, {9, 14}, {-1, -1}};

int g_shm_id = 0;

void openshm(ConselAudio* p) {
  void* block = consel_os_sharemem_access(conConselScreenCtlPath, sizeof(ConselScreenCtl), &g_shm_id);
  pconsel_screen_ctl = static_cast<ConselScreenCtl*>(block);
  // Not fatal: the player still opens, with output_mode left at the zero of calloc.
  if (!pconsel_screen_ctl) {
    soc_log_error("share memory error!");
    return;
  }
  p->output_mode = int32_t(pconsel_screen_ctl->audio_output);
}

void closeshm() {
  if (pconsel_screen_ctl) consel_os_sharemem_diaccess(pconsel_screen_ctl);
  // Cleared so that a second close does not detach the block again.
  pconsel_screen_ctl = nullptr;
}

// True while playing or paused. It also covers a null player, so callers need no check of their
// own.
bool active(const ConselAudio* p) { return p && p->state != CONSEL_AUDIO_STOPPED; }

}  // namespace

ConselAudio* consel_audio_open() {
  // Zeroed memory means no callback, no mute and no A-B range; the fields set below are those that
  // start at other values.
  auto* p = static_cast<ConselAudio*>(calloc(1, sizeof(ConselAudio)));
  if (!p) return nullptr;
  p->step = conDefaultStep;
  p->start_time = -1;
  p->end_time = -1;
  p->volume = conDefaultVolume;
  soc_log_info("soc_audio_omx_socdec_init start");
  soc_audio_omx_socdec_init(p);
  soc_log_info("soc_audio_omx_socdec_init end");
  openshm(p);
  return p;
}

void consel_audio_close(ConselAudio* p) {
  if (!p) return;
  // The engine was given p at init, so it is stopped and shut down before the record is freed.
  consel_audio_stop(p);
  soc_audio_omx_socdec_deinit();
  closeshm();
  free(p);
}

int consel_audio_play(ConselAudio* p, const char16_t* path, int32_t start_ms, int32_t end_ms,
                      CONSEL_AUDIO_ENDCB callback) {
  if (!p || !path) return 2;
  char actual[CONSEL_AUDIO_PATH_SIZE];
  // A path that does not fit would name another file: the engine is not touched.
  if (!PathVirtualToActual(reinterpret_cast<LPCWSTR>(path), actual, sizeof actual)) {
    soc_log_error("%s the path does not fit %d bytes\n", __func__, CONSEL_AUDIO_PATH_SIZE);
    // Returns before playex, so a track already playing goes on.
    return 2;
  }
  return consel_audio_playex(p, actual, start_ms, end_ms, callback);
}

int32_t consel_audio_getcodec(const char* path) {
  int type = consel_filetype_gettype(path, 0, 0);
  // The sentinel row matches whatever type is left, so the loop itself returns for unknown files.
  for (const type_codec& t : conCodecByType)
    if (t.type == type || t.codec == -1) return t.codec;
  return -1;
}

int consel_audio_playex(ConselAudio* p, const char* path, int32_t start_ms, int32_t end_ms,
                        CONSEL_AUDIO_ENDCB callback) {
  if (!p || !path) return 2;
  // Replaying with the player's own path skips the copy, as memcpy must not be given overlapping
  // memory.
  if (path != p->path) {
    size_t n = strnlen(path, sizeof p->path);
    // A length equal to the buffer leaves no room for the terminator. Refusing here, ahead of the
    // stop, keeps the old track and its path.
    if (n >= sizeof p->path) return 2;
    memcpy(p->path, path, n + 1);
  }
  // Replaced before the stop, so an end reported while the old track stops already reaches the new
  // callback. Clearing the A-B points keeps the old range off the new track.
  p->callback = callback;
  p->a_point = p->b_point = 0;
  // From here on a failure leaves the player stopped, with the new path already stored.
  consel_audio_stop(p);
  struct stat st;
  if (stat(p->path, &st) != 0) {
    soc_log_error("open file error %s\n", p->path);
    return 1;
  }
  p->start_time = start_ms < 0 ? 0 : start_ms;
  p->end_time = end_ms;
  p->codec = consel_audio_getcodec(p->path);
  if (p->codec < 0) {
    soc_log_error("get audio codec error < 0");
    return 2;
  }
  if (soc_audio_omx_socdec_set_filepath(p->path) < 0) {
    soc_log_error("%s the path is too long for the engine\n", __func__);
    return 2;
  }
  soc_audio_omx_socdec_set_codec(p->codec);
  uint32_t r = soc_audio_omx_socdec_open(p->start_time);
  // Play runs only if open gave 0, so r holds the first error.
  if (r == 0) r = soc_audio_omx_socdec_play(p->start_time);
  if (r != 0) {
    soc_log_error("soc_audio_omx_socdec_play error 0x%x\n", r);
    return 2;
  }
  const int32_t total = int32_t(soc_audio_omx_socdec_get_total_time());
  // An end inside the last second, or past it, becomes -1, the same value as after open. With a
  // total of 180000, 179000 turns into -1 and 178999 is kept.
  if (p->end_time >= total - 1000) p->end_time = -1;
  p->total_time = total;
  // Set last, so a failed start leaves the controls without effect.
  p->state = CONSEL_AUDIO_PLAYING;
  return 0;
}

void consel_audio_stop(ConselAudio* p) {
  // Makes repeated stops harmless: playex and close call this without checking the state.
  if (!active(p)) return;
  soc_audio_omx_socdec_stop();
  soc_log_info("soc_audio_omx_socdec_stop");
  p->state = CONSEL_AUDIO_STOPPED;
}

void consel_audio_pause(ConselAudio* p) {
  if (!p || p->state != CONSEL_AUDIO_PLAYING) return;
  soc_log_info("consel_audio_pause start");
  soc_audio_omx_socdec_pause();
  p->state = CONSEL_AUDIO_PAUSED;
}

void consel_audio_resume(ConselAudio* p) {
  if (!p || p->state != CONSEL_AUDIO_PAUSED) return;
  soc_log_info("consel_audio_resume start");
  soc_audio_omx_socdec_resume();
  p->state = CONSEL_AUDIO_PLAYING;
}

void consel_audio_seek(ConselAudio* p, int32_t ms) {
  if (!active(p)) return;
  soc_audio_omx_socdec_seek(ms);
  // A seek from pause also counts as playing, so a resume after it does nothing. Fast forward and
  // rewind do the same.
  p->state = CONSEL_AUDIO_PLAYING;
}

void consel_audio_ff(ConselAudio* p) {
  if (!active(p)) return;
  // The step must reach the engine before the jump; handing it over each time lets a changed
  // search speed apply from the next jump.
  soc_audio_omx_socdec_set_seek_time(p->step);
  soc_audio_omx_socdec_ff_seek();
  p->state = CONSEL_AUDIO_PLAYING;
}

void consel_audio_rew(ConselAudio* p) {
  if (!active(p)) return;
  soc_audio_omx_socdec_set_seek_time(p->step);
  soc_audio_omx_socdec_rew_seek();
  p->state = CONSEL_AUDIO_PLAYING;
}

int32_t consel_audio_getstatus(ConselAudio* p) { return p ? p->state : CONSEL_AUDIO_STOPPED; }

int32_t consel_audio_getnowtime(ConselAudio* p) {
  return active(p) ? int32_t(soc_audio_omx_socdec_get_current_time()) : 0;
}

int32_t consel_audio_gettotaltime(ConselAudio* p) {
  return active(p) ? int32_t(soc_audio_omx_socdec_get_total_time()) : 0;
}

int consel_audio_setab(ConselAudio* p, int32_t a_ms, int32_t b_ms) {
  // The limit is the engine's total, not the stored one. With a total of 60000, 10000 to 20000 is
  // accepted; an end of 60001 is refused and the old points stay.
  if (!p || a_ms < 0 || b_ms < 0 || a_ms > b_ms || b_ms > int32_t(soc_audio_omx_socdec_get_total_time())) return 2;
  p->a_point = a_ms;
  p->b_point = b_ms;
  soc_log_info("AB-set ab time");
  return 0;
}

int consel_audio_clrab(ConselAudio* p) {
  if (!p) return 2;
  p->a_point = p->b_point = 0;
  return 0;
}

// Does one check per call, so it must be called repeatedly during play. For 10000 to 20000,
// position 19999 returns 2; at 20000 it seeks back to 10000 and returns 0. Only both points at 0
// mean no range, so a range may start at 0.
int consel_audio_processab(ConselAudio* p) {
  if (!active(p) || (p->a_point == 0 && p->b_point == 0)) return 2;
  if (int32_t(soc_audio_omx_socdec_update_current_time()) < p->b_point) return 2;
  soc_log_info("AB-soc_audio_omx_socdec_seek");
  soc_audio_omx_socdec_seek(p->a_point);
  return 0;
}

int consel_audio_getspectrum(ConselAudio* p, int32_t left[16], int32_t right[16]) {
  if (!p || soc_audio_omx_socdec_get_power_spectrum(left, right) != 0) return 2;
  return 0;
}

uint32_t consel_audio_setextramode(int32_t mode) { return soc_audio_omx_socdec_set_extramode(mode); }

int consel_audio_seteqmode(ConselAudio* p, int32_t mode, const uint8_t* bands, int apply) {
  if (!p) return 2;
  soc_audio_omx_socdec_set_eq_mode(mode);
  // Bands count only in mode 5 and must hold SOC_AUDIO_USER_BANDS bytes; in other modes the stored
  // user bands stay as they were.
  if (mode == 5 && bands) {
    memcpy(p->user_eq, bands, SOC_AUDIO_USER_BANDS);
    soc_audio_omx_socdec_set_user_eq(p->user_eq);
    char line[64] = "user eq-";
    // Each band is appended at the current end of the text, and the shrinking size cuts the line
    // rather than overrun it.
    for (uint8_t b : p->user_eq) snprintf(line + strlen(line), sizeof line - strlen(line), " %d", b);
    soc_log_info("%s", line);
  }
  // Needs the running track's sample rate, so a stopped player only records the settings.
  if (apply && active(p)) {
    soc_log_info("\nstart  soc_audio_omx_socdec_eq_set_mode");
    soc_audio_omx_socdec_eq_set_mode(soc_audio_omx_socdec_get_frequency(), p->user_eq);
  }
  return 0;
}

int consel_audio_geteqmode(ConselAudio* p, uint8_t* bands) {
  if (!p) return 2;
  if (bands) memcpy(bands, p->user_eq, SOC_AUDIO_USER_BANDS);
  return soc_audio_omx_socdec_get_eq_mode();
}

void consel_audio_setvolumn(ConselAudio* p, int32_t value) {
  // Values out of range are ignored, not clamped; the old volume stays.
  if (!p || value < 0 || value > CONSEL_AUDIO_MAX_VOLUME) return;
  p->volume = value;
  // While muted the new volume is only remembered, and getvolumn already reports it.
  if (!p->mute) consel_audio_volumn(value, conMixerVolumeControl);
}

int32_t consel_audio_getvolumn(ConselAudio* p) { return p ? p->volume : 0; }

void consel_audio_setmute(ConselAudio* p, int32_t flag) {
  if (p) p->mute = flag;
}

int32_t consel_audio_getmute(ConselAudio* p) { return p ? p->mute : 0; }

int consel_audio_setclock(ConselAudio* p, int off) {
  if (off)
    consel_clock_ctl_audiooff();
  else
    consel_clock_ctl_audioon(p ? p->codec : 0, soc_audio_omx_socdec_get_bitpersample());
  return 1;
}

void consel_audio_setsearchspeed(ConselAudio* p, int32_t ms) {
  if (p) p->step = ms;
}

void consel_audio_setalsa(ConselAudio* p, int32_t value) {
  if (p) p->alsa = value;
}

int32_t consel_audio_getalsa(ConselAudio* p) { return p ? p->alsa : 0; }

// These figures describe the track in the engine, so a stopped player answers 0 instead of asking.
int32_t consel_audio_getfrequence(ConselAudio* p) { return active(p) ? soc_audio_omx_socdec_get_frequency() : 0; }
int32_t consel_audio_getchannel(ConselAudio* p) { return active(p) ? soc_audio_omx_socdec_get_channel() : 0; }
int32_t consel_audio_getbitrate(ConselAudio* p) { return active(p) ? soc_audio_omx_socdec_get_bitrate() : 0; }

void consel_audio_onplayend(void* player, uint32_t code, OMX_Audio_Dec_AppPriv* engine) {
  auto* p = static_cast<ConselAudio*>(player);
  // The state is not changed here: after a track ends the player still counts as active until a
  // stop or a new play.
  if (p && p->callback) p->callback(p, code, engine);
}
