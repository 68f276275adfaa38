// The kit's MPEG transport stream entry: programs and their streams from the file's tables,
// stream ids are PIDs.
#include <algorithm>
#include <cstring>

#include "cdk/kit/cdk_kit_streams.h"
#include "cdk/kit/kit_entry.h"

namespace {

// Opens a transport stream, builds a table of its programs and streams, and returns one info
// record that points into the kit's own state. Reads, seeks and selection then work on the lavf
// reader in that state. The default program is derived from the table and the reader's current
// streams, so it is filled after the table and again after each selection. Most failures are
// recorded in the entry and fetched with TS_LAST_ERROR, as the return value alone does not tell
// the reason.
constexpr kit_lavf_config_t conTsConfig = {.format = "mpegts", .stamps = KIT_STAMPS_PTS, .frame_buf = 0x40000,
                                           .skip_bytes = 0, .subtitles = false, .file_audio_tags = false, .ids_from_file = true,
                                           .key_after_seek = true, .zero_start = true};

enum : int { TS_OPEN = 1, TS_CLOSE = 2, TS_SELECT = 3, TS_NEXT = 10, TS_SEEK = 12, TS_LAST_ERROR = 100 };

struct ts_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  ts_dmx_info_t info;
  ts_program_entry_t programs[TS_MAX_PROGRAMS];
  // One row per program; the program entries and the info point into these arrays, so they last
  // only as long as this state.
  ts_stream_entry_t streams[TS_MAX_PROGRAMS][TS_MAX_STREAMS];
};

// Packet size by the sync bytes: 188 plain, 192 with a 4-byte time code (M2TS), 204 with FEC.
int32_t ts_stream_type(const kit_funcs_t* funcs, const char* path) {
  uint8_t head[3 * 204 + 4];
  // A short or failed peek gives a small or negative count, and the bound in synced then rejects
  // every layout.
  int n = kit_lavf_peek(funcs, path, 0, head, sizeof head);
  auto synced = [&](int first, int step) {
    for (int i = 0; i < 3; ++i)
      if (first + i * step >= n || head[first + i * step] != 0x47) return false;
    return true;
  };
  // Three sync bytes in step are required: offsets 0, 188, 376 here, 4, 196, 388 for M2TS and 0,
  // 204, 408 with FEC. One match alone could be payload.
  if (synced(0, 188)) return TS_TYPE_188;
  if (synced(4, 192)) return TS_TYPE_M2TS;
  if (synced(0, 204)) return TS_TYPE_FEC;
  return TS_TYPE_UNKNOWN;
}

void stream_entry(kit_lavf_t* lavf, int index, ts_stream_entry_t* e) {
  kit_lavf_stream_t s;
  *e = {};
  kit_lavf_describe(lavf, index, &s);
  e->kind = s.kind;
  e->word = index;
  e->pid = s.id;
  const char* language = nullptr;
  if (s.kind == KIT_STREAM_VIDEO) {
    const kit_video_info_t& v = s.video;
    // fill_default reads these values by position, so the order here and there must change
    // together. The same holds for the audio values below, where the bit rate is in thousands:
    // 192000 becomes 192.
    const int32_t values[6] = {v.width, v.height, v.frame_rate, static_cast<int32_t>(v.fourcc), s.duration_ms, 0};
    std::memcpy(e->value, values, sizeof values);
  } else if (s.kind == KIT_STREAM_AUDIO) {
    const kit_audio_info_t& a = s.audio;
    const int32_t values[6] = {a.format_tag, a.sample_rate, a.bits_per_sample, a.bitrate / 1000, a.channels,
                               s.duration_ms};
    std::memcpy(e->value, values, sizeof values);
    language = a.language;
  } else if (s.kind == KIT_STREAM_SUBTITLE || s.kind == KIT_STREAM_GRAPHICS) {
    language = s.audio.language;
  }
  if (language)  // a full field is not terminated
    std::memcpy(e->language, language, std::min(std::strlen(language), sizeof e->language));
}

void build_programs(ts_kit_t* k) {
  kit_lavf_t* lavf = k->entry.lavf;
  int count = kit_lavf_program_count(lavf);
  // Programs past the table's size are left out, and so cannot supply the default program either.
  if (count > TS_MAX_PROGRAMS) count = TS_MAX_PROGRAMS;
  int indexes[TS_MAX_STREAMS];
  for (int p = 0; p < count; ++p) {
    ts_program_entry_t& prog = k->programs[p];
    int n = kit_lavf_program(lavf, p, &prog.number, &prog.pmt_pid, indexes, TS_MAX_STREAMS);
    // A failed lookup keeps the program in the table with no streams.
    prog.stream_count = n > 0 ? n : 0;
    prog.streams = k->streams[p];
    for (int i = 0; i < prog.stream_count; ++i) stream_entry(lavf, indexes[i], &prog.streams[i]);
  }
  k->info.program_count = count;
  k->info.programs = k->programs;
}

// The program information of the streams in use: the program that holds the video (else the
// audio) and both streams' values.
void fill_default(ts_kit_t* k) {
  const kit_dmx_info_t* info = kit_lavf_info(k->entry.lavf);
  ts_program_info_t& d = k->info.default_program;
  d = {};
  // The video's PID picks the program; without video the audio's does, and without either -1
  // stands for no stream.
  int32_t key_pid = info->video ? info->video->id : info->audio ? info->audio->id : -1;
  for (int p = 0; p < k->info.program_count; ++p) {
    const ts_program_entry_t& prog = k->programs[p];
    for (int i = 0; i < prog.stream_count; ++i) {
      const ts_stream_entry_t& s = prog.streams[i];
      if (s.pid != key_pid) continue;
      // Number and PMT PID both zero mean no program is chosen yet, so the first program holding
      // the PID wins.
      if (!d.number && !d.pmt_pid) {
        d.number = prog.number;
        d.pmt_pid = prog.pmt_pid;
      }
    }
    for (int i = 0; i < prog.stream_count; ++i) {
      const ts_stream_entry_t& s = prog.streams[i];
      // Matches kind as well as PID. A stream that is not in the table leaves its fields zero.
      if (s.kind == KIT_STREAM_VIDEO && info->video && s.pid == info->video->id) {
        d.video_pid = s.pid;
        d.width = s.value[0], d.height = s.value[1], d.frame_rate = s.value[2], d.fourcc = s.value[3];
        d.video_duration = s.value[4];
      } else if (s.kind == KIT_STREAM_AUDIO && info->audio && s.pid == info->audio->id) {
        d.audio_pid = s.pid;
        d.format_tag = s.value[0], d.sample_rate = s.value[1], d.bits_per_sample = s.value[2];
        d.kbps = s.value[3], d.channels = s.value[4], d.audio_duration = s.value[5];
      }
    }
  }
}

int ts_open(void** handle, const ts_dmx_open_t* rec, ts_dmx_info_t** out) {
  kit_funcs_t funcs = {};
  funcs.malloc = rec->malloc;
  funcs.free = rec->free;
  funcs.memcpy = rec->memcpy;
  funcs.memset = rec->memset;
  funcs.memmove = rec->memmove;
  funcs.realloc = rec->realloc;
  funcs.fopen = rec->fopen;
  funcs.fread = rec->fread;
  funcs.fseek = rec->fseek;
  funcs.ftell = rec->ftell;
  funcs.fclose = rec->fclose;
  funcs.feof = rec->feof;
  funcs.fseek64 = rec->fseek64;
  funcs.ftell64 = rec->ftell64;
  kit_lavf_config_t config = conTsConfig;
  // The caller's first buffer size replaces the preset frame buffer, which is why the constant is
  // copied.
  config.frame_buf = rec->buffer_size[0];
  kit_dmx_info_t* streams = nullptr;
  if (kit_entry_open(handle, &funcs, rec->file_name, &config, &streams, sizeof(ts_kit_t)) < 0) return 0;
  ts_kit_t* k = reinterpret_cast<ts_kit_t*>(kit_entry_of(handle));
  k->info.handle = k;
  // Peeks at the file by name through the caller's functions, apart from the reader already open.
  k->info.stream_type = ts_stream_type(&funcs, rec->file_name);
  build_programs(k);
  fill_default(k);
  if (out) *out = &k->info;
  return 1;
}

}  // namespace

int SOC_TS_DMX(int op, void** handle, void* input, void* output) {
  if (op == TS_OPEN) {
    const ts_dmx_open_t* rec = static_cast<const ts_dmx_open_t*>(input);
    if (!rec || !handle || !rec->malloc) return 0;
    return ts_open(handle, rec, static_cast<ts_dmx_info_t**>(output));
  }
  ts_kit_t* k = reinterpret_cast<ts_kit_t*>(kit_entry_of(handle));
  if (!k) return op == TS_LAST_ERROR ? KIT_ERR_ARG : 0;
  kit_entry_t* e = &k->entry;
  // Answered before the reader is checked, so the error of an entry with no reader can still be
  // fetched.
  if (op == TS_LAST_ERROR) return e->error.code;
  if (op == TS_CLOSE) {
    kit_entry_close(handle);
    return 0;
  }
  if (!e->lavf) {
    kit_entry_fail(e, KIT_ERR_ARG, "not open");
    return 0;
  }
  switch (op) {
    case TS_NEXT: {
      const ts_frame_in_t* in = static_cast<const ts_frame_in_t*>(input);
      ts_frame_out_t* out = static_cast<ts_frame_out_t*>(output);
      kit_frame_out_t f = {};
      // Type codes other than 1 and 2 are passed on as 0. The frame's data pointer is handed on
      // below without a copy.
      int r = kit_lavf_read(e->lavf, in->type_code == 1 || in->type_code == 2 ? in->type_code : 0, &f);
      if (r < 0) {
        kit_entry_fail(e, r == KIT_END ? KIT_TS_END : r, r == KIT_END ? "end of stream" : "read failed");
        return 0;
      }
      *out = {f.type, f.length, f.data, f.timestamp, f.capacity};
      return 1;
    }
    case TS_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      int r = kit_lavf_seek(e->lavf, s->time_ms, false);
      // Success is 0 here, unlike read and select, which return 1 for success and 0 for failure.
      if (r >= 0) return 0;
      // Only a failed seek gets this far. With a duration of 60000, a target of 60000 is reported
      // as the end, while 59999 keeps the reader's code.
      bool past_end = s->time_ms >= kit_lavf_info(e->lavf)->file->duration_ms;
      return kit_entry_fail(e, past_end ? KIT_TS_END : r, "seek failed");
    }
    case TS_SELECT: {
      const ts_select_t* s = static_cast<const ts_select_t*>(input);
      // A zero word leaves its bit clear: word[1] set and word[2] zero give 1, both set give 3.
      uint32_t which = (s->word[1] ? 1u : 0u) | (s->word[2] ? 2u : 0u);
      int r = kit_lavf_select(e->lavf, which, static_cast<int>(s->word[1]), static_cast<int>(s->word[2]), -1);
      if (r < 0) {
        kit_entry_fail(e, r, "no such stream");
        return 0;
      }
      fill_default(k);
      // Copied by value, so a later selection does not change the caller's record.
      if (output) *static_cast<ts_program_info_t*>(output) = k->info.default_program;
      return 1;
    }
    default:
      kit_entry_fail(e, KIT_ERR_OP, "unknown operation");
      return 0;
  }
}
