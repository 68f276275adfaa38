// The source's ALSA side: hardware parameters from the PCM record, one buffer's read with its
// retry after a prepare, and the level of what was read.
#include <cerrno>

#include "omx_alsasrc_component.h"
#include "soc_log.h"

namespace {

// Upper limit for one read. For 16-bit stereo it is 2048 frames, about 46 ms at 44100 Hz, so the
// callback gets back to its end flag quickly.
constexpr OMX_U32 conReadBytes = 8192;

// Only the PCM mode decides; the record's bit, sign and endian fields play no part, and a mode
// other than the two laws gives 16-bit little endian.
snd_pcm_format_t format_of(const OMX_AUDIO_PARAM_PCMMODETYPE& pcm) {
  if (pcm.ePCMMode == OMX_AUDIO_PCMModeALaw) return SND_PCM_FORMAT_A_LAW;
  if (pcm.ePCMMode == OMX_AUDIO_PCMModeMULaw) return SND_PCM_FORMAT_MU_LAW;
  return SND_PCM_FORMAT_S16_LE;
}

// The text is used as the format string, so it must hold exactly one %s for the ALSA error.
OMX_ERRORTYPE failed(const char* what, int r) {
  soc_log_error(what, snd_strerror(r));
  return OMX_ErrorHardware;
}

}  // namespace

OMX_ERRORTYPE omx_alsasrc_apply_params(omx_alsasrc_component_Private* p) {
  snd_pcm_t* h = p->capture_handle;
  snd_pcm_hw_params_t* hw = p->hw_params;
  if (!h || !hw) return OMX_ErrorHardware;
  int r;
  // Starts from everything the device can do; each call below narrows that set, and
  // snd_pcm_hw_params then installs the result.
  if ((r = snd_pcm_hw_params_any(h, hw)) < 0) return failed("cannot initialize hardware parameter structure (%s)\n", r);
  if (p->pcm.bInterleaved) {
    if ((r = snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
      return failed("cannot set access type intrleaved (%s)\n", r);
  } else if ((r = snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_NONINTERLEAVED)) < 0) {
    return failed("cannot set access type non interleaved (%s)\n", r);
  }
  if ((r = snd_pcm_hw_params_set_format(h, hw, format_of(p->pcm))) < 0) return failed("cannot set sample format (%s)\n", r);
  if (snd_pcm_hw_params_set_channels(h, hw, p->pcm.nChannels) < 0) {
    soc_log_error("Error setting number of channels\n");
    return OMX_ErrorBadParameter;
  }
  // A local copy, because ALSA writes the rate it chose back into it; the record keeps the rate
  // asked for.
  unsigned rate = p->pcm.nSamplingRate;
  if ((r = snd_pcm_hw_params_set_rate_near(h, hw, &rate, nullptr)) < 0) return failed("cannot set sample rate (%s)\n", r);
  if ((r = snd_pcm_hw_params(h, hw)) < 0) return failed("cannot set parameters (%s)\n", r);
  if ((r = snd_pcm_prepare(h)) < 0) return failed("cannot prepare audio interface for use (%s)\n", r);
  return OMX_ErrorNone;
}

int32_t omx_alsasrc_level(const OMX_U8* data, OMX_U32 length) {
  if (length == 0) return 0;  // nothing read: no level rather than a division by zero
  uint64_t sum = 0;
  // Works on single bytes, whatever the sample size: bytes 0x10 and 0xF0 add 16 and 271, and 287 /
  // 2 gives 143. The 64-bit sum cannot overflow for a 32-bit length.
  for (OMX_U32 i = 0; i < length; ++i) sum += data[i] < 0x80 ? data[i] : 511u - data[i];
  return int32_t(sum / length);
}

void omx_alsasrc_fill(omx_alsasrc_component_Private* p, OMX_BUFFERHEADERTYPE* output) {
  const OMX_U32 frame_bytes = p->pcm.nChannels * p->pcm.nBitPerSample / 8;
  output->nFilledLen = 0;
  output->nOffset = 0;
  // The zero test also guards the division below; on this return the buffer goes back empty.
  if (frame_bytes == 0 || output->nAllocLen < frame_bytes) {
    soc_log_info("Ouch!! In %s input buffer filled len(%d) less than frame size(%d)\n", __func__,
                 int(output->nAllocLen), int(frame_bytes));
    return;
  }
  // Rounds down to whole frames: with 6-byte frames, 8192 bytes give 1365 frames, or 8190 bytes.
  OMX_U32 want = (output->nAllocLen < conReadBytes ? output->nAllocLen : conReadBytes) / frame_bytes;
  snd_pcm_sframes_t n = snd_pcm_readi(p->capture_handle, output->pBuffer, want);
  if (n < 0) {
    // EPIPE is an overrun, where sound was not fetched in time. It is not logged, but like other
    // errors it gets a prepare and one retry.
    if (n != -EPIPE) soc_log_info("alsa_card_read 1: snd_pcm_readi() failed:%s.\n", snd_strerror(int(n)));
    snd_pcm_prepare(p->capture_handle);
    n = snd_pcm_readi(p->capture_handle, output->pBuffer, want);
    if (n < 0) {
      soc_log_info("alsa_card_read 2: snd_pcm_readi() failed:%s.\n", snd_strerror(int(n)));
      n = 0;
    }
  }
  // Counts the frames really read, which may be fewer than asked; after two failures it is 0, and
  // so is the level.
  output->nFilledLen = OMX_U32(n) * frame_bytes;
  p->level.store(omx_alsasrc_level(output->pBuffer, output->nFilledLen));
}
