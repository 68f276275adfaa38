// The recording engine: the ALSA source, the codec-kit encoder and the file writer as one
// OpenMAX IL graph, driven through their states for one recording at a time, and the
// recording time the free space allows. One engine record per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "cdk/cdk_types.h"
#include "omx/omx_client.h"

// Graph slots.
enum : int { SOC_ENC_SLOT_SOURCE = 0, SOC_ENC_SLOT_ENCODER = 1, SOC_ENC_SLOT_WRITER = 2, SOC_ENC_SLOTS = 3 };
// Codecs.
enum : int32_t { SOC_ENC_MP3 = 1, SOC_ENC_PCM = 2, SOC_ENC_ADPCM = 3, SOC_ENC_WMA = 4, SOC_ENC_AAC = 5 };
// Engine states.
enum : int32_t {
  SOC_ENC_STATE_NONE = 0,
  SOC_ENC_STATE_LOADED = 1,
  SOC_ENC_STATE_TUNNELLED = 2,
  SOC_ENC_STATE_IDLE = 3,
  SOC_ENC_STATE_EXECUTING = 4,
  SOC_ENC_STATE_PAUSED = 5,
};
inline constexpr unsigned SOC_ENC_WAIT_SECONDS = 3;  // bound of every command and of the end
inline constexpr size_t SOC_ENC_PATH_SIZE = 1024;

// The free-space record: the mount table and the sizes of the last look.
struct soc_enc_freespace {
  FILE* mounts;
  uint64_t total_kb;
  uint64_t free_kb;
};

struct OMX_Audio_Enc_AppPriv : omx_client_graph {
  tsem_t* eofSem;  // the writer has taken the end of the stream
  char filepath[SOC_ENC_PATH_SIZE];
  int32_t codec;
  std::atomic<uint32_t> recordedms;
  uint32_t remainsec;
  int32_t bitrateindex;
  int32_t channels;
  int32_t frequency;
  std::atomic<int32_t> state;
  std::atomic<int32_t> pcmlevel;
  soc_enc_freespace freespace;
  void* cdk_handle;
  cdk_service_table_t service;
};

extern OMX_Audio_Enc_AppPriv* g_pOMX_Audio_Enc_AppPriv;
// The engine's components by role (1 source, 2 encoder, 3 writer; kind 2 first, role 0 last).
struct soc_enc_component_entry {
  int role;
  omx_client_init_fn init;
};
extern const soc_enc_component_entry SOC_ENC_Contents[5];
const soc_enc_component_entry* soc_audio_omx_socenc_get_components(const soc_enc_component_entry* table, int role);

// Life of the record.
int soc_audio_omx_socenc_init();
void soc_audio_omx_socenc_deinit();
// Setters; the path setter answers the path's length, or -1 (path unchanged) at 1024 bytes or more.
void soc_audio_omx_socenc_set_codec(int32_t codec);
void soc_audio_omx_socenc_set_bitrate(int32_t index);
void soc_audio_omx_socenc_set_channel(int32_t channels);
void soc_audio_omx_socenc_set_frequency(int32_t frequency);
void soc_audio_omx_socenc_set_state(int32_t state);
int soc_audio_omx_socenc_set_filepath(const char* path);
// Getters.
int32_t soc_audio_omx_socenc_get_state();
uint32_t soc_audio_omx_socenc_get_current_time();
uint32_t soc_audio_omx_socenc_update_current_time();
uint32_t soc_audio_omx_socenc_get_remain_time();
uint64_t soc_audio_omx_socenc_get_remain_size();
uint32_t soc_audio_omx_socenc_update_remain_time();
int32_t soc_audio_omx_socenc_get_pcmaverage();

// One recording: 1 once recording, 0 (graph torn down, state 0) when a step failed.
int soc_audio_omx_socenc_Start();
int soc_audio_omx_socenc_pause();
int soc_audio_omx_socenc_resume();
// 1 when the writer took the end of the stream; the graph and the kit are closed either way.
int soc_audio_omx_socenc_stop();
void soc_audio_omx_socenc_close();
OMX_ERRORTYPE soc_audio_omx_socenc_port_enable(int slot, OMX_U32 port);
OMX_ERRORTYPE soc_audio_omx_socenc_port_disable(int slot, OMX_U32 port);

// Writes value to every channel of the boolean or enumerated control numid of card device.
// 0, or the ALSA error.
int soc_audio_omx_socenc_device_info(const char* device, unsigned numid, long value);
// The sound card's input switches: line in (1) or the microphone (2); other values change nothing.
enum : int { SOC_ENC_INPUT_LINE_IN = 1, SOC_ENC_INPUT_MIC = 2 };
void soc_audio_omx_socenc_route_input(int input);

// The tables (soc_audio_omx_socenc_tables.cpp).
struct soc_enc_capture_format {
  uint32_t channels;
  uint32_t rate;
};
soc_enc_capture_format soc_audio_omx_socenc_capture_format(int32_t codec, int32_t index);
// Codec-kit encoder number of a codec; -1 for codecs without an encoder here (PCM, ADPCM).
int32_t soc_audio_omx_socenc_kit_encoder(int32_t codec);
// kbit/s of a codec at an index; 0 for a codec outside 1-5.
uint32_t soc_audio_omx_socenc_kbps(int32_t codec, int32_t index);
// Seconds of recording free kB allow at kbps, one MiB kept free; 0 without a rate.
uint32_t soc_audio_omx_socenc_remain_seconds(uint64_t free_kb, uint32_t kbps);
// The free-space record filled from statfs of path; false when statfs fails.
bool Get_Size(soc_enc_freespace* fs, const char* path);
