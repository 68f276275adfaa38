// The engine while no graph can be built: a context exists, nothing ever opens. Play answers
// that the content is not supported; every other call acts on the closed state (times 0).
// The video engine proper takes this file's place.
#include <cstdio>
#include <cstring>
#include <new>

#include "soc_video_omx.h"

OMX_Video_Dec_AppPriv* g_pOMX_Video_Dec_AppPriv = nullptr;

namespace {

void apppriv_reset(OMX_Video_Dec_AppPriv* ctx) {
  *ctx = OMX_Video_Dec_AppPriv{};
  ctx->display_mode = 2;
  ctx->video_codec = -3;
  ctx->audio_codec = -4;
  ctx->seekable = 1;
}

}  // namespace

int soc_video_omx_socdec_initialize() {
  soc_video_omx_socdec_deinitialize();
  OMX_Video_Dec_AppPriv* ctx = new (std::nothrow) OMX_Video_Dec_AppPriv;
  if (!ctx) return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
  apppriv_reset(ctx);
  g_pOMX_Video_Dec_AppPriv = ctx;
  return 0;
}

void soc_video_omx_socdec_deinitialize() {
  if (!g_pOMX_Video_Dec_AppPriv) return;
  soc_video_omx_socdec_close();
  delete g_pOMX_Video_Dec_AppPriv;
  g_pOMX_Video_Dec_AppPriv = nullptr;
}

int soc_video_omx_socdec_set_filepath(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  size_t len = strnlen(path, SOC_VIDEO_PATH_SIZE);
  if (!ctx || len >= (size_t)SOC_VIDEO_PATH_SIZE) return -1;
  memset(ctx->path, 0, sizeof ctx->path);
  memcpy(ctx->path, path, len);
  return (int)len;
}

int soc_video_omx_socdec_play(uint32_t) {
  printf("%s(%d) : error : no video engine to open %s \n", __func__, __LINE__,
         g_pOMX_Video_Dec_AppPriv ? g_pOMX_Video_Dec_AppPriv->path : "");
  return (int)SOC_VIDEO_ERROR_CONTAINER;
}

int soc_video_omx_socdec_stop() {
  printf("%s(%d) : error : invalid command in state %d \n", __func__, __LINE__, 0);
  return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
}

int soc_video_omx_socdec_pause(uint32_t) { return (int)SOC_VIDEO_ERROR_NOT_ALLOWED; }
int soc_video_omx_socdec_seek(int) { return (int)SOC_VIDEO_ERROR_NOT_ALLOWED; }
int soc_video_omx_socdec_close() { return 1; }

int soc_video_omx_socdec_get_is_seekable() {
  return g_pOMX_Video_Dec_AppPriv ? g_pOMX_Video_Dec_AppPriv->seekable : 0;
}

uint32_t soc_video_omx_socdec_get_current_time() { return 0; }
uint32_t soc_video_omx_socdec_get_total_time() { return 0; }
