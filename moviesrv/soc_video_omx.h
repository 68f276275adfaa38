// The video engine: the OpenMAX IL client of the server. One process-wide context per play; the
// probe, the graph's life cycle and the playback control all work on it. Results are 0 or a
// 32-bit error code (the engine's 0x9000xxxx codes or a component's 0x8000xxxx code).
#pragma once

#include <cstdint>

#include "cdk/cdk_types.h"
#include "cdk/cdmx_types.h"
#include "omx/omx_client.h"
#include "omx/omx_core.h"
#include "omx/omx_il.h"
#include "omx/omx_tsem.h"

inline constexpr uint32_t SOC_VIDEO_ERROR_CONTAINER = 0x90001000;      // container not supported
inline constexpr uint32_t SOC_VIDEO_ERROR_MPG_VIDEO = 0x90001001;      // program stream without MPEG-2 video
inline constexpr uint32_t SOC_VIDEO_ERROR_VIDEO_CODEC = 0x90001002;    // video codec not supported
inline constexpr uint32_t SOC_VIDEO_ERROR_SIZE = 0x90001003;           // picture size out of range
inline constexpr uint32_t SOC_VIDEO_ERROR_NO_FOURCC = 0x90001005;
inline constexpr uint32_t SOC_VIDEO_ERROR_DMX_OPEN = 0x90001007;
inline constexpr uint32_t SOC_VIDEO_ERROR_DMX_INFO = 0x90001008;
inline constexpr uint32_t SOC_VIDEO_ERROR_NO_FRAME = 0x9000100a;
inline constexpr uint32_t SOC_VIDEO_ERROR_VDEC_OPEN = 0x9000100b;
inline constexpr uint32_t SOC_VIDEO_ERROR_SEQ_HEADER = 0x9000100c;
inline constexpr uint32_t SOC_VIDEO_ERROR_CDK_CREATE = 0x9000100d;
inline constexpr uint32_t SOC_VIDEO_ERROR_CDK_SERVICE = 0x9000100e;
inline constexpr uint32_t SOC_VIDEO_ERROR_COMPONENTS = 0x9000000b;
inline constexpr uint32_t SOC_VIDEO_ERROR_TUNNEL = 0x9000000c;
inline constexpr uint32_t SOC_VIDEO_ERROR_CONFIG = 0x9000000d;
inline constexpr uint32_t SOC_VIDEO_ERROR_WINDOW = 0x90000011;
inline constexpr uint32_t SOC_VIDEO_ERROR_NOT_ALLOWED = 0x90001013;
inline constexpr int SOC_VIDEO_PATH_SIZE = 1024;

// Application states.
enum : int32_t {
  SOC_APP_CLOSED = 0,
  SOC_APP_OPENED = 1,
  SOC_APP_PLAYING = 3,
  SOC_APP_PAUSED = 4,
  SOC_APP_PAUSE_LIKE_OPENED = 5,
  SOC_APP_SCANNING = 6,
};

// The six components of a graph, as slots of the context's client graph.
enum soc_video_slot : int {
  SOC_SLOT_DEMUXER = 0,
  SOC_SLOT_CLOCK = 1,
  SOC_SLOT_VDEC = 2,
  SOC_SLOT_RENDERER = 3,
  SOC_SLOT_ADEC = 4,
  SOC_SLOT_SINK = 5,
  SOC_SLOTS = 6,
};
static_assert(SOC_SLOTS <= OMX_CLIENT_SLOTS);

// The stream selection the console keeps for the next open.
struct soc_video_select_stream_t {
  uint32_t zero;
  uint32_t video_id;
  uint32_t audio_id;
  uint32_t words[2];
};
static_assert(sizeof(soc_video_select_stream_t) == 20);

// The engine context (one allocation, zero at creation). Its graph slots (soc_video_slot order)
// hold the components, their command semaphores and the commands in flight.
struct OMX_Video_Dec_AppPriv : omx_client_graph {
  tsem_t* eos_sem;  // a thumbnail frame is out
  // The slots' components by name.
  OMX_HANDLETYPE& demuxer = handle[SOC_SLOT_DEMUXER];
  OMX_HANDLETYPE& vdec = handle[SOC_SLOT_VDEC];
  OMX_HANDLETYPE& renderer = handle[SOC_SLOT_RENDERER];
  OMX_HANDLETYPE& adec = handle[SOC_SLOT_ADEC];
  OMX_HANDLETYPE& sink = handle[SOC_SLOT_SINK];
  OMX_HANDLETYPE& clock = handle[SOC_SLOT_CLOCK];
  uint32_t total_time;     // ms
  uint32_t current_time;   // ms
  uint32_t seek_time;      // ms
  int32_t graph_state;     // 0 none, 1 Loaded, 2 Idle, 3 Executing, 4 Pause
  int32_t display_mode;    // renderer display mode last sent; 2 at creation
  int32_t eof_reported;
  char path[SOC_VIDEO_PATH_SIZE];
  int32_t container;
  int32_t video_codec;     // -3 before a probe
  int32_t audio_codec;     // -4 before a probe
  uint32_t duration;       // ms
  int32_t first_media_time;  // -1 until the first non-zero reading
  uint32_t fourcc, width, height, frame_rate;
  uint32_t profile, level;
  uint32_t max_bitrate, avg_bitrate;
  uint32_t frame_buffer_delay;
  uint32_t audio_tag, sample_rate, bits_per_sample, channels;
  void* cdk_handle;
  cdk_service_table_t service;
  cdmx_info_t info;
  soc_video_select_stream_t select_stream;
  int32_t select_pending;
  int32_t app_state;
  float play_speed;
  int32_t no_audio;
  int32_t seekable;
  int32_t thumbnail_mode;
  int32_t video_input_index, demuxer_output_index;
  int32_t accurate_seek;
  int32_t step_status, search_status;
  int32_t tvout_on;
  uint32_t last_key_time;  // ms
  uint32_t start_time;     // ms of the open; reported times count from it
  // Kept by the console for the next open: {left, top, width, height}.
  int32_t window_pending;
  uint32_t window[4];
};

// The process-wide context; null while none exists.
extern OMX_Video_Dec_AppPriv* g_pOMX_Video_Dec_AppPriv;
// The server's component table.
extern const ComponentListEntry ComponentList[];
// The table the engine creates its components from (ComponentList; tests put their own).
extern const ComponentListEntry* g_soc_video_component_table;

// Context.
int soc_video_omx_socdec_initialize();
void soc_video_omx_socdec_deinitialize();
// The path's length, or -1 when it has SOC_VIDEO_PATH_SIZE bytes or more.
int soc_video_omx_socdec_set_filepath(const char* path);
void soc_video_omx_socdec_apppriv_init();

// Kit, container and probe.
int soc_video_omx_socdec_cdk_init();
void soc_video_omx_socdec_cdk_deinit();
int soc_video_omx_socdec_cdk_dmx_init(const char* path);
void soc_video_omx_socdec_cdk_dmx_deinit();
int soc_video_omx_socdec_get_video_info(const char* path);
// The containers that report their last key frame (MKV, MP4, AVI, ASF, RMFF, FLV).
bool soc_video_omx_has_last_key(int container);
int find_seq_header(const uint8_t* bytes, int video_codec);
// The stream checks of the probe over the stream information, in their order; 0 or the error.
// Sets *audio_codec (1 in place of an unsupported one) and *no_audio.
int soc_video_omx_check_stream(const cdmx_info_t* info, int container, int video_codec, int* audio_codec,
                               int* no_audio);

// Graph life cycle.
OMX_ERRORTYPE soc_video_omx_socdec_gethandle(OMX_HANDLETYPE* handle, const char* name, OMX_PTR app_data,
                                             OMX_CALLBACKTYPE* callbacks);
int soc_video_omx_socdec_loadcomponent();
void soc_video_omx_socdec_freehandle(OMX_HANDLETYPE handle);
void soc_video_omx_socdec_freecomponent();
int soc_video_omx_socdec_setuptunnel();
int soc_video_omx_socdec_makestate_idle();
int soc_video_omx_socdec_makestate_executing();
int soc_video_omx_socdec_makestate_executing2idle();
int soc_video_omx_socdec_makestate_loaded();
int soc_video_omx_socdec_makestate_loaded2idle();
int soc_video_omx_socdec_makestate_pause();
void soc_video_omx_socdec_set_state(int state);
int soc_video_omx_socdec_get_state();
int soc_video_omx_socdec_dyanmic_alsa_open(int spdif_mode, int send);
int soc_video_omx_socdec_open(const char* path, uint32_t start_ms);
// 0 after tearing an open graph down, 1 when already closed.
int soc_video_omx_socdec_close();

// Playback control.
int soc_video_omx_socdec_play(uint32_t start_ms);
int soc_video_omx_socdec_pause(uint32_t ms);
int soc_video_omx_socdec_seek(int ms);
void soc_video_omx_socdec_stop();
int soc_video_omx_socdec_set_playspeed(float speed);
int soc_video_omx_socdec_settimeposition(uint32_t ms);
void soc_video_omx_socdec_set_accurate_seek_mode(int mode);
void soc_video_omx_socdec_set_stepcount(int n);
int soc_video_omx_socdec_set_skipframenum(int n);
int soc_video_omx_socdec_set_dispframetime(int ms);
void soc_video_omx_socdec_force_AVsync();
void soc_video_omx_socdec_set_fbsink_discardframe();
void soc_video_omx_socdec_check_first_output();
uint32_t soc_video_omx_socdec_get_keyframepts();
int soc_video_omx_socdec_gettimeposition(uint32_t* ms);
void soc_video_omx_socdec_update_current_time();
uint32_t soc_video_omx_socdec_get_current_time();
void soc_video_omx_socdec_update_total_time();
uint32_t soc_video_omx_socdec_get_total_time();
int soc_video_omx_socdec_getduration(uint32_t* ms);
void soc_video_omx_socdec_set_appstate(int state);
int soc_video_omx_socdec_get_appstate();
int soc_video_omx_socdec_get_is_seekable();
int soc_video_omx_socdec_get_is_noaudio();
void soc_video_omx_socdec_set_seek_time(uint32_t ms);
void soc_video_omx_socdec_reset_eof_flag();
// The display mode to the renderer when it differs from the last one sent and a graph is open.
void soc_video_omx_socdec_set_display_mode(int mode, int redraw);
// Current time from a renderer reading (first reading, start time and clamping applied).
uint32_t soc_video_omx_current_from_reading(OMX_Video_Dec_AppPriv* ctx, uint32_t reading);

// Event handlers (application data: the address of the context pointer).
OMX_ERRORTYPE soc_video_omx_parserEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
OMX_ERRORTYPE soc_video_omx_videodecEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
OMX_ERRORTYPE soc_video_omx_audiodecEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
OMX_ERRORTYPE soc_video_omx_clocksrcEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
OMX_ERRORTYPE soc_video_omx_fb_sinkEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
OMX_ERRORTYPE soc_video_omx_audiosinkEventHandler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);

// Command bookkeeping of the context's graph (omx_client_send, omx_client_wait): a command to the
// slot's component, and the bounded wait for its completion (the error the component reported,
// or OMX_ErrorTimeout).
inline constexpr unsigned SOC_VIDEO_WAIT_SECONDS = 5;
OMX_ERRORTYPE soc_video_omx_send(int slot, OMX_COMMANDTYPE cmd, OMX_U32 param);
OMX_ERRORTYPE soc_video_omx_wait(int slot);
// The handlers' common part (omx_client_event): completions and errors of a command in flight
// post the slot.
void soc_video_omx_event_common(OMX_Video_Dec_AppPriv* ctx, int slot, OMX_EVENTTYPE event, OMX_U32 data1,
                                OMX_U32 data2);
OMX_HANDLETYPE soc_video_omx_handle(const OMX_Video_Dec_AppPriv* ctx, int slot);
