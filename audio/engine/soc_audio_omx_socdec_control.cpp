// The record's life and playback control on an open graph: play, pause, resume, stop, seek,
// the steps forward and back, the current time, the equaliser, the decoder's modes and the
// spectrum.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "soc_audio_omx_graph.h"
#include "soc_log.h"

OMX_Audio_Dec_AppPriv* g_pOMX_Audio_Dec_AppPriv = nullptr;

namespace {

// A count of polls, not a time: each one is a sleep of at least 1 microsecond and one query of the
// sink.
constexpr int conAlsaStatusPolls = 10;
// Pause -> Executing or Idle waits (parser, decoder, equaliser, sink), ms.
constexpr int conFromPauseWaits[] = {1000, 3000, 1000, 20000};
// The parser's entry only keeps the order of the list, as it is skipped for a codec without one;
// the sink gets 1 second here instead of 20.
constexpr int conFromPauseWaitsNoParser[] = {0, 3000, 1000, 1000};

OMX_Audio_Dec_AppPriv* engine() { return g_pOMX_Audio_Dec_AppPriv; }

std::span<const int> from_pause_waits(const OMX_Audio_Dec_AppPriv* e) {
  return soc_audio_omx_has_parser(e->codec) ? std::span<const int>(conFromPauseWaits) : conFromPauseWaitsNoParser;
}

// The sink's device is open once its status word is set; a refusal ends the wait.
void alsa_status(OMX_Audio_Dec_AppPriv* e) {
  // Nothing is reported back: after ten polls with the status word still 0, play goes on as if the
  // device were open.
  for (int i = 0; i < conAlsaStatusPolls; ++i) {
    usleep(1);
    OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
    if (omx_client_get_config(e->sink, OMX_IndexVendorConfigAlsaStatus, &a) != OMX_ErrorNone || a.nAlsaStatus) return;
  }
}

// Looks the index up by name on the component at each call, then writes the record with set true
// or fills it with set false. A failed lookup is returned before the record is used.
OMX_ERRORTYPE get_named_config(OMX_HANDLETYPE h, const char* name, void* record, bool set) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(h);
  if (!c) return OMX_ErrorInvalidComponent;
  OMX_INDEXTYPE index;
  OMX_ERRORTYPE r = c->GetExtensionIndex(c, const_cast<char*>(name), &index);
  if (r != OMX_ErrorNone) return r;
  return set ? c->SetConfig(c, index, record) : c->GetConfig(c, index, record);
}

// Executing -> Pause, a new position from the decoder's time t, and back to Executing.
void step(OMX_Audio_Dec_AppPriv* e, bool forward) {
  // The engine's own state stays Executing throughout, because both callers check for it and the
  // step ends there again.
  soc_audio_omx_state_each(e, OMX_StatePause);
  int64_t t = 0;
  soc_audio_omx_decoder_time(e, &t);
  // Back from under one step lands at the start; forward past the end does not move.
  const int64_t target = forward ? t + e->seek_step : std::max<int64_t>(0, t - e->seek_step);
  // With a step of 1500 and a total of 10000, forward from 8000 goes to 9500, but from 9000 the
  // target 10500 is refused and playback goes on where it was. Back from 1000 gives -500, raised
  // to 0.
  if (!forward || target < int64_t(e->total_time.load())) {
    // The position goes to the component that reads the file and the media time to the decoder.
    // Without a parser both settings reach the decoder.
    soc_audio_omx_set_time(soc_audio_omx_first(e), OMX_IndexConfigTimePosition, target);
    soc_audio_omx_set_time(e->decoder, OMX_IndexConfigTimeCurrentMediaTime, target);
  }
  soc_audio_omx_state_each(e, OMX_StateExecuting);
  soc_audio_omx_socdec_update_current_time();
}

}  // namespace

// Replaces an existing record, tearing down its graph first, so there is one engine at a time. The
// new record is published only once its fields are set.
void soc_audio_omx_socdec_init(void* player) {
  if (g_pOMX_Audio_Dec_AppPriv) soc_audio_omx_socdec_deinit();
  auto* e = new OMX_Audio_Dec_AppPriv();
  e->slots = SOC_AUDIO_SLOTS;
  e->wait_seconds = SOC_AUDIO_WAIT_MS / 1000;
  e->player = player;
  g_pOMX_Audio_Dec_AppPriv = e;
}

// The stop must come before the global pointer is cleared: it finds the record through that
// pointer and would otherwise return with the graph still built.
void soc_audio_omx_socdec_deinit() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e) return;
  soc_audio_omx_socdec_stop();
  g_pOMX_Audio_Dec_AppPriv = nullptr;
  delete e;
}

int soc_audio_omx_socdec_set_filepath(const char* path) {
  OMX_Audio_Dec_AppPriv* e = engine();
  // The path is read before the record is checked, so it must not be null even without an engine.
  // At most 1023 bytes fit, which leaves room for the terminating zero.
  size_t n = strnlen(path, SOC_AUDIO_PATH_SIZE);
  if (!e || n >= size_t(SOC_AUDIO_PATH_SIZE)) return -1;
  // Clearing the whole buffer supplies the terminator and removes the tail of a longer earlier
  // path.
  memset(e->path, 0, sizeof e->path);
  memcpy(e->path, path, n);
  return int(n);
}

void soc_audio_omx_socdec_set_codec(int32_t codec) {
  if (engine()) engine()->codec = codec;
}

// Plays only from Idle, the state in which the position can be set before data flows. A start of 0
// sends no position.
uint32_t soc_audio_omx_socdec_play(int32_t start_ms) {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e || e->state != SOC_AUDIO_STATE_IDLE) return SOC_AUDIO_ERROR_IDLE;
  if (start_ms != 0) soc_audio_omx_set_time(soc_audio_omx_first(e), OMX_IndexConfigTimePosition, start_ms);
  if (OMX_ERRORTYPE r = soc_audio_omx_state_each(e, OMX_StateExecuting)) {
    // A graph that does not play is not left half started.
    soc_log_error("%s the graph did not start: 0x%x\n", __func__, unsigned(r));
    // Stop frees the graph and leaves the state at none, so the file must be opened again before
    // another play. The record itself survives, which is why the error can still be stored in it
    // afterwards.
    soc_audio_omx_socdec_stop();
    e->last_error = uint32_t(r);
    return uint32_t(r);
  }
  e->state = SOC_AUDIO_STATE_EXECUTING;
  alsa_status(e);
  e->last_error = 0;
  return 0;
}

void soc_audio_omx_socdec_pause() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e || e->state != SOC_AUDIO_STATE_EXECUTING) return;
  soc_audio_omx_state_each(e, OMX_StatePause);
  e->state = SOC_AUDIO_STATE_PAUSED;
}

uint32_t soc_audio_omx_socdec_resume() {
  OMX_Audio_Dec_AppPriv* e = engine();
  // A call in another state does nothing and returns 0, the same as a successful resume.
  if (!e || e->state != SOC_AUDIO_STATE_PAUSED) return 0;
  // The command goes to all components before the first wait, so they leave the pause together;
  // the longer bounds of the list apply.
  OMX_ERRORTYPE r = soc_audio_omx_state_all(e, OMX_StateExecuting, from_pause_waits(e));
  e->state = SOC_AUDIO_STATE_EXECUTING;
  return uint32_t(r);
}

// Walks the graph down in the order OpenMAX IL asks for: Idle, then Loaded, then the handles are
// freed, and after them the codec-kit instance is closed. Keep that order. Without a graph it
// returns at once, so a second stop is harmless.
void soc_audio_omx_socdec_stop() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e || e->state == SOC_AUDIO_STATE_NONE) return;
  // The way to Idle is chosen by the component's real state, since the engine's own field may
  // differ from it, as after a start that failed halfway.
  OMX_STATETYPE s = soc_audio_omx_first_state(e);
  if (s == OMX_StatePause)
    soc_audio_omx_state_all(e, OMX_StateIdle, from_pause_waits(e));
  else if (s != OMX_StateIdle && s != OMX_StateLoaded)
    soc_audio_omx_state_each(e, OMX_StateIdle);
  // An engine still marked Loaded has no way back to Loaded to command; its components are freed
  // directly.
  if (e->state != SOC_AUDIO_STATE_LOADED) soc_audio_omx_state_each(e, OMX_StateLoaded);
  soc_audio_omx_free_components(e);
  e->state = SOC_AUDIO_STATE_NONE;
  soc_audio_omx_socdec_cdk_deinit(e);
  if (g_soc_audio_spdif_ops.stop_request) g_soc_audio_spdif_ops.stop_request();
  usleep(1);
  e->current_time = 0;
}

// Takes the graph to Idle, moves the position there and starts it again. On a graph that is open
// but not yet playing only the position changes, and playback is not started.
void soc_audio_omx_socdec_seek(int32_t target) {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e || e->state == SOC_AUDIO_STATE_NONE) return;
  // Kept from before the change to Idle, because it decides below whether playback is started
  // again.
  const OMX_STATETYPE s = soc_audio_omx_first_state(e);
  if (s == OMX_StateExecuting)
    soc_audio_omx_state_each(e, OMX_StateIdle);
  else if (s == OMX_StatePause)
    soc_audio_omx_state_all(e, OMX_StateIdle, from_pause_waits(e));
  int64_t t = -1;
  const int64_t total = e->total_time;
  // Both the decoder's time and the target must lie from 0 up to, but not including, the total: of
  // 180000 ms, 179999 is taken and 180000 is not. A refused target leaves the position alone, yet
  // the graph is still restarted. With a total of 0 no target passes.
  if (soc_audio_omx_decoder_time(e, &t) && t >= 0 && t < total && target >= 0 && target < total) {
    soc_audio_omx_set_time(soc_audio_omx_first(e), OMX_IndexConfigTimePosition, target);
    soc_audio_omx_set_time(e->decoder, OMX_IndexConfigTimeCurrentMediaTime, target);
  }
  // Back to playing: a seek made while paused resumes playback.
  if (s == OMX_StateExecuting || s == OMX_StatePause) {
    soc_audio_omx_state_each(e, OMX_StateExecuting);
    e->state = SOC_AUDIO_STATE_EXECUTING;
  }
  soc_audio_omx_socdec_update_current_time();
}

void soc_audio_omx_socdec_set_seek_time(int32_t ms) {
  if (engine()) engine()->seek_step = ms;
}

void soc_audio_omx_socdec_ff_seek() {
  // Paused or idle graphs are left alone, since a step ends by commanding Executing and would
  // start them.
  if (engine() && engine()->state == SOC_AUDIO_STATE_EXECUTING) step(engine(), true);
}

void soc_audio_omx_socdec_rew_seek() {
  if (engine() && engine()->state == SOC_AUDIO_STATE_EXECUTING) step(engine(), false);
}

// The time and the error code share one return value, so callers must compare with
// SOC_AUDIO_ERROR_TIME. On a refusal the stored time keeps its last value.
uint32_t soc_audio_omx_socdec_update_current_time() {
  OMX_Audio_Dec_AppPriv* e = engine();
  int64_t t = 0;
  if (!e || !soc_audio_omx_decoder_time(e, &t)) return SOC_AUDIO_ERROR_TIME;
  e->current_time = uint32_t(t);
  return e->current_time;
}

uint32_t soc_audio_omx_socdec_get_current_time() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e) return 0;
  // The result is ignored on purpose of the return below: if the decoder refuses, the caller gets
  // the last stored time and not an error code. In other states the stored time is returned
  // without asking the decoder.
  if (e->state == SOC_AUDIO_STATE_EXECUTING) soc_audio_omx_socdec_update_current_time();
  return e->current_time;
}

uint32_t soc_audio_omx_socdec_get_total_time() { return engine() ? engine()->total_time.load() : 0; }
int32_t soc_audio_omx_socdec_get_bitpersample() { return engine() ? engine()->bits_per_sample.load() : 0; }
int32_t soc_audio_omx_socdec_get_channel() { return engine() ? engine()->channels.load() : 0; }
int32_t soc_audio_omx_socdec_get_frequency() { return engine() ? engine()->sample_rate.load() : 0; }
int32_t soc_audio_omx_socdec_get_bitrate() { return engine() ? engine()->bit_rate.load() : 0; }
int32_t soc_audio_omx_socdec_get_state() { return engine() ? engine()->state.load() : 0; }
// Changes the engine's field only and commands no component. The field guards play, pause, resume
// and stop: set to none on a built graph, it would make stop return without freeing it.
void soc_audio_omx_socdec_set_state(int32_t state) {
  if (engine()) engine()->state = state;
}
uint32_t soc_audio_omx_socdec_get_error() { return engine() ? engine()->last_error : 0; }

// Only stored; soc_audio_omx_socdec_eq_set_mode sends it to the equaliser.
void soc_audio_omx_socdec_set_eq_mode(int32_t mode) {
  if (engine()) engine()->eq_mode = mode;
}
int32_t soc_audio_omx_socdec_get_eq_mode() { return engine() ? engine()->eq_mode : 0; }

void soc_audio_omx_socdec_set_user_eq(const uint8_t bands[SOC_AUDIO_USER_BANDS]) {
  if (engine() && bands) memcpy(engine()->user_eq, bands, SOC_AUDIO_USER_BANDS);
}

// The sample rate passed in is not used; the one from the stream fields is sent, so the format
// must be known before this call. The equaliser is switched on first, and a refusal there ends the
// call before the mode is sent.
uint32_t soc_audio_omx_socdec_eq_set_mode(int32_t, const uint8_t bands[SOC_AUDIO_USER_BANDS]) {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e) return uint32_t(OMX_ErrorInvalidComponent);
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nEqEnable = 1;
  if (OMX_ERRORTYPE r = get_named_config(e->equalizer, "OMX.soc.index.config.deq.onoff", &a, true)) return uint32_t(r);
  a.nSamplingRate = OMX_U32(e->sample_rate.load());
  a.nEqMode = OMX_U32(e->eq_mode);
  // The bands count in mode 5 only; otherwise, or with null bands, the record's band values stay
  // 0.
  if (e->eq_mode == 5 && bands)
    for (int i = 0; i < SOC_AUDIO_USER_BANDS; ++i) a.nEqBand[i] = bands[i];
  return uint32_t(get_named_config(e->equalizer, "OMX.soc.index.config.deq.mode", &a, true));
}

uint32_t soc_audio_omx_socdec_set_extramode(int32_t mode) {
  OMX_Audio_Dec_AppPriv* e = engine();
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nExtraMode = OMX_U32(mode);
  if (!e || omx_client_set_config(e->decoder, OMX_IndexVendorConfigExtraMode, &a) != OMX_ErrorNone)
    return SOC_AUDIO_ERROR_EXTRAMODE;
  // Success is 1 here, unlike the 0 of the neighbouring calls, so a test for nonzero does not
  // detect a failure.
  return 1;
}

// Only stored, while soc_audio_omx_socdec_set_extramode sends a mode to the decoder without
// storing it.
void soc_audio_omx_socdec_set_extra(int32_t mode) {
  if (engine()) engine()->extra_mode = mode;
}

uint32_t soc_audio_omx_socdec_language_set(int32_t mode) {
  OMX_Audio_Dec_AppPriv* e = engine();
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nMultiLanguage = OMX_U32(mode);
  return e ? uint32_t(omx_client_set_config(e->decoder, OMX_IndexVendorConfigMultiLanguage, &a))
           : uint32_t(OMX_ErrorInvalidComponent);
}

uint32_t soc_audio_omx_socdec_get_energyofvolume(int32_t* left, int32_t* right) {
  OMX_Audio_Dec_AppPriv* e = engine();
  uint32_t record[5] = {};
  setHeader(record, sizeof record);
  OMX_ERRORTYPE r = e ? get_named_config(e->decoder, "OMX.soc.index.config.dec.energyvolume", record, false)
                      : OMX_ErrorInvalidComponent;
  // The two values are words 3 and 4 of the record; on a failure the caller's variables are left
  // untouched.
  if (r == OMX_ErrorNone) {
    *left = int32_t(record[3]);
    *right = int32_t(record[4]);
  }
  return uint32_t(r);
}

uint32_t soc_audio_omx_socdec_get_power_spectrum(int32_t left[16], int32_t right[16]) {
  OMX_Audio_Dec_AppPriv* e = engine();
  // Three leading words and two channels of 16 values: 3 + 16 + 16 = 35, with left in words 3 to
  // 18 and right in words 19 to 34.
  uint32_t record[35] = {};
  setHeader(record, sizeof record);
  OMX_ERRORTYPE r = e ? get_named_config(e->decoder, "OMX.soc.index.config.dec.powerspectrum", record, false)
                      : OMX_ErrorInvalidComponent;
  if (r != OMX_ErrorNone) return uint32_t(r);
  soc_audio_omx_spectrum_bins(record + 3, e->sample_rate, left);
  soc_audio_omx_spectrum_bins(record + 19, e->sample_rate, right);
  return 0;
}

// Operations nothing in the system calls, kept small.
OMX_ERRORTYPE soc_audio_omx_socdec_port_enable(int slot, OMX_U32 port) {
  OMX_Audio_Dec_AppPriv* e = engine();
  // The slot is checked here because it indexes the graph's handles and completion records.
  return e && slot >= 0 && slot < SOC_AUDIO_SLOTS ? soc_audio_omx_port_command(e, slot, OMX_CommandPortEnable, port)
                                                 : OMX_ErrorBadParameter;
}

OMX_ERRORTYPE soc_audio_omx_socdec_port_disable(int slot, OMX_U32 port) {
  OMX_Audio_Dec_AppPriv* e = engine();
  return e && slot >= 0 && slot < SOC_AUDIO_SLOTS ? soc_audio_omx_port_command(e, slot, OMX_CommandPortDisable, port)
                                                 : OMX_ErrorBadParameter;
}

int soc_audio_omx_socdec_scan(int32_t count_mode, int32_t count) {
  OMX_Audio_Dec_AppPriv* e = engine();
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nReserved0 = OMX_U32(count);  // words 3 and 4: count, word 5: count mode
  a.nChannels = OMX_U32(count);
  a.nBitPerSample = OMX_U32(count_mode);
  return e && omx_client_set_config(soc_audio_omx_first(e), OMX_IndexVendorConfigScan, &a) == OMX_ErrorNone ? 0 : -1;
}

void soc_audio_omx_socdec_start_measure() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e) return;
  char text[] = "Measure";
  // The parser slot is only addressed for codecs that have one; the decoder is told in both cases.
  if (soc_audio_omx_has_parser(e->codec)) omx_client_set_config(e->parser, OMX_IndexVendorMeasureStart, text);
  omx_client_set_config(e->decoder, OMX_IndexVendorMeasureStart, text);
}

void soc_audio_omx_socdec_set_spdif(int32_t mode) {
  OMX_Audio_Dec_AppPriv* e = engine();
  soc_log_info("soc_audio_omx_socdec_set_spdif %d\n", int(mode));
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nSpdifMode = OMX_U32(mode);
  if (e) omx_client_set_config(e->decoder, OMX_IndexVendorConfigSpdifMode, &a);
}

// The graph stays built, and with the state at Idle soc_audio_omx_socdec_play can start it again.
void soc_audio_omx_socdec_statechange_from_execute_to_idle() {
  OMX_Audio_Dec_AppPriv* e = engine();
  if (!e || e->state != SOC_AUDIO_STATE_EXECUTING) return;
  soc_audio_omx_state_each(e, OMX_StateIdle);
  e->state = SOC_AUDIO_STATE_IDLE;
}
