// The engine context: creation with its semaphores, the reset of every open, the path and the
// accessors.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "sys/soc_mem.h"
#include "sys/soc_string.h"
#include "soc_video_omx.h"

// Null before initialize succeeds and after deinitialize. Component callbacks can be given the
// address of this variable, so they see it become null.
OMX_Video_Dec_AppPriv* g_pOMX_Video_Dec_AppPriv = nullptr;

namespace {

// Also takes a half-built context from a failed initialize. The destructor is called by hand
// because the object was placed in SOC_calloc memory, which delete must not release.
void context_free(OMX_Video_Dec_AppPriv* ctx) {
  omx_client_graph_deinit(ctx);
  omx_client_sem_free(&ctx->eos_sem);
  ctx->~OMX_Video_Dec_AppPriv();
  SOC_free(ctx);
}

}  // namespace

// Starts by discarding any existing context, so a second call gives a fresh one, and pointers to
// the old one become invalid.
int soc_video_omx_socdec_initialize() {
  soc_video_omx_socdec_deinitialize();
  void* mem = SOC_calloc(1, sizeof(OMX_Video_Dec_AppPriv));
  if (!mem) return (int)OMX_ErrorInsufficientResources;
  OMX_Video_Dec_AppPriv* ctx = new (mem) OMX_Video_Dec_AppPriv{};
  // The semaphore is created only if the graph setup succeeded.
  if (!omx_client_graph_init(ctx, SOC_SLOTS, SOC_VIDEO_WAIT_SECONDS) ||
      (ctx->eos_sem = omx_client_sem_create()) == nullptr) {
    context_free(ctx);
    return (int)OMX_ErrorInsufficientResources;
  }
  ctx->display_mode = 2;
  ctx->seekable = 1;
  ctx->video_codec = -3;
  ctx->audio_codec = -4;
  // -1 marks that no media time has been read yet; soc_video_omx_current_from_reading replaces it
  // with the first nonzero reading.
  ctx->first_media_time = -1;
  // Published last, so a failed setup leaves the global null.
  g_pOMX_Video_Dec_AppPriv = ctx;
  return 0;
}

void soc_video_omx_socdec_deinitialize() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  if (!ctx) return;
  // An open graph runs component threads that reach this context: it goes first.
  if (ctx->app_state != SOC_APP_CLOSED) soc_video_omx_socdec_close();
  // Cleared before the memory is released, so accessors that test the pointer find null.
  g_pOMX_Video_Dec_AppPriv = nullptr;
  context_free(ctx);
}

// Stores the path that a play from the closed state opens. Returns its length, or -1 with the
// former path kept; the longest accepted path is SOC_VIDEO_PATH_SIZE - 1 characters, leaving room
// for the terminator.
int soc_video_omx_socdec_set_filepath(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  if (!ctx || !path) return -1;
  size_t len = strnlen(path, SOC_VIDEO_PATH_SIZE);
  if (len >= (size_t)SOC_VIDEO_PATH_SIZE) return -1;
  // The terminator comes from this fill, as the copy below takes only the characters.
  memset(ctx->path, 0, sizeof ctx->path);
  memcpy(ctx->path, path, len);
  return (int)len;
}

// Resets the per-file fields only: the path, handles, semaphores and thumbnail mode survive. The
// context must exist, as there is no null test.
void soc_video_omx_socdec_apppriv_init() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  memset(&ctx->info, 0, sizeof ctx->info);
  ctx->total_time = ctx->current_time = ctx->seek_time = 0;
  ctx->graph_state = 0;
  ctx->app_state = SOC_APP_CLOSED;
  ctx->display_mode = 0;
  ctx->container = 0;
  ctx->video_codec = -3;
  ctx->audio_codec = -4;
  ctx->duration = 0;
  ctx->fourcc = ctx->width = ctx->height = ctx->frame_rate = 0;
  ctx->profile = ctx->level = ctx->max_bitrate = ctx->avg_bitrate = ctx->frame_buffer_delay = 0;
  ctx->audio_tag = ctx->sample_rate = ctx->bits_per_sample = ctx->channels = 0;
  ctx->play_speed = 0.0f;
  ctx->eof_reported = 0;
  ctx->no_audio = 0;
  ctx->seekable = 1;
  ctx->start_time = 0;
}

// Unlike the application state accessors below, this pair requires an existing context.
void soc_video_omx_socdec_set_state(int state) { g_pOMX_Video_Dec_AppPriv->graph_state = state; }
int soc_video_omx_socdec_get_state() { return g_pOMX_Video_Dec_AppPriv->graph_state; }

void soc_video_omx_socdec_set_appstate(int state) {
  if (g_pOMX_Video_Dec_AppPriv) g_pOMX_Video_Dec_AppPriv->app_state = state;
}
int soc_video_omx_socdec_get_appstate() { return g_pOMX_Video_Dec_AppPriv ? g_pOMX_Video_Dec_AppPriv->app_state : 0; }
int soc_video_omx_socdec_get_is_seekable() { return g_pOMX_Video_Dec_AppPriv ? g_pOMX_Video_Dec_AppPriv->seekable : 0; }
int soc_video_omx_socdec_get_is_noaudio() { return g_pOMX_Video_Dec_AppPriv ? g_pOMX_Video_Dec_AppPriv->no_audio : 0; }
void soc_video_omx_socdec_set_seek_time(uint32_t ms) {
  if (g_pOMX_Video_Dec_AppPriv) g_pOMX_Video_Dec_AppPriv->seek_time = ms;
}
void soc_video_omx_socdec_reset_eof_flag() {
  if (g_pOMX_Video_Dec_AppPriv) std::atomic_ref<int32_t>(g_pOMX_Video_Dec_AppPriv->eof_reported).store(0);
}

OMX_HANDLETYPE soc_video_omx_handle(const OMX_Video_Dec_AppPriv* ctx, int slot) { return omx_client_handle(ctx, slot); }
