/*
 * Plays blocks of samples on an ALSA playback device that is opened and configured on demand.
 * Callers change the fields of spdif_alsa_t and raise reopen or reconfigure; the next
 * spdif_alsa_write carries out those steps, opening first, then writes the block. Each flag is
 * cleared only after its step succeeded, so a failed step is tried again with the next block. The
 * ALSA calls go through g_spdifAlsa, the table that can be exchanged.
 */
#include "spdif_alsa.h"

#include <cerrno>

#include "soc_log.h"

namespace {

int hw_params_malloc(snd_pcm_hw_params_t** p) { return snd_pcm_hw_params_malloc(p); }
void hw_params_free(snd_pcm_hw_params_t* p) { snd_pcm_hw_params_free(p); }

// The entries are positional: their order must be that of the members of spdif_alsa_ops_t.
constexpr spdif_alsa_ops_t conLibrary = {
    snd_pcm_open,
    snd_pcm_close,
    snd_pcm_reset,
    hw_params_malloc,
    hw_params_free,
    snd_pcm_hw_params_any,
    snd_pcm_hw_params_set_access,
    snd_pcm_hw_params_set_format,
    snd_pcm_hw_params_set_rate_near,
    snd_pcm_hw_params_set_channels,
    snd_pcm_hw_params,
    snd_pcm_prepare,
    snd_pcm_writei,
};

// Big-endian samples are taken as 16-bit whatever bits says; 24 selects the packed layout of 3
// bytes per sample, which agrees with the frame size in spdif_alsa_write.
snd_pcm_format_t format_of(const spdif_alsa_t* a) {
  if (a->endian != 1) return SND_PCM_FORMAT_S16_BE;
  return a->bits == 24 ? SND_PCM_FORMAT_S24_3LE : SND_PCM_FORMAT_S16_LE;
}

int reopen(spdif_alsa_t* a) {
  const spdif_alsa_ops_t& o = g_spdifAlsa;
  spdif_alsa_close(a);
  const char* name = a->mode == 2 ? SPDIF_RAW_DEVICE : SPDIF_PCM_DEVICE;
  soc_log_info(a->mode == 2 ? "hw:0,1\n" : "alsa open plug:soc_spdif\n");
  if (o.open(&a->handle, name, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    a->handle = nullptr;
    soc_log_error("snd pcm open error!!!!! \n");
    return -1;
  }
  if (o.hw_params_malloc(&a->params) < 0) {
    a->params = nullptr;
    soc_log_error("snd_pcm_hw_params_malloc error!!!!! \n");
    return -1;
  }
  a->reopen = false;
  return 0;
}

int configure(spdif_alsa_t* a) {
  const spdif_alsa_ops_t& o = g_spdifAlsa;
  if (o.hw_params_any(a->handle, a->params) < 0) {
    soc_log_error("snd_pcm_hw_params_any error!!!!! \n");
    return -1;
  }
  if (o.hw_params_set_access(a->handle, a->params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
    soc_log_error("snd_pcm_hw_params_set_access error!!!!! \n");
    return -1;
  }
  if (o.hw_params_set_format(a->handle, a->params, format_of(a)) < 0)
    soc_log_error("snd_pcm_hw_params_set_format error!!!!! \n");
  // ALSA writes the rate it chose into this copy. The state keeps the requested rate, so comparing
  // it with the next block does not report a change.
  unsigned int rate = a->sample_rate;
  if (o.hw_params_set_rate_near(a->handle, a->params, &rate, nullptr) < 0)
    soc_log_error("snd_pcm_hw_params_set_rate_near error!!!!! \n");
  soc_log_info("Spdif_Thread_S->channel %d\n", int(a->channels));
  if (o.hw_params_set_channels(a->handle, a->params, a->channels) < 0)
    soc_log_error("snd_pcm_hw_params_set_channels error!!!!! \n");
  if (o.hw_params(a->handle, a->params) < 0) {
    soc_log_error("snd_pcm_hw_params error!!!!! \n");
    return -1;
  }
  if (o.prepare(a->handle) < 0) {
    soc_log_error("snd_pcm_prepare error!!!!! \n");
    return -1;
  }
  a->reconfigure = false;
  return 0;
}

}  // namespace

spdif_alsa_ops_t g_spdifAlsa = conLibrary;
const spdif_alsa_ops_t& spdif_alsa_library() { return conLibrary; }

// Handle and parameters are tested separately because reopen may fail between the two. Both end up
// null, which makes a second call harmless.
void spdif_alsa_close(spdif_alsa_t* a) {
  const spdif_alsa_ops_t& o = g_spdifAlsa;
  if (a->handle) o.reset(a->handle);
  if (a->params) o.hw_params_free(a->params);
  if (a->handle) o.close(a->handle);
  a->handle = nullptr;
  a->params = nullptr;
}

int spdif_dynamic_alsa_setting(spdif_alsa_t* a) {
  if (a->reopen && reopen(a) < 0) return -1;
  if (a->reconfigure && (!a->handle || configure(a) < 0)) return -1;
  return 0;
}

void spdif_alsa_write(spdif_alsa_t* a, const uint8_t* data, uint32_t size) {
  // Bytes per frame: 2 channels of 16 bits give 4, of 24 bits give 6. A trailing part of a frame
  // is not written: 1023 bytes at 4 per frame are 255 frames.
  const uint32_t frame = a->channels * a->bits / 8;
  if (frame == 0 || frame > size) {
    soc_log_error("framsize size error!!!!\n");
    return;
  }
  spdif_dynamic_alsa_setting(a);
  if (!a->handle) {
    a->reopen = true;  // dropped; the next block opens again
    return;
  }
  snd_pcm_uframes_t left = size / frame;
  while (left > 0) {
    const snd_pcm_sframes_t n = g_spdifAlsa.writei(a->handle, data, left);
    // -EPIPE is an underrun: once prepare succeeds, the same frames are written again.
    if (n == -EPIPE && g_spdifAlsa.prepare(a->handle) >= 0) continue;
    if (n <= 0) {
      soc_log_error("spdif alsa write fail!!!..\n");
      return;
    }
    data += snd_pcm_uframes_t(n) * frame;
    // Clamped so that the unsigned count cannot wrap below zero.
    left -= snd_pcm_uframes_t(n) < left ? snd_pcm_uframes_t(n) : left;
  }
}
