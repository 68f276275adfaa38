/*
 * Translates a PCM record into the ALSA sample format and the byte size of one frame, without
 * state or device access.
 */
#include "components/omx_alsasink_pcm.h"

snd_pcm_format_t omx_alsasink_pcm_format(const OMX_AUDIO_PARAM_PCMMODETYPE& pcm) {
  bool big = pcm.eEndian == OMX_EndianBig;
  switch (pcm.nBitPerSample) {
    case 8:
      return pcm.eNumData == OMX_NumericalDataUnsigned ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S8;
    case 16:
      return big ? SND_PCM_FORMAT_S16_BE : SND_PCM_FORMAT_S16_LE;
    case 24:
      return big ? SND_PCM_FORMAT_S24_3BE : SND_PCM_FORMAT_S24_3LE;
    case 32:
      return big ? SND_PCM_FORMAT_S32_BE : SND_PCM_FORMAT_S32_LE;
    default:
      return SND_PCM_FORMAT_UNKNOWN;
  }
}

OMX_U32 omx_alsasink_frame_size(const OMX_AUDIO_PARAM_PCMMODETYPE& pcm) {
  // Widths and counts from a decoder are outside input: keep the product in 64 bits.
  uint64_t bits = uint64_t(pcm.nBitPerSample) * pcm.nChannels;
  uint64_t bytes = bits / 8;
  // 16 bits by 2 channels gives 4 bytes. A size beyond 32 bits becomes 0, which makes the buffer
  // callback drop the data.
  return bytes > 0xFFFFFFFFu ? 0 : OMX_U32(bytes);
}
