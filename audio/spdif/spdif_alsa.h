// The ALSA calls of the S/PDIF thread, behind a table that tests may change (partial writes, a
// failing prepare), and the device set-up and write of one block.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

struct spdif_alsa_ops_t {
  int (*open)(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode);
  int (*close)(snd_pcm_t* pcm);
  int (*reset)(snd_pcm_t* pcm);
  int (*hw_params_malloc)(snd_pcm_hw_params_t** params);
  void (*hw_params_free)(snd_pcm_hw_params_t* params);
  int (*hw_params_any)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
  int (*hw_params_set_access)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access);
  int (*hw_params_set_format)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format);
  int (*hw_params_set_rate_near)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* rate, int* dir);
  int (*hw_params_set_channels)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int channels);
  int (*hw_params)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
  int (*prepare)(snd_pcm_t* pcm);
  snd_pcm_sframes_t (*writei)(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t frames);
};
// The library's functions.
extern spdif_alsa_ops_t g_spdifAlsa;
const spdif_alsa_ops_t& spdif_alsa_library();

inline constexpr const char* SPDIF_PCM_DEVICE = "plug:soc_spdif";
inline constexpr const char* SPDIF_RAW_DEVICE = "hw:0,1";

// What the device is set up for and what the next write needs.
struct spdif_alsa_t {
  uint32_t mode;  // 0 none yet, 1 PCM, 2 IEC 61937 bursts
  uint32_t channels;
  uint32_t endian;  // 1 little-endian
  uint32_t sample_rate;
  uint32_t bits;
  snd_pcm_t* handle;
  snd_pcm_hw_params_t* params;
  bool reopen;       // close and open the device before the next write
  bool reconfigure;  // set the hardware parameters before the next write
};

// Opens and configures as the flags ask: 0, or -1 with the flags left for the next block.
int spdif_dynamic_alsa_setting(spdif_alsa_t* a);
// Writes size bytes of whole frames; a block is dropped while no device is open.
void spdif_alsa_write(spdif_alsa_t* a, const uint8_t* data, uint32_t size);
// Closes the device and frees the parameters.
void spdif_alsa_close(spdif_alsa_t* a);
