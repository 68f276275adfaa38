// The engine's codec-kit instance with the device's service table, and the container opened
// for playback (the demuxer component reads from it).
#include <cstdio>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "soc_log.h"
#include "soc_video_omx.h"
#include "sys/sys_physical.h"

// Sets up the codec kit for the current engine context, opens a container front on it, and undoes
// both. The kit must come first, because opening the container passes the kit core's service to
// the front. The container type stays in the context so that closing can look up the same front
// again. The context must exist before any of the four functions is called.
int soc_video_omx_socdec_cdk_init() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  int r = SOC_CDK_PROC(CDK_COMMAND_CREATE, &ctx->cdk_handle, nullptr);
  if (r < 0) {
    soc_log_error("CDK Init Error :%d\n", r);
    return (int)SOC_VIDEO_ERROR_CDK_CREATE;
  }
  ctx->service = cdk_device_service_table();
  // The argument points at the context's copy of the table, which lives as long as the context.
  cdk_set_service_arg_t arg = {3, &ctx->service, 1, 1, 1, 0, 1, 1};
  r = SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &ctx->cdk_handle, &arg);
  if (r < 0) {
    soc_log_error("CDK Init Error :%d\n", r);
    // Destroys the handle made above, so a failure here does not leave a created kit behind.
    SOC_CDK_PROC(CDK_COMMAND_DESTROY, &ctx->cdk_handle, nullptr);
    return (int)SOC_VIDEO_ERROR_CDK_SERVICE;
  }
  sys_init_physical_size();
  SOC_CDK_SetRegBaseSize(0);
  SOC_CDK_SetRegBaseAddr();
  SOC_CDK_SetBitstreamBufSize(0);
  SOC_CDK_SetBitstreamBufAddr();
  soc_log_info("[OMXIL_CLIENT] CDK_INIT");
  return 0;
}

void soc_video_omx_socdec_cdk_deinit() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  soc_log_info("[CDK_OMXIL] CDK_COMMAND_CLOSE");
  int r = SOC_CDK_PROC(CDK_COMMAND_CLOSE, &ctx->cdk_handle, nullptr);
  // A failed close is only logged, so the handle and the buffers are still released.
  if (r < 0) soc_log_error("[CDK_OMXIL] Error %d!!\n", r);
  soc_log_info("[CDK_OMXIL] CDK_COMMAND_DESTROY");
  SOC_CDK_PROC(CDK_COMMAND_DESTROY, &ctx->cdk_handle, nullptr);
  SOC_CDK_FreeRegBaseAddr();
  SOC_CDK_FreeBitstreamBufAddr();
}

int soc_video_omx_socdec_cdk_dmx_init(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  ctx->container = get_input_container_type(path);
  soc_log_info(">>>>>> FileName:%s   ContainerType:%d \n", path, ctx->container);
  // An unrecognised type (0 or less) and a type without a front end in the same error.
  cdmx_func_t front = ctx->container > 0 ? SOC_CDK_GetDMXFunc(ctx->container) : nullptr;
  if (!front) {
    soc_log_info("%s %d Not Support this Container Type\n", __func__, __LINE__);
    return (int)SOC_VIDEO_ERROR_CONTAINER;
  }
  int r = front(CDMX_INIT, 0, const_cast<char*>(path), SOC_CDK_GetCoreAddr()->service);
  int err = r < 0 ? (int)SOC_VIDEO_ERROR_DMX_OPEN : 0;
  // Information is requested only after a successful open. r keeps the front's own code for the
  // log, while err carries the engine's code to the caller.
  if (!err && (r = front(CDMX_GET_INFO, 0, nullptr, &ctx->info)) < 0) err = (int)SOC_VIDEO_ERROR_DMX_INFO;
  if (err) {
    soc_log_error("[OMX_IL_CLIENT] [Err:%4d] demuxer init\n", r);
    // Closes the front after either failure, so the caller has no open container to undo.
    front(CDMX_CLOSE, 0, nullptr, nullptr);
  }
  return err;
}

void soc_video_omx_socdec_cdk_dmx_deinit() {
  cdmx_func_t front = SOC_CDK_GetDMXFunc(g_pOMX_Video_Dec_AppPriv->container);
  if (!front) return;
  int r = front(CDMX_CLOSE, 0, nullptr, nullptr);
  if (r < 0) soc_log_error("[OMX_IL_CLIENT] [Err:%4d] demuxer deinit error\n", r);
}
