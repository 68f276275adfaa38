// The audio decoder's decode step: inputs collect in the holding buffer, one frame is decoded
// per step, the format is announced, and the PCM is rewritten for language choice, mono and the
// measures on its way into the output buffer.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "components/omx_cdkadec_component.h"
#include "components/omx_spectrum.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"

namespace {

// Turns held compressed bytes into PCM, at most one frame for each pass of the callback. A pass
// either appends a new input to the holding buffer or, while needInput is 0, goes on with what is
// left there; it opens the codec when needed, decodes, raises the format and S/PDIF events and
// fills the output. The bytes the kit used are taken off, and the amount left decides whether the
// next pass needs an input. Once end_stream has set the failed flag, the following passes discard
// their input.
constexpr uint32_t kKeepThreshold = 100;  // fewer bytes held than this: ask for the next input
constexpr uint32_t kMaxErrors = 3;

int64_t now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void hold_clear(omx_cdkadec_component_Private* p) {
  p->hold->pBuffer = p->holdArea;
  p->hold->nFilledLen = 0;
  p->hold->nOffset = 0;
}

// The clamp keeps the unsigned nFilledLen from wrapping below zero when n exceeds what is held.
void hold_consume(omx_cdkadec_component_Private* p, uint32_t n) {
  n = std::min(n, p->hold->nFilledLen);
  p->hold->pBuffer += n;
  p->hold->nFilledLen -= n;
}

// Appends the input's payload after moving what is held to the start of the area. When both do
// not fit, the held bytes are dropped and the decoder flushed, as after a seek.
void hold_append(omx_cdkadec_component_Private* p, const OMX_BUFFERHEADERTYPE* in, int* flush) {
  uint32_t len = std::min(in->nFilledLen, ADEC_HOLD_SIZE);
  // With 0x60000 bytes held and 0x30000 arriving, the sum 0x90000 exceeds 0x80000: the old bytes
  // go and only the new input stays.
  if (p->hold->nFilledLen + len > ADEC_HOLD_SIZE) {
    hold_clear(p);
    *flush = 1;
    if (p->errorDetect) ++p->errorCount;
  }
  if (p->hold->nFilledLen && p->hold->pBuffer != p->holdArea)
    std::memmove(p->holdArea, p->hold->pBuffer, p->hold->nFilledLen);
  p->hold->pBuffer = p->holdArea;
  std::memcpy(p->holdArea + p->hold->nFilledLen, in->pBuffer + in->nOffset, len);
  p->hold->nFilledLen += len;
}

// holdTimeStamp follows the newest input, while firstInputTimeStamp keeps that of the first one
// for the first PCM output.
void take_input(omx_cdkadec_component_Private* p, const OMX_BUFFERHEADERTYPE* in, int* flush) {
  hold_append(p, in, flush);
  p->holdTimeStamp = in->nTimeStamp;
  if (!p->firstInput) {
    p->firstInput = 1;
    p->firstInputTimeStamp = in->nTimeStamp;
  }
}

void end_stream(omx_cdkadec_component_Private* p, OMX_BUFFERHEADERTYPE* in, OMX_BUFFERHEADERTYPE* out,
                OMX_ERRORTYPE error) {
  p->failed = 1;
  in->nFilledLen = 0;
  out->nFilledLen = 0;
  out->nFlags |= OMX_BUFFERFLAG_EOS;
  out->nEOSErrorCode = error;
}

void spdif_event(omx_cdkadec_component_Private* p, uint32_t kind, uint32_t channels, uint8_t* data, uint32_t len) {
  SpdifFrameInfo f = {kind,
                      channels,
                      1,
                      static_cast<uint32_t>(SOC_CDK_GetADecSampleRate()),
                      static_cast<uint32_t>(p->codec),
                      static_cast<uint32_t>(p->info.bits_per_sample),
                      data,
                      len};
  omx_base_component_report(p, OMX_EventVendorSpdifFrame, 0, 0, &f);
}

// Sets both PCM records and raises OMX_EventPortSettingsChanged when the format is new.
void announce(omx_cdkadec_component_Private* p, uint32_t channels, uint32_t bits, uint32_t rate) {
  OMX_AUDIO_PARAM_PCMMODETYPE* r = p->pcmParam;
  // The bit depth is compared and stored in record 0 alone; the rate and channel count are written
  // to both records.
  if (p->formatAnnounced && r[1].nSamplingRate == rate && r[0].nChannels == channels && r[0].nBitPerSample == bits)
    return;
  r[0].nChannels = r[1].nChannels = channels;
  r[0].nBitPerSample = bits;
  r[0].nSamplingRate = r[1].nSamplingRate = rate;
  p->formatAnnounced = 1;
  omx_base_component_report(p, OMX_EventPortSettingsChanged, 0, 1, nullptr);
}

void announce_format(omx_cdkadec_component_Private* p) {
  // More than two channels go out unchanged, so the announcement gives their real count.
  if (p->codec == AUDIO_WAV) {
    const int32_t bits = p->info.bits_per_sample < 16 ? 16 : p->info.bits_per_sample;
    // Mono and stereo are both announced as 2, because rewrite doubles 16-bit mono samples into
    // pairs.
    const uint32_t ch = p->info.channels > 2 ? static_cast<uint32_t>(p->info.channels) : 2;
    // Announcing 2 channels here and 1 in rewrite would change the record twice per frame and
    // raise the event each time.
    if (bits == 24 && p->info.channels == 1) return;  // the rewrite announces mono 24-bit
    announce(p, ch, static_cast<uint32_t>(bits), static_cast<uint32_t>(p->info.sample_rate));
    return;
  }
  const int ch = SOC_CDK_GetADecChannel();
  announce(p, ch > 2 ? static_cast<uint32_t>(ch) : 2, static_cast<uint32_t>(SOC_CDK_GetADecBitsPerSample()),
           static_cast<uint32_t>(SOC_CDK_GetADecSampleRate()));
}

// The PCM of the frame from the PCM buffer into the output buffer.
void rewrite(omx_cdkadec_component_Private* p, OMX_BUFFERHEADERTYPE* out) {
  // On entry out->nFilledLen holds the decoder's byte count; the paths below trim it or replace it
  // with what they wrote.
  const bool wav = p->codec == AUDIO_WAV;
  const int channels = wav ? p->info.channels : SOC_CDK_GetADecChannel();
  // The kit bounds a frame to the channel buffers; the output buffer bounds it once more.
  uint32_t frames = static_cast<uint32_t>(std::max(0, SOC_CDK_GetADecSamplePerChannel()));
  frames = std::min(frames, ADEC_CHANNEL_SIZE / 2);
  int16_t* dst = reinterpret_cast<int16_t*>(out->pBuffer);
  const int16_t* src = p->pcmBuffer;
  const uint32_t room = out->nAllocLen;

  if (wav && p->info.bits_per_sample == 24) {
    // 24-bit samples are three bytes each, which the 16-bit byte count does not cover.
    const uint32_t bytes = std::min({frames * static_cast<uint32_t>(channels) * 3, room, ADEC_PCM_SIZE});
    // 1024 stereo frames, for instance, come to 1024 * 2 * 3 = 6144 bytes, unless the output
    // buffer or the PCM buffer is smaller.
    std::memcpy(dst, src, bytes);
    out->nFilledLen = bytes;
    if (channels == 1) announce(p, 1, 24, static_cast<uint32_t>(p->info.sample_rate));
    return;
  }
  out->nFilledLen = std::min({out->nFilledLen, room, ADEC_PCM_SIZE});
  const uint32_t extra = p->extraMode;
  const int32_t language = static_cast<int32_t>(p->multiLanguage.load());
  if (channels > 2) {
    std::memcpy(dst, src, out->nFilledLen);
    return;
  }
  const bool mono = channels == 1;
  if (!mono && extra == 0) {
    if (language > 0) {
      // Language 1 copies the left sample to both sides, and any higher value the right one.
      const int side = language == 1 ? 0 : 1;
      frames = std::min(frames, out->nFilledLen / 4);
      for (uint32_t i = 0; i < frames; ++i) dst[2 * i] = dst[2 * i + 1] = src[2 * i + side];
    } else {
      std::memcpy(dst, src, out->nFilledLen);
    }
    return;
  }
  // A mono frame takes 2 bytes in and 4 out, so both ends bound it: 4096 bytes filled and 6000 of
  // room give min(2048, 1500) = 1500 frames.
  frames = std::min(frames, mono ? std::min(out->nFilledLen / 2, room / 4) : out->nFilledLen / 4);
  int16_t* l = p->left;
  int16_t* r = p->right;
  for (uint32_t i = 0; i < frames; ++i) {
    if (mono) {
      l[i] = r[i] = src[i];
    } else if (language <= 0) {
      l[i] = src[2 * i];
      r[i] = src[2 * i + 1];
    } else {
      l[i] = r[i] = src[2 * i + (language == 1 ? 0 : 1)];
    }
  }
  // Bit 0 of extra asks for the energy and bit 1 for the spectrum, so 3 gives both; AC3 and DTS
  // leave the earlier results standing.
  if (p->codec != AUDIO_AC3 && p->codec != AUDIO_DTS) {
    if (extra & 1) GetEnergyofVolume(l, r, frames, 2, &p->energy[0], &p->energy[1]);
    if (extra & 2) {
      std::memset(p->spectrum, 0, 32 * sizeof(uint32_t));
      power_spectrum_left(l, frames, p->spectrum);
      power_spectrum_right(r, frames, p->spectrum + 16);
    }
  }
  for (uint32_t i = 0; i < frames; ++i) {
    dst[2 * i] = l[i];
    dst[2 * i + 1] = r[i];
  }
  out->nFilledLen = frames * 4;
}

}  // namespace

int omx_cdkadec_component_LibInit(omx_cdkadec_component_Private* p) {
  p->core = SOC_CDK_GetCoreAddr();
  p->codec = get_audio_codec_type(static_cast<uint32_t>(p->info.audio_tag));
  int r = cdk_adec_init(p->core, &p->info, p->codec, p->container);
  if (r != 0) {
    soc_log_error("cdk audio init fail!!!! %d\n", r);
    return r;
  }
  return 0;
}

void omx_cdkadec_component_LibDeinit(omx_cdkadec_component_Private* p) {
  if (p->codecOpen && p->core) cdk_adec_close(p->core);
}

void omx_cdkadec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* in,
                                              OMX_BUFFERHEADERTYPE* out) {
  auto* p = omx_component_private<omx_cdkadec_component_Private>(c);
  out->nFilledLen = 0;
  out->nOffset = 0;
  if (p->skipAudio || p->failed || !p->hold) {
    in->nFilledLen = 0;
    usleep(1);
    return;
  }
  if (in->nFlags & OMX_BUFFERFLAG_DECODEONLY) {
    p->needInput = 1;
    in->nFilledLen = 0;
    in->nFlags &= ~static_cast<OMX_U32>(OMX_BUFFERFLAG_DECODEONLY);
    return;
  }
  int flush = 0;
  const bool fresh = p->needInput;
  if (fresh) {
    // The whole flag word has to equal one of these values; if another bit is set as well, the
    // input is appended to the held bytes like any other.
    if (in->nFlags == OMX_BUFFERFLAG_SYNCFRAME || in->nFlags == OMX_BUFFERFLAG_STARTTIME) {
      hold_clear(p);
      flush = 1;
    }
    take_input(p, in, &flush);
  } else {
    out->nTimeStamp = p->holdTimeStamp;
  }

  if (!p->codecOpen) {
    if (p->openedBefore) {
      soc_log_info("previous codec close!!!\n");
      omx_cdkadec_component_LibDeinit(p);
      omx_cdkadec_pcm_defaults(p);
      // The next frame then raises the format event again, even if its format matches the previous
      // one.
      p->formatAnnounced = 0;
      hold_clear(p);
      // hold_clear also threw away the input appended at the start of this pass, so it is taken
      // once more.
      if (fresh) take_input(p, in, &flush);
    }
    soc_log_info("current codec init!!!\n");
    p->openedBefore = 1;
    p->codecOpen = 1;
    if (omx_cdkadec_component_LibInit(p) != 0) {
      soc_log_error("omx_cdkadec_component_LibInit fail!!!!\n");
      p->codecOpen = 0;
      end_stream(p, in, out, OMX_ErrorVendorAudioCodecOpenFailed);
      return;
    }
  }

  const uint32_t held = p->hold->nFilledLen;
  p->request = {};
  p->request.data = p->hold->pBuffer;
  p->request.length = held;
  const int64_t start = p->measure ? now_us() : 0;
  const int ret = cdk_adec_decode2(p->core, &p->info, &p->request, p->codec, flush, p->pcmBuffer, &out->nFilledLen,
                                   static_cast<int>(p->drcMode.load()), static_cast<int>(p->outputSet.load()));
  if (p->measure) {
    const int64_t took = now_us() - start;
    adec_performance.max_time = std::max(adec_performance.max_time, took);
    adec_performance.total_time += took;
    ++adec_performance.count;
  }
  // request.length now counts the bytes the kit left over: 5000 held and 4200 left means 800 used.
  // The min keeps the unsigned difference from wrapping.
  p->consumed = held - std::min(p->request.length, held);

  if (ret != 0) {
    // Three counted errors without a success between them are tolerated and the fourth ends the
    // stream; without errorDetect, failures are skipped without limit.
    if (ret < 0 && p->errorDetect && ++p->errorCount > kMaxErrors) {
      soc_log_error("Decoding Fail!!!!!!!!\n");
      end_stream(p, in, out, OMX_ErrorVendorDecodingFailed);
      return;
    }
    if (ret > 0 && p->errorDetect) p->errorCount = 0;
    hold_consume(p, p->consumed);
    in->nFilledLen = 0;
    p->needInput = 1;
    out->nFilledLen = 0;
    return;
  }

  if (p->errorDetect) p->errorCount = 0;
  // Has to come before hold_consume, which moves pBuffer past the frame.
  if (p->spdif_mode == 2 && (p->codec == AUDIO_AC3 || p->codec == AUDIO_DTS))
    spdif_event(p, 2, static_cast<uint32_t>(SOC_CDK_GetADecChannel()), p->hold->pBuffer, held);
  announce_format(p);
  hold_consume(p, p->consumed);
  rewrite(p, out);
  if (p->spdif_mode == 1) spdif_event(p, 1, 2, out->pBuffer, out->nFilledLen);
  // The first frame may need several inputs, so it gets the timestamp of the first one instead of
  // the latest.
  if (!p->firstOutput) {
    p->firstOutput = 1;
    out->nTimeStamp = p->firstInputTimeStamp;
  }
  if (p->hold->nFilledLen < kKeepThreshold) {
    in->nFilledLen = 0;
    in->nOffset = 0;
    p->needInput = 1;
  } else {
    // The payload already sits in the holding buffer, so a length of 1 only marks the input as not
    // finished; needInput 0 keeps the next pass from appending it again.
    in->nFilledLen = 1;
    p->needInput = 0;
  }
}
