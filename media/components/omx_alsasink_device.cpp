// The ALSA sink's device: dynamic open, configuration from the PCM format, the per-buffer
// write with under-run recovery, and the format applied through SetParameter.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "components/omx_alsasink_component.h"
#include "components/omx_alsasink_pcm.h"
#include "omx/omx_base_port.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"

namespace {

constexpr const char* conDevice = "plug:soc";

struct pcm_lock {
  omx_alsasink_component_Private* p;
  explicit pcm_lock(omx_alsasink_component_Private* c) : p(c) { pthread_mutex_lock(&p->pcmMutex); }
  ~pcm_lock() { pthread_mutex_unlock(&p->pcmMutex); }
};

void close_device(omx_alsasink_component_Private* p) {
  if (p->hw_params) {
    snd_pcm_hw_params_free(p->hw_params);
    p->hw_params = nullptr;
  }
  if (p->playback_handle) {
    snd_pcm_close(p->playback_handle);
    p->playback_handle = nullptr;
  }
}

// The library's own messages are chatter: the sink says what matters itself.
__attribute__((format(printf, 5, 6))) void alsa_chatter(const char* file, int line, const char* func, int err,
                                                     const char* fmt, ...) {
  if (!soc_log_enabled(soc_log_level::debug)) return;
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  soc_log_debug("ALSA lib %s:%d:(%s) %s%s%s\n", file, line, func, text, err ? ": " : "", err ? snd_strerror(err) : "");
}

std::atomic<bool> g_soundNowhereSaid{false};

void reopen(omx_alsasink_component_Private* p) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(alsa_chatter); });
  close_device(p);
  int err = snd_pcm_open(&p->playback_handle, conDevice, SND_PCM_STREAM_PLAYBACK, 0);
  if (err < 0) {
    p->playback_handle = nullptr;
    // No card: the play goes on at the clock's pace with its sound dropped and the next
    // buffer tries again; the process says so once.
    if (!g_soundNowhereSaid.exchange(true))
      fprintf(stderr, "no sound output (%s): playing without sound\n", snd_strerror(err));
    return;
  }
  if (snd_pcm_hw_params_malloc(&p->hw_params) < 0) {
    p->hw_params = nullptr;
    fprintf(stderr, "%s: failed allocating input pPort hw parameters\n", "omx_alsasink_dynamix_setting");
    return;
  }
  p->reopenPending = 0;
}

// Sets the device up for a PCM format with the given access; the granted rate is written back
// into pcm. False when a step failed (its message printed); format, rate and channel refusals
// print and go on, as the device may still take the rest.
bool set_hw(omx_alsasink_component_Private* p, OMX_AUDIO_PARAM_PCMMODETYPE& pcm, snd_pcm_access_t access) {
  snd_pcm_t* h = p->playback_handle;
  snd_pcm_hw_params_t* hw = p->hw_params;
  int err;
  if ((err = snd_pcm_hw_params_any(h, hw)) < 0) {
    fprintf(stderr, "cannot initialize hardware parameter structure (%s)\n", snd_strerror(err));
    return false;
  }
  if ((err = snd_pcm_hw_params_set_access(h, hw, access)) < 0) {
    fprintf(stderr, access == SND_PCM_ACCESS_RW_INTERLEAVED ? "cannot set access type intrleaved (%s)\n"
                                                            : "cannot set access type non interleaved (%s)\n",
            snd_strerror(err));
    return false;
  }
  snd_pcm_format_t format = omx_alsasink_pcm_format(pcm);
  if (format == SND_PCM_FORMAT_UNKNOWN) {
    // A width the device cannot play: refused rather than played as noise.
    fprintf(stderr, "snd_pcm_hw_params_set_format error\n");
    return false;
  }
  if (snd_pcm_hw_params_set_format(h, hw, format) < 0) fprintf(stderr, "snd_pcm_hw_params_set_format error\n");
  unsigned rate = pcm.nSamplingRate;
  if (snd_pcm_hw_params_set_rate_near(h, hw, &rate, nullptr) < 0)
    fprintf(stderr, "snd_pcm_hw_params_set_rate_near error\n");
  else
    pcm.nSamplingRate = rate;
  if (snd_pcm_hw_params_set_channels(h, hw, pcm.nChannels) < 0) fprintf(stderr, "snd_pcm_hw_params_set_channels error\n");
  if ((err = snd_pcm_hw_params(h, hw)) < 0) {
    fprintf(stderr, "cannot set parameters (%s)\n", snd_strerror(err));
    return false;
  }
  if ((err = snd_pcm_prepare(h)) < 0) {
    fprintf(stderr, "cannot prepare audio interface for use (%s)\n", snd_strerror(err));
    return false;
  }
  return true;
}

bool configure(omx_alsasink_component_Private* p) {
  OMX_AUDIO_PARAM_PCMMODETYPE pcm;
  {
    pcm_lock g(p);
    pcm = p->sPCMModeParam;
  }
  soc_log_info("alsa configure setting!!!! %d %d\n", int(pcm.nSamplingRate), int(pcm.nChannels));
  if (!set_hw(p, pcm, SND_PCM_ACCESS_RW_INTERLEAVED)) return false;
  pcm_lock g(p);
  p->sPCMModeParam.nSamplingRate = pcm.nSamplingRate;
  return true;
}

void write_frames(omx_alsasink_component_Private* p, OMX_BUFFERHEADERTYPE* header, OMX_U32 frame_size) {
  snd_pcm_t* h = p->playback_handle;
  // The device reads frames of its own set-up; counting them by that size never reads past
  // the buffer's data when a new format is still waiting to be configured.
  ssize_t device_frame = snd_pcm_frames_to_bytes(h, 1);
  if (device_frame <= 0) device_frame = frame_size;
  snd_pcm_uframes_t total = header->nFilledLen / OMX_U32(device_frame);
  snd_pcm_uframes_t offset = 0;
  while (offset < total) {
    snd_pcm_sframes_t n = snd_pcm_writei(h, header->pBuffer + offset * device_frame, total - offset);
    if (n == -EPIPE) {
      fprintf(stderr, "ALSA Underrun..\n");
      snd_pcm_prepare(h);
      continue;
    }
    if (n < 0) {
      fprintf(stderr, "Cannot send any data to the audio device %s (%s)\n", "default", snd_strerror(int(n)));
      fprintf(stderr, "IB FilledLen=%d,totalBuffer=%d,frame size=%d,offset=%d\n", int(header->nFilledLen),
              int(total - offset), int(device_frame), int(offset));
      return;
    }
    offset += snd_pcm_uframes_t(n);
  }
}

}  // namespace

void omx_alsasink_dynamix_setting(OMX_COMPONENTTYPE* component) {
  auto* p = omx_component_private<omx_alsasink_component_Private>(component);
  if (p->reopenPending) {
    reopen(p);
    if (p->reopenPending) return;
  }
  if (p->reconfigurePending && p->playback_handle && p->hw_params && configure(p)) {
    p->reconfigurePending = 0;
    p->configured = 1;
  }
}

void omx_alsasink_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header) {
  auto* p = omx_component_private<omx_alsasink_component_Private>(component);
  omx_alsasink_dynamix_setting(component);
  base_port_Record* clock = p->ports[ALSASINK_CLOCK_PORT];
  if (base_port_is_tunnelled(clock) && !p->ports[ALSASINK_AUDIO_PORT]->bFlushing &&
      p->transientState != TRANSIENT_EXECUTING_TO_IDLE && header->nFlags != OMX_BUFFERFLAG_EOS) {
    if (!omx_alsasink_component_ClockPortHandleFunction(p, header)) {
      header->nFilledLen = 0;
      return;
    }
  }
  OMX_U32 frame_size;
  {
    pcm_lock g(p);
    frame_size = omx_alsasink_frame_size(p->sPCMModeParam);
  }
  if (p->playback_handle != nullptr) {
    if (frame_size == 0 || header->nFilledLen < frame_size)
      fprintf(stderr, "Ouch!! In %s input buffer filled len(%d) less than frame size(%d)\n",
              "omx_alsasink_component_BufferMgmtCallback", int(header->nFilledLen), int(frame_size));
    else
      write_frames(p, header, frame_size);
  }
  header->nFilledLen = 0;
}

OMX_ERRORTYPE omx_alsasink_apply_pcm(omx_alsasink_component_Private* p, OMX_AUDIO_PARAM_PCMMODETYPE* pcm) {
  {
    pcm_lock g(p);
    p->sPCMModeParam = *pcm;
  }
  // No device yet: the record waits for the next open.
  if (p->playback_handle == nullptr || p->hw_params == nullptr) return OMX_ErrorNone;
  snd_pcm_access_t access = pcm->bInterleaved == OMX_TRUE ? SND_PCM_ACCESS_RW_INTERLEAVED : SND_PCM_ACCESS_RW_NONINTERLEAVED;
  if (!set_hw(p, *pcm, access)) return OMX_ErrorHardware;
  pcm_lock g(p);
  p->sPCMModeParam.nSamplingRate = pcm->nSamplingRate;
  return OMX_ErrorNone;
}

void omx_alsasink_close_device(omx_alsasink_component_Private* p) { close_device(p); }
