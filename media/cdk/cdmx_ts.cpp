// The MPEG transport stream front over the kit's SOC_TS_DMX: programs, PIDs as stream ids,
// start codes for VC-1 frames.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

// Adapts a single process-wide transport stream to the uniform container operations: cdmx_ts hands
// each operation to a ts_ function, which reaches the kit through this entry pointer. CDMX_INIT
// has to succeed first, since information, frame, seek and selection requests answer -1 while the
// shared gsTs holds no handle. The program recorded at open, or by a later selection, fills the
// information record and decides whether video frames get the VC-1 rewrite. When a kit call fails,
// its last error is fetched and turned into a negative code or an end code.
kit_dmx_entry_t g_cdmx_ts_kit = SOC_TS_DMX;

namespace {

// The kit reports success differently per operation: open fails on 0, select succeeds only on 1,
// next frame needs a result above 0, and seek fails only below 0.
enum : int { KIT_OPEN = 1, KIT_CLOSE = 2, KIT_SELECT = 3, KIT_NEXT = 10, KIT_SEEK = 12, KIT_LAST_ERROR = 100 };

struct ts_front_t {
  void* handle;
  ts_dmx_open_t open;
  // Filled in by the kit at open; the default program and the program table are read through it.
  ts_dmx_info_t* kit_info;
  ts_program_info_t selected;
  // Own copy of the path, because the open record keeps a pointer to it and not the text.
  char path[1024];
  // Type of the last video or audio request; it stays in force for requests that name neither.
  int32_t type_code;
  int vc1;
};
ts_front_t gsTs;

int32_t ts_error() { return g_cdmx_ts_kit(KIT_LAST_ERROR, &gsTs.handle, nullptr, nullptr); }
// Keeps an error from looking like success: -7 stays -7, while 0 or 5 becomes -1.
int negative(int32_t code) { return code < 0 ? code : -1; }

void ts_release() {
  if (gsTs.handle) g_cdmx_ts_kit(KIT_CLOSE, &gsTs.handle, nullptr, nullptr);
  // Clearing the whole record drops kit_info along with the handle, so a second release does
  // nothing more.
  gsTs = {};
}

void ts_open_record(ts_dmx_open_t* r, const cdk_service_table_t* t, const char* path) {
  // Fields not assigned below stay zero for the kit.
  std::memset(r, 0, sizeof *r);
  r->file_name = path;
  r->option[0] = 2;
  r->option[1] = 0xFFFF;
  r->option[2] = 3;
  r->option[3] = 0;
  r->malloc = t->malloc;
  r->free = t->free;
  r->memcpy = t->memcpy;
  r->memmove = t->memmove;
  r->memset = t->memset;
  r->realloc = t->realloc;
  r->fopen = t->fopen;
  r->fread = t->fread;
  r->fseek = t->fseek;
  r->ftell = t->ftell;
  r->fclose = t->fclose;
  r->feof = t->feof;
  r->fflush = t->fflush;
  r->fseek64 = t->fseek64;
  r->ftell64 = t->ftell64;
  r->buffer_size[0] = r->buffer_size[1] = 0x40000;
}

int ts_init(const char* path, const cdk_service_table_t* table) {
  // Runs before the arguments are checked, so even a rejected init closes the stream that was
  // open.
  ts_release();
  if (!path || !table) return -1;
  std::snprintf(gsTs.path, sizeof gsTs.path, "%s", path);
  ts_open_record(&gsTs.open, table, gsTs.path);
  gsTs.type_code = CDMX_TYPE_VIDEO;
  if (g_cdmx_ts_kit(KIT_OPEN, &gsTs.handle, &gsTs.open, &gsTs.kit_info) == 0) {
    int32_t err = ts_error();
    soc_log_error("[CDMX:Err%d] SOC_TS_DMX TSDOP_OPEN failed \n", err);
    return negative(err);
  }
  // The kit's default program counts as selected until ts_select_program replaces it.
  gsTs.selected = gsTs.kit_info->default_program;
  gsTs.vc1 = cdmx_vc1_kind(static_cast<uint32_t>(gsTs.selected.fourcc));
  return 0;
}

int ts_info(cdmx_info_t* info) {
  if (!gsTs.handle || !info) return -1;
  std::memset(info, 0, sizeof *info);
  const ts_program_info_t& p = gsTs.selected;
  // The longer of the two counts: video 60000 and audio 59800 give 60000.
  info->duration_ms = p.video_duration > p.audio_duration ? p.video_duration : p.audio_duration;
  // PID 0 means the program has no such stream; its fields then keep the zeros from the memset.
  if (p.video_pid) {
    info->width = p.width;
    info->height = p.height;
    info->frame_rate = p.frame_rate;
    info->video_fourcc = static_cast<uint32_t>(p.fourcc);
  }
  if (p.audio_pid) {
    info->sample_rate = p.sample_rate;
    info->bits_per_sample = p.bits_per_sample;
    info->channels = p.channels;
    info->audio_tag = p.format_tag;
  }
  return 0;
}

int ts_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsTs.handle || !in || !out) return -1;
  if (in->wanted_type == CDMX_TYPE_VIDEO) {
    // Only the first 8 bytes are cleared, and only if the buffer holds that many; the frame itself
    // is returned through out->data.
    if (in->buffer && in->buffer_size >= 8) std::memset(in->buffer, 0, 8);
    gsTs.type_code = CDMX_TYPE_VIDEO;
  } else if (in->wanted_type == CDMX_TYPE_AUDIO) {
    gsTs.type_code = CDMX_TYPE_AUDIO;
  }
  // A wanted type other than video or audio repeats the previous one: CDMX_TYPE_ANY after an audio
  // request asks for audio again.
  ts_frame_in_t kin = {gsTs.type_code, in->buffer, in->buffer_size};
  ts_frame_out_t f = {};
  if (g_cdmx_ts_kit(KIT_NEXT, &gsTs.handle, &kin, &f) <= 0) {
    int32_t err = ts_error();
    soc_log_error("[CDMX:Err%d] SOC_TS_DMX TSDOP_GET_FRAME failed \n", err);
    // The end code follows the type asked for, as no frame came back to tell its type.
    if (err == KIT_TS_END) return cdmx_end_code(gsTs.type_code);
    return negative(err);
  }
  // Has to run before the length is copied to out, since the rewrite receives the length by
  // address and may change it; capacity tells it how much the buffer holds.
  if (f.type == CDMX_TYPE_VIDEO && gsTs.vc1) set_frame_VC1_AP(f.data, &f.length, f.capacity);
  std::memset(out, 0, sizeof *out);
  out->data = f.data;
  out->length = f.length;
  // A frame of another type leaves out->type at 0 from the memset.
  if (f.type == CDMX_TYPE_VIDEO || f.type == CDMX_TYPE_AUDIO) out->type = f.type;
  out->timestamp = f.timestamp;
  return 0;
}

int ts_seek(const cdmx_seek_t* s) {
  if (!gsTs.handle || !s) return -1;
  // Only absolute seeks (mode 1) reach the kit.
  if (s->mode != 1) {
    soc_log_info("[CDK_DMX] Relative time not supported in TS Demuxer ");
    return -1;
  }
  kit_seek_t ks = {s->time_ms, 0};
  if (g_cdmx_ts_kit(KIT_SEEK, &gsTs.handle, &ks, nullptr) < 0) {
    int32_t err = ts_error();
    // Running off the end gives CDMX_END_FILE whatever type was last requested, unlike
    // ts_getstream.
    return err == KIT_TS_END ? CDMX_END_FILE : negative(err);
  }
  return 0;
}

int ts_select_program(uint32_t number, uint32_t video_pid, uint32_t audio_pid, uint32_t word5, uint32_t word4) {
  // The order of the words matters: ts_select passes its extra word fourth and the subtitle id
  // fifth.
  ts_select_t sel = {{number, video_pid, audio_pid, word5, word4, 0, 0, 0, 0}};
  // The kit answers into a local record, so a failed selection leaves the previous program and its
  // VC-1 state in force.
  ts_program_info_t now = {};
  if (g_cdmx_ts_kit(KIT_SELECT, &gsTs.handle, &sel, &now) != 1) {
    int32_t err = ts_error();
    soc_log_error("[FAILED] ERROR CODE: %d \r\n", err);
    return negative(err);
  }
  gsTs.selected = now;
  // Must follow the new program, or its frames would be handled by the old codec's rule.
  gsTs.vc1 = cdmx_vc1_kind(static_cast<uint32_t>(now.fourcc));
  soc_log_info("\r");
  soc_log_info("======<< Selection Info >>============================\r");
  ts_report_program_info(&now);
  soc_log_info("======================================================\r\n");
  return 0;
}

// The first playable video and audio of all programs, in order.
void ts_find_playable(uint32_t* video_pid, uint32_t* audio_pid) {
  const ts_dmx_info_t* info = gsTs.kit_info;
  // Bounds the kit's count by the table limit; a count of zero or below skips the loop.
  int programs = info->program_count < TS_MAX_PROGRAMS ? info->program_count : TS_MAX_PROGRAMS;
  for (int p = 0; p < programs && info->programs; ++p) {
    const ts_program_entry_t& prog = info->programs[p];
    int count = prog.stream_count < TS_MAX_STREAMS ? prog.stream_count : TS_MAX_STREAMS;
    for (int i = 0; i < count && prog.streams; ++i) {
      const ts_stream_entry_t& s = prog.streams[i];
      // The output doubles as the found flag: while it is 0 the search goes on, and later matches
      // don't replace it. Streams whose codec has no number are passed over.
      if (s.kind == 1 && !*video_pid && cdk_video_codec_number(static_cast<uint32_t>(s.value[3])) >= 0)
        *video_pid = static_cast<uint32_t>(s.pid);
      if (s.kind == 2 && !*audio_pid && cdk_audio_codec_number(static_cast<uint32_t>(s.value[0])) >= 0)
        *audio_pid = static_cast<uint32_t>(s.pid);
    }
  }
}

int ts_select(const cdmx_sel_stream_t* sel) {
  if (!gsTs.handle || !sel) return -1;
  uint32_t found_video = 0, found_audio = 0;
  ts_find_playable(&found_video, &found_audio);
  // An id of 0 leaves the choice to the search: video_id 257 with audio_id 0 keeps PID 257 and
  // takes the first playable audio.
  uint32_t video = sel->video_id ? sel->video_id : found_video;
  uint32_t audio = sel->audio_id ? sel->audio_id : found_audio;
  return ts_select_program(static_cast<uint32_t>(gsTs.kit_info->default_program.number), video, audio, sel->extra,
                           sel->subtitle_id);
}

}  // namespace

// Answers 0 without calling the kit when no stream is open.
int ts_last_error() { return gsTs.handle ? ts_error() : 0; }

// For CDMX_INIT the output argument carries the service table, an input; operations not listed
// answer 0.
int cdmx_ts(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return ts_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return ts_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return ts_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      ts_release();
      return 0;
    case CDMX_SEL_STREAM:
      return ts_select(static_cast<const cdmx_sel_stream_t*>(input));
    case CDMX_SEEK:
      return ts_seek(static_cast<const cdmx_seek_t*>(input));
    case CDMX_GET_TS_INFO:
      // Hands out the kit's own record, not a copy, or null when no stream is open.
      if (output) *static_cast<ts_dmx_info_t**>(output) = gsTs.handle ? gsTs.kit_info : nullptr;
      return 0;
    default:
      return 0;
  }
}
