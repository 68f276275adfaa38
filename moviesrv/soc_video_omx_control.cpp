// Playback control on an open graph: play, pause, seek and stop by application state, the
// play speed, positioning, and the current and total time.
#include <atomic>
#include <cstdio>

#include "omx/omx_base_component.h"
#include "soc_log.h"
#include "soc_video_omx.h"

namespace {

OMX_Video_Dec_AppPriv* ctx_now() { return g_pOMX_Video_Dec_AppPriv; }

// Callers pass their own function and line, so the log shows which command was refused. A null
// context is allowed and logged as state 0.
int invalid(const char* fn, int line, const OMX_Video_Dec_AppPriv* ctx) {
  soc_log_info("%s %d INVALID CMD : APP State:%d \n", fn, line, ctx ? ctx->app_state : 0);
  return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
}

// Sends the float's own bits in the first word of a zeroed record; omx_client_set_word would
// convert the value to an integer.
OMX_ERRORTYPE set_float(OMX_HANDLETYPE h, uint32_t index, float value) {
  float record[8] = {value};
  return omx_client_set_config(h, index, record);
}

}  // namespace

// A nonzero t is a position in milliseconds. Zero means "carry on from here" when paused or
// scanning, and in the opened state t is not used because the open has already received it.
int soc_video_omx_socdec_play(uint32_t t) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return invalid(__func__, __LINE__, ctx);
  soc_log_info("%s %d time:%d\n", __func__, __LINE__, (int)t);
  switch (ctx->app_state) {
    case SOC_APP_CLOSED: {
      int err = soc_video_omx_socdec_open(ctx->path, t);
      if (err) return err;
      [[fallthrough]];
    }
    case SOC_APP_OPENED: {
      int err = soc_video_omx_socdec_makestate_executing();
      if (err) {
        // A graph that cannot run is taken down; the error still answers the play.
        soc_video_omx_socdec_close();
        return err;
      }
      // The speed is only recorded here; set_playspeed, which also configures the components, is
      // not involved in a first start.
      std::atomic_ref<float>(ctx->play_speed).store(1.0f, std::memory_order_relaxed);
      ctx->app_state = SOC_APP_PLAYING;
      return 0;
    }
    case SOC_APP_PAUSED:
      soc_video_omx_socdec_force_AVsync();
      // The new position is set before the speed goes back to 1, so playback resumes from there
      // and not from the old place.
      if (t) soc_video_omx_socdec_settimeposition(t);
      soc_video_omx_socdec_set_playspeed(1.0f);
      ctx->app_state = SOC_APP_PLAYING;
      return 0;
    case SOC_APP_SCANNING:
      if (t) soc_video_omx_socdec_settimeposition(t);
      soc_video_omx_socdec_set_playspeed(1.0f);
      ctx->app_state = SOC_APP_PLAYING;
      return 0;
    default:
      return invalid(__func__, __LINE__, ctx);
  }
}

// Pausing a running graph means speed 0, and t is then only logged. From an opened graph, a
// nonzero t starts it just far enough to show one frame at that position.
int soc_video_omx_socdec_pause(uint32_t t) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return invalid(__func__, __LINE__, ctx);
  soc_log_info("%s %d time:%d\n", __func__, __LINE__, (int)t);
  switch (ctx->app_state) {
    case SOC_APP_OPENED:
    case SOC_APP_PAUSE_LIKE_OPENED:
      if (t) {
        // The step count must be in place before the graph runs, or the demuxer would not know to
        // stop after one step. An error below returns with the application state unchanged.
        soc_video_omx_socdec_set_stepcount(1);
        if (int err = soc_video_omx_socdec_settimeposition(t)) return err;
        if (int err = soc_video_omx_socdec_makestate_executing()) return err;
      }
      ctx->app_state = SOC_APP_PAUSED;
      return 0;
    case SOC_APP_PLAYING:
    case SOC_APP_SCANNING:
      soc_video_omx_socdec_set_playspeed(0.0f);
      ctx->app_state = SOC_APP_PAUSED;
      return 0;
    default:
      return invalid(__func__, __LINE__, ctx);
  }
}

// Keeps a playing graph playing and a paused one paused; an opened one ends up paused after one
// step. While playing or paused, a negative t is accepted and does nothing.
int soc_video_omx_socdec_seek(int t) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return invalid(__func__, __LINE__, ctx);
  soc_log_info("%s %d time:%d\n", __func__, __LINE__, t);
  switch (ctx->app_state) {
    case SOC_APP_OPENED:
      soc_video_omx_socdec_settimeposition((uint32_t)t);
      soc_video_omx_socdec_set_stepcount(1);
      soc_video_omx_socdec_makestate_executing();
      ctx->app_state = SOC_APP_PAUSED;
      return 0;
    case SOC_APP_PLAYING:
      if (t < 0) return 0;
      soc_video_omx_socdec_settimeposition((uint32_t)t);
      return 0;
    case SOC_APP_PAUSED:
      if (t < 0) return 0;
      // The speed stays 0 in a pause, so a single step is requested to bring out the frame at the
      // new position.
      soc_video_omx_socdec_set_stepcount(1);
      soc_video_omx_socdec_settimeposition((uint32_t)t);
      return 0;
    case SOC_APP_SCANNING:
      soc_video_omx_socdec_set_playspeed(1.0f);
      if (t < 0) return 0;
      soc_video_omx_socdec_settimeposition((uint32_t)t);
      ctx->app_state = SOC_APP_PLAYING;
      return 0;
    default:
      return invalid(__func__, __LINE__, ctx);
  }
}

void soc_video_omx_socdec_stop() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return;
  soc_log_info("%s %d \n", __func__, __LINE__);
  switch (ctx->app_state) {
    // Discarding is switched on before the speed is raised, so frames released by speed 1 reach a
    // renderer that already drops them.
    case SOC_APP_PAUSED:
    case SOC_APP_SCANNING:
      // The demuxer's pause wait ends with speed 1.
      soc_video_omx_socdec_set_fbsink_discardframe();
      soc_video_omx_socdec_set_playspeed(1.0f);
      [[fallthrough]];
    case SOC_APP_OPENED:
    case SOC_APP_PLAYING:
      soc_video_omx_socdec_close();
      ctx->app_state = SOC_APP_CLOSED;
      return;
    default:
      invalid(__func__, __LINE__, ctx);
  }
}

// Pause is speed 0, normal play is 1, and other values are a scan. The context must exist. The
// exact comparison works because callers here pass the literal 1.0f.
int soc_video_omx_socdec_set_playspeed(float s) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (s == 1.0f) {
    // The scan settings are cleared only on the return to normal speed, so pausing in a scan
    // leaves them in place until play resumes.
    omx_client_set_word(ctx->clock, OMX_IndexVendorConfigDispFrameTime, 0);
    omx_client_set_word(ctx->vdec, OMX_IndexVendorConfigSkipFrameNum, 0);
    omx_client_set_word(ctx->renderer, OMX_IndexVendorConfigScanFrameDone, 0);
  }
  // Sent at every speed and ahead of it, so the change need not sit out a clock sleep timed for
  // the old speed.
  omx_client_set_word(ctx->clock, OMX_IndexVendorConfigClockBreakSleep, 0);
  set_float(ctx->demuxer, OMX_IndexVendorConfigPlaySpeed, s);
  set_float(ctx->vdec, OMX_IndexVendorConfigPlaySpeed, s);
  std::atomic_ref<float>(ctx->play_speed).store(s, std::memory_order_relaxed);
  return 0;
}

// Takes milliseconds and returns 0 or the first component error, after which the remaining steps
// are skipped.
int soc_video_omx_socdec_settimeposition(uint32_t t) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  ctx->accurate_seek = 1;
  if (OMX_ERRORTYPE r = omx_client_set_word(ctx->demuxer, OMX_IndexVendorConfigAccurateSeek, 1)) return (int)r;
  if (soc_video_omx_has_last_key(ctx->container)) {
    // A target past the last key frame is pulled back to it: with a last key at 90000, a request
    // for 95000 goes to 90000. A last key time of 0 means unknown and limits nothing.
    if (ctx->last_key_time && t >= ctx->last_key_time) t = ctx->last_key_time;
  } else {
    soc_log_info("Not Support Last Keyframetime!!!");
  }
  OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
  setHeader(&ts, sizeof ts);
  ts.nPortIndex = 0;
  // Milliseconds to microseconds, widened before multiplying: 5000000 ms gives 5000000000, which
  // no longer fits in 32 bits.
  ts.nTimestamp = (OMX_TICKS)((uint64_t)t * 1000);
  if (OMX_ERRORTYPE r = omx_client_set_config(ctx->demuxer, OMX_IndexConfigTimePosition, &ts)) return (int)r;
  // The clock restarts its time base only after the demuxer has accepted the new position.
  return (int)omx_client_set_word(ctx->clock, OMX_IndexVendorConfigClockResetStartTime, 0);
}

// Changes the context only, and the next settimeposition sets it back to 1.
void soc_video_omx_socdec_set_accurate_seek_mode(int mode) { ctx_now()->accurate_seek = mode; }
void soc_video_omx_socdec_set_stepcount(int n) {
  omx_client_set_word(ctx_now()->demuxer, OMX_IndexVendorConfigStepCount, (uint32_t)n);
}
int soc_video_omx_socdec_set_skipframenum(int n) {
  omx_client_set_word(ctx_now()->vdec, OMX_IndexVendorConfigSkipFrameNum, (uint32_t)n);
  return 0;
}
int soc_video_omx_socdec_set_dispframetime(int ms) {
  omx_client_set_word(ctx_now()->clock, OMX_IndexVendorConfigDispFrameTime, (uint32_t)ms);
  return 0;
}
void soc_video_omx_socdec_force_AVsync() {
  omx_client_set_word(ctx_now()->demuxer, OMX_IndexVendorConfigForceAVSync, 1);
}
void soc_video_omx_socdec_set_fbsink_discardframe() {
  omx_client_set_word(ctx_now()->renderer, OMX_IndexVendorConfigDiscardFrame, 1);
}
void soc_video_omx_socdec_check_first_output() {
  omx_client_set_word(ctx_now()->vdec, OMX_IndexVendorConfigCheckFirstOutput, 1);
}
uint32_t soc_video_omx_socdec_get_keyframepts() {
  OMX_COMPONENTTYPE* r = static_cast<OMX_COMPONENTTYPE*>(ctx_now()->renderer);
  // Zeroed so that the answer is 0 when there is no renderer.
  uint32_t record[8] = {};
  if (r) r->GetConfig(r, OMX_IndexVendorConfigKeyFramePTS, record);
  return record[0];
}

void soc_video_omx_socdec_set_display_mode(int mode, int redraw) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  // An unchanged mode returns early, so redraw has no effect without a change of mode.
  if (!ctx || ctx->app_state == SOC_APP_CLOSED || !ctx->renderer || ctx->display_mode == mode) return;
  ctx->display_mode = mode;
  soc_log_info("%s %d display mode:%d redraw:%d\n", __func__, __LINE__, mode, redraw);
  // The record holds redraw first and the mode second, the reverse of the parameter order.
  uint32_t record[2] = {(uint32_t)redraw, (uint32_t)mode};
  OMX_COMPONENTTYPE* r = static_cast<OMX_COMPONENTTYPE*>(ctx->renderer);
  r->SetConfig(r, OMX_IndexVendorConfigDisplayMode, record);
}

// Gives the renderer's raw media time, not yet relative to the file's start. Without a renderer
// *ms is left untouched; otherwise it is written even when an error is returned, so check the
// result first.
int soc_video_omx_socdec_gettimeposition(uint32_t* ms) {
  OMX_COMPONENTTYPE* r = static_cast<OMX_COMPONENTTYPE*>(ctx_now()->renderer);
  if (!r) return (int)OMX_ErrorInvalidComponent;
  uint32_t record[8] = {};
  OMX_ERRORTYPE e = r->GetConfig(r, OMX_IndexConfigTimeCurrentMediaTime, record);
  *ms = record[0];
  return (int)e;
}

// Turns a raw reading into a file position by measuring from the first reading and adding
// start_time. With start_time 10000 and a first reading of 40000, the position is 10000; a reading
// of 42500 gives 12500, and one of 39000 gives 10000 again.
uint32_t soc_video_omx_current_from_reading(OMX_Video_Dec_AppPriv* ctx, uint32_t reading) {
  if (ctx->first_media_time == -1) {
    // Zero is not taken as the first reading, since every later position would then be measured
    // from the wrong base.
    if (reading == 0) return ctx->current_time;
    ctx->first_media_time = (int32_t)reading;
    ctx->current_time = ctx->start_time;
    return ctx->current_time;
  }
  // A reading before the first (a seek back) counts as the start, never as a wrapped time.
  uint32_t first = (uint32_t)ctx->first_media_time;
  ctx->current_time = (reading > first ? reading - first : 0) + ctx->start_time;
  return ctx->current_time;
}

// If the renderer is missing or its query fails, the last known time stays.
void soc_video_omx_socdec_update_current_time() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  uint32_t reading = 0;
  if (!ctx || !ctx->renderer || soc_video_omx_socdec_gettimeposition(&reading) != 0) return;
  soc_video_omx_current_from_reading(ctx, reading);
}

// Queries the renderer on each call, then returns the stored time, which may be the previous one
// if the query failed.
uint32_t soc_video_omx_socdec_get_current_time() {
  soc_video_omx_socdec_update_current_time();
  return ctx_now() ? ctx_now()->current_time : 0;
}

void soc_video_omx_socdec_update_total_time() {
  if (OMX_Video_Dec_AppPriv* ctx = ctx_now()) ctx->total_time = ctx->duration;
}

// Refreshed from the duration on each call, so a reset of the context shows up as 0 here too.
uint32_t soc_video_omx_socdec_get_total_time() {
  soc_video_omx_socdec_update_total_time();
  return ctx_now() ? ctx_now()->total_time : 0;
}

// Without a context it returns an error and leaves *ms as it was.
int soc_video_omx_socdec_getduration(uint32_t* ms) {
  if (!ctx_now()) return (int)OMX_ErrorUndefined;
  *ms = ctx_now()->duration;
  return 0;
}
