// The entry tables of the glue: container fronts and video decode fronts by number.
#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/vdec_types.h"

const cdmx_func_t gspfCDmxList[CDK_CONTAINER_SLOTS] = {
    nullptr,     // 0 not recognised
    cdmx_mkv,    // CONTAINER_TYPE_MKV
    cdmx_mp4,    // CONTAINER_TYPE_MP4
    cdmx_avi,    // CONTAINER_TYPE_AVI
    cdmx_mpg,    // CONTAINER_TYPE_MPG
    cdmx_ts,     // CONTAINER_TYPE_TS
    cdmx_asf,    // CONTAINER_TYPE_ASF
    cdmx_rmff,   // CONTAINER_TYPE_RMFF
    cdmx_audio,  // CONTAINER_TYPE_AUDIO
    cdmx_ogg,    // CONTAINER_TYPE_OGG
    nullptr,     // 10: no container
    cdmx_flv,    // CONTAINER_TYPE_FLV
};

// Codec numbers 0-7 go to the hardware decoder's front, WMV7/8 and Sorenson H.263 to theirs.
const cdk_vdec_func_t gspfVDecList[CDK_VIDEO_CODEC_SLOTS] = {
    vdec_vpu, vdec_vpu, vdec_vpu, vdec_vpu, vdec_vpu, vdec_vpu, vdec_vpu, vdec_vpu, vdec_WMV78, vdec_sorensonH263dec,
};

cdmx_func_t SOC_CDK_GetDMXFunc(int container) {
  if (container < 0 || container >= CDK_CONTAINER_SLOTS) return nullptr;
  return gspfCDmxList[container];
}

cdk_vdec_func_t SOC_CDK_GetDECFunc(int codec) {
  if (codec < 0 || codec >= CDK_VIDEO_CODEC_SLOTS) return nullptr;
  return gspfVDecList[codec];
}
