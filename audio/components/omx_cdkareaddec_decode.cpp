// The reader-decoder's buffer step: read a frame, decode it, announce the format, and write
// 16-bit stereo with the channel choice and the measures into the output buffer.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cdk/cdk_detect.h"
#include "components/omx_cdkadec_component.h"
#include "components/omx_spectrum.h"
#include "omx/omx_component_util.h"
#include "omx_cdkareaddec_component.h"
#include "soc_log.h"

namespace {

constexpr auto priv_of = omx_component_private<omx_cdkareaddec_component_Private>;
constexpr int kDecodeFailed = 2;

int64_t now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int decode(omx_cdkareaddec_component_Private* p, int flush, OMX_U32* produced) {
  cdk_adec_request_t request{};
  request.data = p->frameData;
  request.length = p->frameLeft;
  const int64_t start = p->measureTime ? now_us() : 0;
  int r = cdk_adec_decode(p->core, &p->info, &request, p->kitCodec, flush, p->pcmBuffer, produced);
  if (p->measureTime) {
    const int64_t took = now_us() - start;
    reader_adec_performance.max_time = std::max(reader_adec_performance.max_time, took);
    reader_adec_performance.total_time += took;
    ++reader_adec_performance.count;
  }
  const uint32_t left = std::min(request.length, p->frameLeft);
  p->frameData += p->frameLeft - left;
  p->frameLeft = r == 0 ? left : 0;  // only a decoded block keeps the rest of its frame
  return r;
}

// Bytes the block puts into the output buffer, 0 when it does not fit the buffers.
uint32_t block_bytes(const omx_cdkareaddec_component_Private* p, const OMX_BUFFERHEADERTYPE* out, OMX_U32 produced) {
  const int channels = SOC_CDK_GetADecChannel();
  const int samples = SOC_CDK_GetADecSamplePerChannel();
  if (channels < 1 || samples < 0 || uint32_t(samples) > CDK_ADEC_MAX_SAMPLES || produced > CDKAREADDEC_PCM_BUFFER)
    return 0;
  const uint32_t bytes = channels > 2 ? produced : uint32_t(samples) * 4;
  if (channels <= 2 && produced < uint32_t(samples) * uint32_t(channels) * 2) return 0;
  return bytes <= out->nAllocLen ? bytes : 0;
}

void announce_format(omx_cdkareaddec_component_Private* p) {
  const OMX_U32 rate = OMX_U32(SOC_CDK_GetADecSampleRate());
  if (p->formatAnnounced && rate == p->announced.nSamplingRate) return;
  p->pcm.nChannels = 2;
  p->pcm.nBitPerSample = OMX_U32(SOC_CDK_GetADecBitsPerSample());
  p->pcm.nSamplingRate = rate;
  p->announced.nSamplingRate = rate;
  p->formatAnnounced = 1;
  omx_base_component_report(p, OMX_EventPortSettingsChanged, 0, 1, nullptr);
}

// The decoded PCM into the output buffer as 16-bit stereo.
void write_stereo(omx_cdkareaddec_component_Private* p, OMX_BUFFERHEADERTYPE* out, uint32_t bytes) {
  const int channels = SOC_CDK_GetADecChannel();
  const uint32_t frames = uint32_t(SOC_CDK_GetADecSamplePerChannel());
  const int16_t* src = p->pcmBuffer;
  int16_t* dst = reinterpret_cast<int16_t*>(out->pBuffer);
  const int32_t extra = p->extraMode;
  const int32_t language = p->multiLanguage;
  out->nFilledLen = bytes;
  if (channels > 2 || (channels == 2 && extra == 0 && language != 1 && language != 2)) {
    memcpy(dst, src, bytes);
    return;
  }
  const int side = language == 2 ? 1 : 0;
  if (channels == 2 && extra == 0) {
    for (uint32_t i = 0; i < frames; ++i) dst[2 * i] = dst[2 * i + 1] = src[2 * i + side];
    return;
  }
  int16_t* l = p->left;
  int16_t* r = p->right;
  if (channels == 1) {
    std::copy(src, src + frames, l);
    std::copy(src, src + frames, r);
  } else {
    const bool both = language == 1 || language == 2;
    for (uint32_t i = 0; i < frames; ++i) {
      l[i] = src[2 * i + (both ? side : 0)];
      r[i] = src[2 * i + (both ? side : 1)];
    }
  }
  uint32_t energy[2] = {};
  uint32_t spectrum[32] = {};
  if (extra & 1) GetEnergyofVolume(l, r, frames, 2, &energy[0], &energy[1]);
  if (extra & 2) {
    power_spectrum_left(l, frames, spectrum);
    power_spectrum_right(r, frames, spectrum + 16);
  }
  if (extra & 3) omx_cdkareaddec_publish_measures(p, extra & 2 ? spectrum : nullptr, extra & 1 ? energy : nullptr);
  for (uint32_t i = 0; i < frames; ++i) {
    dst[2 * i] = l[i];
    dst[2 * i + 1] = r[i];
  }
}

void spdif_event(omx_cdkareaddec_component_Private* p, OMX_BUFFERHEADERTYPE* out) {
  SpdifFrameInfo f = {1,
                      2,
                      1,
                      uint32_t(SOC_CDK_GetADecSampleRate()),
                      uint32_t(p->kitCodec),
                      uint32_t(p->info.bits_per_sample),
                      out->pBuffer,
                      out->nFilledLen};
  omx_base_component_report(p, OMX_EventVendorSpdifFrame, 0, 0, &f);
}

// A failed block: true when it was the last one error detection allows.
bool fatal_failure(omx_cdkareaddec_component_Private* p, OMX_BUFFERHEADERTYPE* out) {
  if (!p->errorDetect || ++p->failures < CDKAREADDEC_MAX_FAILURES) return false;
  soc_log_error("Decoding Fail!!!!!!!!\n");
  p->stopped = 1;
  omx_cdkadmx_end_of_stream(out, OMX_ErrorVendorDecodingFailed);
  return true;
}

// The file is read: the next steps decode without input, so that the decoder hands out the
// samples it kept of the last frame, before the end of the stream.
void start_drain(omx_cdkareaddec_component_Private* p) {
  p->draining = 1;
  p->frameData = nullptr;
  p->frameLeft = 0;
}

}  // namespace

int omx_cdkareaddec_component_LibInit(omx_cdkareaddec_component_Private* p) {
  p->core = SOC_CDK_GetCoreAddr();
  p->kitCodec = get_audio_codec_type(uint32_t(p->info.audio_tag));
  int r = cdk_adec_init(p->core, &p->info, p->kitCodec, p->container);
  if (r != 0) {
    soc_log_error("cdk audio init fail!!!! %d\n", r);
    return r;
  }
  p->libInitialised = 1;
  return 0;
}

void omx_cdkareaddec_component_LibDeinit(omx_cdkareaddec_component_Private* p) {
  if (p->libInitialised && p->core) cdk_adec_close(p->core);
  p->libInitialised = 0;
  p->started = 0;
  p->frameLeft = 0;
  p->draining = 0;
}

void omx_cdkareaddec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* out) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  out->nFilledLen = 0;
  out->nOffset = 0;
  // Every step without data waits: the source loop asks again at once.
  if (p->stopped || !p->initialised) {
    omx_cdkadmx_idle_wait();
    return;
  }
  if (p->eosSent) {
    omx_cdkadmx_idle_wait();
    omx_cdkadmx_end_of_stream(out);
    return;
  }
  if (!p->started) {
    p->started = 1;
    if (omx_cdkareaddec_component_LibInit(p) != 0) {
      soc_log_error("omx_cdkareaddec_component_LibInit fail!!!!\n");
      p->stopped = 1;
      omx_cdkadmx_end_of_stream(out, OMX_ErrorVendorAudioCodecOpenFailed);
      return;
    }
  }
  omx_cdkadmx_take t = omx_cdkadmx_take_settings(p);
  int flush = 0;
  bool lastFrame = false;
  if (t.seek) {
    p->draining = 0;
    omx_cdkadmx_seek(p, t.seekMs, 1);
    p->frameLeft = 0;  // the rest of the frame before the jump is dropped
    flush = 1;
  }
  const bool continued = p->frameLeft > 0 || p->draining;
  if (!continued) {
    int r = omx_cdkadmx_read_frame(p);
    if (omx_cdkadmx_is_end(r)) {
      start_drain(p);
      return;
    }
    if (r < 0 || p->out.length <= 0 || !p->out.data) {
      omx_cdkadmx_idle_wait();
      return;
    }
    p->frameData = p->out.data;  // decoded from the kit's memory: a frame may pass the frame buffer
    p->frameLeft = uint32_t(p->out.length);
    p->frameTimeMs = p->out.timestamp;
    p->currentTimeMs = p->out.timestamp;
    lastFrame = p->out.end_flag != 0;
  }
  const uint32_t before = p->frameLeft;
  OMX_U32 produced = 0;
  const int r = decode(p, flush, &produced);
  if (p->draining && (r != 0 || ++p->draining > CDKAREADDEC_MAX_DRAIN)) {
    omx_cdkadmx_end_of_stream(out);
    p->eosSent = 1;
    return;
  }
  if (lastFrame && p->frameLeft == 0) start_drain(p);
  const uint32_t bytes = r == 0 ? block_bytes(p, out, produced) : 0;
  if (r == KIT_AUDIO_END || (r != 0 && r != 1) || (r == 0 && bytes == 0)) {
    if (r == 0) p->frameLeft = 0;  // a block that does not fit counts as a failed frame
    if (fatal_failure(p, out)) return;
    if (r == KIT_AUDIO_END) {
      soc_log_info("END OF FILE!!!!!\n");
      omx_cdkadmx_end_of_stream(out);
      p->initialised = 0;
    }
    return;
  }
  if (r != 0) return;  // the decoder needs more data
  if (p->errorDetect) p->failures = 0;
  if (!omx_cdkadmx_scan_passes(p, t.scan, out, OMX_BUFFERFLAG_STARTTIME)) {
    p->frameLeft = 0;
    return;
  }
  // A call that consumed nothing handed out the rest of the previous frame.
  const bool tail = continued || p->frameLeft == before;
  const int64_t at = tail && p->nextTimeMs > 0 ? p->nextTimeMs : p->frameTimeMs;
  const int rate = SOC_CDK_GetADecSampleRate();
  p->nextTimeMs = at + (rate > 0 ? int64_t(SOC_CDK_GetADecSamplePerChannel()) * 1000 / rate : 0);
  announce_format(p);
  write_stereo(p, out, bytes);
  out->nTimeStamp = at;
  if (p->spdifMode == 1) spdif_event(p, out);
}
