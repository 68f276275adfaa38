// The encoder's step: PCM gathered into whole frames of the kit's size, each encoded into the
// output; at the end of the stream the kit is closed and the final header handed on.
#include <cstring>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "omx_cdkaenc_component.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

constexpr int conWma = 9;

omx_cdkaenc_component_Private* enc_of(OMX_COMPONENTTYPE* c) {
  return static_cast<omx_cdkaenc_component_Private*>(c->pComponentPrivate);
}

// Opens the kit's encoder at the first buffer; an encoder that cannot open (index 0, a codec
// without an encoder, a failing kit) is reported once and consumes its input from then on.
bool ensure_open(omx_cdkaenc_component_Private* p) {
  if (p->lib_open) return true;
  if (p->open_failed) return false;
  int r = p->bitrate_index != 0
              ? cdk_aenc_init_app(SOC_CDK_GetCoreAddr(), nullptr, p->codec, p->aac_option, p->bitrate_index)
              : -1;
  if (r < 0 || cdk_aenc_get_readcnt() == 0 || cdk_aenc_get_readcnt() > CDKAENC_WORK_SIZE) {
    soc_log_error("%s encoder %d (index %d) did not open: %d\n", __func__, p->codec, p->bitrate_index, r);
    if (r >= 0) cdk_aenc_close_app(SOC_CDK_GetCoreAddr(), nullptr, 0);
    p->open_failed = true;
    omx_base_component_report(p, OMX_EventError, OMX_ErrorVendorAudioCodecOpenFailed, 0, nullptr);
    return false;
  }
  p->lib_open = true;
  return true;
}

}  // namespace

void omx_cdkaenc_close(omx_cdkaenc_component_Private* p) {
  if (!p->lib_open) return;
  p->lib_open = false;
  if (p->codec == conWma) {
    if (!p->header) p->header = static_cast<uint8_t*>(SOC_calloc(1, CDKAENC_HEADER_SIZE));
    cdk_aenc_close_app(SOC_CDK_GetCoreAddr(), p->header, int(p->written));
  } else {
    cdk_aenc_close_app(SOC_CDK_GetCoreAddr(), nullptr, 0);
  }
}

void omx_cdkaenc_encode(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* input, OMX_BUFFERHEADERTYPE* output) {
  omx_cdkaenc_component_Private* p = enc_of(c);
  output->nFlags = 0;
  if (p->ended || !ensure_open(p)) {
    input->nFilledLen = 0;
    return;
  }
  const uint32_t frame = cdk_aenc_get_readcnt();
  uint32_t out = 0;
  const uint32_t room = output->nAllocLen;
  if (p->codec == conWma && !p->header_reserved && room >= CDKAENC_HEADER_SIZE) {
    std::memset(output->pBuffer, 0, CDKAENC_HEADER_SIZE);  // room for the final header
    out = CDKAENC_HEADER_SIZE;
    p->header_reserved = true;
  }
  const uint8_t* in = input->pBuffer + input->nOffset;
  uint32_t left = input->nFilledLen;
  // An encoded frame stays well below 8 KiB; input is taken only while its output has room.
  constexpr uint32_t conFrameRoom = 8192;
  while (left > 0 && out + conFrameRoom <= room) {
    uint32_t take = frame - p->carry_len;
    if (take > left) take = left;
    std::memcpy(p->carry + p->carry_len, in, take);
    p->carry_len += take;
    in += take;
    left -= take;
    if (p->carry_len < frame) break;
    std::memcpy(p->frame, p->carry, frame);
    p->carry_len = 0;
    int n = cdk_aenc_encode_app(SOC_CDK_GetCoreAddr(), p->frame, p->encoded);
    if (n > 0) {
      std::memcpy(output->pBuffer + out, p->encoded, uint32_t(n));
      out += uint32_t(n);
    }
  }
  output->nFilledLen = out;
  p->written += out;
  uint32_t ms = 0;
  cdk_aenc_get_rectime(&ms);
  p->recorded_ms.store(ms);
  // What the output could not take moves to the front; the loop keeps it for the next output.
  if (left > 0) std::memmove(input->pBuffer, in, left);
  input->nOffset = 0;
  input->nFilledLen = left;
}

bool omx_cdkaenc_drain(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* output) {
  omx_cdkaenc_component_Private* p = enc_of(c);
  if (p->ended) return false;
  p->ended = true;
  const bool wma = p->codec == conWma && p->lib_open;
  omx_cdkaenc_close(p);
  output->nFilledLen = 0;
  omx_base_component_report(p, OMX_CDKAENC_EVENT_HEADER, 0, 0, wma ? p->header : nullptr);
  return false;
}
