// The kit's demuxing engine over libavformat, shared by the container entries. The file is
// read only through the open record's file functions; the input format is forced; nested
// opens are refused. No libavformat type appears here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdk/kit/cdk_kit.h"
#include "cdk/kit/cdk_kit_streams.h"

struct kit_lavf_t;

// Each selected stream's queue of packets read ahead holds at most this many packets and bytes
// (ample for the interleaving of real files); past either the oldest go, counted as dropped.
inline constexpr size_t KIT_LAVF_QUEUE_PACKETS = 4096;
inline constexpr size_t KIT_LAVF_QUEUE_BYTES = size_t(16) << 20;

enum kit_stamps_t : int {
  KIT_STAMPS_PTS = 0,     // presentation times
  KIT_STAMPS_DECODE = 1,  // decode order, shifted by the first frame's PTS - DTS (monotonic)
  KIT_STAMPS_DTS = 2,     // raw decode times; the composition offset comes apart
};

struct kit_lavf_config_t {
  const char* format;  // libavformat input format name
  int stamps;          // kit_stamps_t
  uint32_t frame_buf;  // initial frame buffer size
  int64_t skip_bytes;  // bytes before the stream (an ID3v2 tag)
  bool subtitles;      // deliver a subtitle stream
  bool file_audio_tags = true;  // the file's audio tags are WAVE format tags (not FLV's ids)
  bool index_probe = false;     // the index is read on demand (Matroska Cues): read it at open
  bool ids_from_file = false;   // stream ids are the file's own (ASF stream numbers, TS PIDs)
  bool key_after_seek = false;  // no index to land on key frames: a seek skips to the next one
  bool zero_start = false;      // stamps count from the file's first one (MPEG clocks start anywhere)
};

int kit_lavf_open(kit_lavf_t** out, const kit_funcs_t* funcs, const char* path, const kit_lavf_config_t* config);
void kit_lavf_close(kit_lavf_t* k);
// The open record's functions the engine reads the file with.
const kit_funcs_t* kit_lavf_funcs(kit_lavf_t* k);
// The information record (pointers into the engine; valid until close).
kit_dmx_info_t* kit_lavf_info(kit_lavf_t* k);
// Next frame of the wanted type (0 any): 0, KIT_END, or a negative error. cts receives the
// composition offset (KIT_STAMPS_DTS) and may be null.
int kit_lavf_read(kit_lavf_t* k, int wanted, kit_frame_out_t* out, int32_t* cts = nullptr);
// True when no frame of the type is left after the ones delivered.
bool kit_lavf_at_end(kit_lavf_t* k, int type);
// Packets of a type (1 video, 2 audio, 4 subtitle) dropped at its full queue, and its queue's
// packets now.
uint64_t kit_lavf_dropped(const kit_lavf_t* k, int type);
size_t kit_lavf_queued(const kit_lavf_t* k, int type);
// To the key frame at or before the time (relative: from the last delivered frame).
int kit_lavf_seek(kit_lavf_t* k, int64_t ms, bool relative);
// Selects streams by id (the bits of which); the information record follows.
int kit_lavf_select(kit_lavf_t* k, uint32_t which, int vid, int aid, int sid);
// Scans the file for key frames, adds them to the index and rewinds; the entry count.
int kit_lavf_build_index(kit_lavf_t* k);
// The time of the last delivered frame, ms.
int32_t kit_lavf_position(kit_lavf_t* k);
// Codec name of the selected video (1) or audio (2) stream.
const char* kit_lavf_codec_name(kit_lavf_t* k, int type);
// Every stream of the file and its programs (transport streams), for the kit's own tables.
struct kit_lavf_stream_t {
  int32_t kind;  // kit_stream_kind_t
  int32_t id;
  int32_t duration_ms;
  kit_video_info_t video;
  kit_audio_info_t audio;  // language also for subtitles
};
int kit_lavf_stream_count(kit_lavf_t* k);
bool kit_lavf_describe(kit_lavf_t* k, int index, kit_lavf_stream_t* out);
int kit_lavf_program_count(kit_lavf_t* k);
// Program i: its number and map PID, and the indexes of up to max of its streams; the count.
int kit_lavf_program(kit_lavf_t* k, int i, int32_t* number, int32_t* pmt_pid, int* indexes, int max);
// Reads the first len bytes of the file through the open record's functions.
int kit_lavf_peek(const kit_funcs_t* funcs, const char* path, int64_t offset, uint8_t* buf, int len);
