// The music player's playback engine: one process-wide record, one OpenMAX IL graph per file
// (demuxer, decoder, equaliser, ALSA sink; or reader-decoder, equaliser, sink), built at open
// and torn down at stop, with its codec-kit instance. Every operation runs on the caller's
// thread; the components' threads only record completions and report the end of a track.
// Results are 0 or a 32-bit code (the engine's 0x9000xxxx codes, a component's 0x8000xxxx).
#pragma once

#include <atomic>
#include <cstdint>

#include "cdk/cdk_types.h"
#include "cdk/cdmx_types.h"
#include "omx/omx_client.h"
#include "omx/omx_il.h"
#include "soc_audio_omx_done.h"

inline constexpr uint32_t SOC_AUDIO_ERROR_FILENAME = 0x90000001;   // the file name was not taken
inline constexpr uint32_t SOC_AUDIO_ERROR_TUNNEL = 0x9000000C;
inline constexpr uint32_t SOC_AUDIO_ERROR_CLOCKPORT = 0x90000013;  // the sink's clock port stayed on
inline constexpr uint32_t SOC_AUDIO_ERROR_TIME = 0x90000015;       // the decoder gave no time
inline constexpr uint32_t SOC_AUDIO_ERROR_STATE_TIMEOUT = 0x90000016;
inline constexpr uint32_t SOC_AUDIO_ERROR_IDLE = 0x90000017;
inline constexpr uint32_t SOC_AUDIO_ERROR_FILE = 0x9000001A;       // missing or empty file
inline constexpr uint32_t SOC_AUDIO_ERROR_EXTRAMODE = 0x9000001C;
inline constexpr uint32_t SOC_AUDIO_ERROR_CODEC_OPEN = 0x9000001D;  // end codes of a stream
inline constexpr uint32_t SOC_AUDIO_ERROR_DECODING = 0x9000001E;
inline constexpr uint32_t SOC_AUDIO_ERROR_CONTENT = 0x90001000;    // no music file, or no kit
inline constexpr int SOC_AUDIO_PATH_SIZE = 1024;
inline constexpr int SOC_AUDIO_WAIT_MS = 3000;  // bound of every command wait
inline constexpr int SOC_AUDIO_USER_BANDS = 5;

// Graph slots.
enum : int { SOC_AUDIO_SLOT_PARSER = 0, SOC_AUDIO_SLOT_DECODER = 1, SOC_AUDIO_SLOT_SINK = 2, SOC_AUDIO_SLOT_EQ = 3,
             SOC_AUDIO_SLOTS = 4 };
static_assert(SOC_AUDIO_SLOTS <= OMX_CLIENT_SLOTS);

// Engine states: the OpenMAX IL state plus one.
enum : int32_t {
  SOC_AUDIO_STATE_NONE = 0,
  SOC_AUDIO_STATE_LOADED = 1,
  SOC_AUDIO_STATE_IDLE = 3,
  SOC_AUDIO_STATE_EXECUTING = 4,
  SOC_AUDIO_STATE_PAUSED = 5,
};

// Engine codec numbers (7, 8, 9 and 13 only exist by extension, on the player's side).
enum : int32_t {
  SOC_AUDIO_CODEC_NONE = 0,
  SOC_AUDIO_CODEC_MP3 = 1,
  SOC_AUDIO_CODEC_WAV = 2,
  SOC_AUDIO_CODEC_WMA = 4,
  SOC_AUDIO_CODEC_OGG = 5,
  SOC_AUDIO_CODEC_AAC = 6,
  SOC_AUDIO_CODEC_MP2 = 10,
  SOC_AUDIO_CODEC_APE = 11,
  SOC_AUDIO_CODEC_FLAC = 12,
  SOC_AUDIO_CODEC_BSAC = 14,
  SOC_AUDIO_CODEC_COOK = 15,
  SOC_AUDIO_CODEC_READER = 16,
};

// Component tables: kind (not read), then up to ten {role, init} pairs ended by role 0.
enum : uint32_t { SOC_AUDIO_ROLE_DEMUXER = 1, SOC_AUDIO_ROLE_READER = 2, SOC_AUDIO_ROLE_DECODER = 3,
                  SOC_AUDIO_ROLE_EQ = 4, SOC_AUDIO_ROLE_SINK = 5 };
inline constexpr int SOC_AUDIO_TABLE_ENTRIES = 10;
struct soc_audio_component_entry {
  uint32_t role;
  omx_client_init_fn init;
};
struct soc_audio_component_table {
  uint32_t kind;
  soc_audio_component_entry entries[SOC_AUDIO_TABLE_ENTRIES + 1];
};
extern const soc_audio_component_table AUDIO_DEC_Contents;
extern const soc_audio_component_table AUDIO_READER_DEC_Contents;
// The tables the engine creates its components from (the two above; tests put their own).
extern const soc_audio_component_table* g_soc_audio_dec_contents;
extern const soc_audio_component_table* g_soc_audio_reader_dec_contents;

// The S/PDIF output the engine starts at every open and asks to stop at every stop; a frame of
// the decoder's event 7 goes to frame (its data is the decoder's frame record). Empty slots do
// nothing (tests empty them; soc_audio_spdif_output.cpp fills them with the S/PDIF thread).
struct soc_audio_spdif_ops {
  void (*init)();
  void (*stop_request)();
  void (*frame)(const void* frame_info);
};
extern soc_audio_spdif_ops g_soc_audio_spdif_ops;

// The engine record. Its graph slots hold the handles; each component's completions are kept
// in its own record (soc_audio_done).
struct OMX_Audio_Dec_AppPriv : omx_client_graph {
  soc_audio_done done[SOC_AUDIO_SLOTS];
  OMX_HANDLETYPE& parser = handle[SOC_AUDIO_SLOT_PARSER];
  OMX_HANDLETYPE& decoder = handle[SOC_AUDIO_SLOT_DECODER];
  OMX_HANDLETYPE& sink = handle[SOC_AUDIO_SLOT_SINK];
  OMX_HANDLETYPE& equalizer = handle[SOC_AUDIO_SLOT_EQ];
  void* cdk_handle = nullptr;
  cdk_service_table_t service{};
  std::atomic<uint32_t> decoder_error{0};  // the decoder's last error during a state change
  char path[SOC_AUDIO_PATH_SIZE] = {};
  int32_t codec = 0;
  // Stream fields: written by the format event during Loaded -> Idle, read after it.
  std::atomic<uint32_t> total_time{0};
  std::atomic<uint32_t> current_time{0};
  std::atomic<int32_t> bits_per_sample{0};
  std::atomic<int32_t> bit_rate{0};
  std::atomic<int32_t> channels{0};
  std::atomic<int32_t> sample_rate{0};
  int32_t seek_step = 1500;
  int32_t eq_mode = 0;
  uint8_t user_eq[SOC_AUDIO_USER_BANDS] = {};
  std::atomic<int32_t> state{0};
  int32_t extra_mode = 0;
  uint32_t last_error = 0;
  void* player = nullptr;
  std::atomic<bool> end_reported{false};  // the track's end went to the player
};

// The process-wide record; null while none exists.
extern OMX_Audio_Dec_AppPriv* g_pOMX_Audio_Dec_AppPriv;

// The player's end-of-track entry, called on the sink's thread once per open.
void consel_audio_onplayend(void* player, uint32_t code, OMX_Audio_Dec_AppPriv* engine);

// Life of the record.
void soc_audio_omx_socdec_init(void* player);
void soc_audio_omx_socdec_deinit();
// The path's length, or -1 (path kept) at SOC_AUDIO_PATH_SIZE bytes or more.
int soc_audio_omx_socdec_set_filepath(const char* path);
void soc_audio_omx_socdec_set_codec(int32_t codec);

// A file.
uint32_t soc_audio_omx_socdec_open(int32_t start_ms);
uint32_t soc_audio_omx_socdec_play(int32_t start_ms);
void soc_audio_omx_socdec_pause();
uint32_t soc_audio_omx_socdec_resume();
void soc_audio_omx_socdec_stop();
void soc_audio_omx_socdec_seek(int32_t ms);
void soc_audio_omx_socdec_set_seek_time(int32_t ms);
void soc_audio_omx_socdec_ff_seek();
void soc_audio_omx_socdec_rew_seek();

// Times and stream fields.
uint32_t soc_audio_omx_socdec_get_current_time();
uint32_t soc_audio_omx_socdec_update_current_time();
uint32_t soc_audio_omx_socdec_get_total_time();
int32_t soc_audio_omx_socdec_get_bitpersample();
int32_t soc_audio_omx_socdec_get_channel();
int32_t soc_audio_omx_socdec_get_frequency();
int32_t soc_audio_omx_socdec_get_bitrate();
int32_t soc_audio_omx_socdec_get_state();
void soc_audio_omx_socdec_set_state(int32_t state);
uint32_t soc_audio_omx_socdec_get_error();

// Equaliser, decoder modes, spectrum.
void soc_audio_omx_socdec_set_eq_mode(int32_t mode);
int32_t soc_audio_omx_socdec_get_eq_mode();
// The five user band values applied in mode 5 at every open.
void soc_audio_omx_socdec_set_user_eq(const uint8_t bands[SOC_AUDIO_USER_BANDS]);
uint32_t soc_audio_omx_socdec_eq_set_mode(int32_t sample_rate, const uint8_t bands[SOC_AUDIO_USER_BANDS]);
uint32_t soc_audio_omx_socdec_set_extramode(int32_t mode);
void soc_audio_omx_socdec_set_extra(int32_t mode);
uint32_t soc_audio_omx_socdec_language_set(int32_t mode);
uint32_t soc_audio_omx_socdec_get_power_spectrum(int32_t left[16], int32_t right[16]);
// The display bands of one channel from the decoder's 16 values at a sample rate.
void soc_audio_omx_spectrum_bins(const uint32_t in[16], int32_t sample_rate, int32_t out[16]);
uint32_t soc_audio_omx_socdec_get_energyofvolume(int32_t* left, int32_t* right);

// Operations nothing in the system calls: a port command with its wait, the scan settings
// (-1 on refusal), the timing log's start, the decoder's S/PDIF mode, Executing -> Idle.
OMX_ERRORTYPE soc_audio_omx_socdec_port_enable(int slot, OMX_U32 port);
OMX_ERRORTYPE soc_audio_omx_socdec_port_disable(int slot, OMX_U32 port);
int soc_audio_omx_socdec_scan(int32_t count_mode, int32_t count);
void soc_audio_omx_socdec_start_measure();
void soc_audio_omx_socdec_set_spdif(int32_t mode);
void soc_audio_omx_socdec_statechange_from_execute_to_idle();

// Tables and codecs.
// The engine codec of a kit audio codec (0 for what the player does not play).
int32_t soc_audio_omx_codec_of_kit(int kit_codec);
bool soc_audio_omx_has_parser(int32_t codec);
const soc_audio_component_table* soc_audio_omx_socdec_get_components_of_contents();
omx_client_init_fn soc_audio_omx_socdec_get_components(const soc_audio_component_table* table, uint32_t role);
// The engine codec of the stored path's content (0 when it cannot be played).
int32_t soc_audio_omx_socdec_get_content_info(const char* path);
