// Demuxing over libavformat through the open record's file functions.
#include "cdk/kit/kit_lavf.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "cdk/cdk_detect.h"

namespace {

constexpr int IO_BUFFER = 32768;
constexpr AVRational MS = {1, 1000};
constexpr int TYPES = 3;  // queue slots: video, audio, subtitle

int slot_of(int type) { return type == 1 ? 0 : type == 2 ? 1 : type == 4 ? 2 : -1; }

struct queued_t {
  AVPacket* pkt;
  uint64_t seq;
};

static_assert(KIT_LAVF_QUEUE_PACKETS > 0 && KIT_LAVF_QUEUE_BYTES > 0);

}  // namespace

struct kit_lavf_t {
  kit_funcs_t funcs;
  FILE* file = nullptr;
  int64_t file_size = 0;
  AVIOContext* pb = nullptr;
  AVFormatContext* ctx = nullptr;
  kit_lavf_config_t config = {};
  int stream[TYPES] = {-1, -1, -1};  // selected stream index per type
  std::deque<queued_t> queue[TYPES];
  size_t queued_bytes[TYPES] = {};
  uint64_t dropped[TYPES] = {};  // packets dropped at a full queue
  std::vector<AVPacket*> spare;  // emptied packets kept for the next reads
  uint64_t seq = 0;
  bool eof = false;
  int64_t offset[TYPES] = {};  // KIT_STAMPS_DECODE: first PTS - DTS, in the stream's time base
  bool offset_known[TYPES] = {};
  int32_t position = 0;
  int32_t start_ms = 0;  // zero_start: the file's first stamp
  int64_t last_ts[TYPES] = {};  // the last queued packet's time, in its stream's time base
  bool last_known[TYPES] = {};
  uint8_t* frame = nullptr;
  uint32_t frame_cap = 0;
  char path[1024] = {};
  kit_file_info_t file_info = {};
  kit_video_info_t video = {};
  kit_audio_info_t audio = {};
  kit_subtitle_info_t subtitle = {};
  kit_dmx_info_t info = {};
};

namespace {

int io_read(void* opaque, uint8_t* buf, int size) {
  kit_lavf_t* k = static_cast<kit_lavf_t*>(opaque);
  size_t n = k->funcs.fread(buf, 1, static_cast<size_t>(size), k->file);
  return n ? static_cast<int>(n) : AVERROR_EOF;
}

int file_seek(const kit_funcs_t& f, FILE* file, int64_t pos, int whence) {
  if (f.fseek64) return f.fseek64(file, static_cast<off_t>(pos), whence);
  if (pos > std::numeric_limits<long>::max()) return -1;
  return f.fseek(file, static_cast<long>(pos), whence);
}

int64_t file_tell(const kit_funcs_t& f, FILE* file) {
  return f.ftell64 ? static_cast<int64_t>(f.ftell64(file)) : static_cast<int64_t>(f.ftell(file));
}

int64_t io_seek(void* opaque, int64_t offset, int whence) {
  kit_lavf_t* k = static_cast<kit_lavf_t*>(opaque);
  if (whence & AVSEEK_SIZE) return k->file_size;
  whence &= ~AVSEEK_FORCE;
  if (file_seek(k->funcs, k->file, offset, whence) != 0) return -1;
  return file_tell(k->funcs, k->file);
}

// The kit opens exactly one file per entry: no demuxer may open another one.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

uint32_t fourcc_of(const char* s) { return cdk_fourcc(s); }

struct video_map_t {
  AVCodecID id;
  const char* fourcc;
};
constexpr video_map_t conVideoFourcc[] = {
    {AV_CODEC_ID_H264, "H264"},   {AV_CODEC_ID_MPEG4, "FMP4"},      {AV_CODEC_ID_H263, "H263"},
    {AV_CODEC_ID_H263P, "H263"},  {AV_CODEC_ID_MPEG2VIDEO, "MPG2"}, {AV_CODEC_ID_MPEG1VIDEO, "mpg1"},
    {AV_CODEC_ID_VC1, "WVC1"},    {AV_CODEC_ID_WMV3, "WMV3"},       {AV_CODEC_ID_RV30, "RV30"},
    {AV_CODEC_ID_RV40, "RV40"},   {AV_CODEC_ID_FLV1, "FLV1"},       {AV_CODEC_ID_MSMPEG4V3, "DIV3"},
    {AV_CODEC_ID_WMV1, "WMV1"},   {AV_CODEC_ID_WMV2, "WMV2"},
};

struct audio_map_t {
  AVCodecID id;
  int32_t tag;
};
constexpr audio_map_t conAudioTag[] = {
    {AV_CODEC_ID_AAC, 0xAAC0},       {AV_CODEC_ID_MP3, 0x0055},       {AV_CODEC_ID_MP2, 0x0050},
    {AV_CODEC_ID_MP1, 0x0050},       {AV_CODEC_ID_FLAC, 0xF1AC},      {AV_CODEC_ID_APE, 0x0A9E},
    {AV_CODEC_ID_AC3, 0x2000},       {AV_CODEC_ID_DTS, 0x2001},       {AV_CODEC_ID_VORBIS, 0x674F},
    {AV_CODEC_ID_PCM_S16LE, 0x0001}, {AV_CODEC_ID_PCM_U8, 0x0001},    {AV_CODEC_ID_PCM_S24LE, 0x0001},
    {AV_CODEC_ID_PCM_ALAW, 0x0006},  {AV_CODEC_ID_PCM_MULAW, 0x0007}, {AV_CODEC_ID_ADPCM_MS, 0x0002},
    {AV_CODEC_ID_ADPCM_IMA_WAV, 0x0011}, {AV_CODEC_ID_WMAV1, 0x0160}, {AV_CODEC_ID_WMAV2, 0x0161},
    {AV_CODEC_ID_AMR_NB, 0x0057},    {AV_CODEC_ID_AMR_WB, 0x0058},    {AV_CODEC_ID_COOK, 0x636F6F6B},
};

// The file's own tag where detection knows it, else the kit's tag for the codec.
uint32_t video_fourcc(const AVCodecParameters* p) {
  if (p->codec_tag && cdk_video_codec_number(p->codec_tag) >= 0) return p->codec_tag;
  for (const video_map_t& m : conVideoFourcc)
    if (m.id == p->codec_id) return fourcc_of(m.fourcc);
  return p->codec_tag;
}

int32_t audio_tag(const AVCodecParameters* p, bool file_tags) {
  if (file_tags && p->codec_tag && p->codec_tag < 0x10000 && cdk_audio_codec_number(p->codec_tag) >= 0)
    return static_cast<int32_t>(p->codec_tag);
  for (const audio_map_t& m : conAudioTag)
    if (m.id == p->codec_id) return m.tag;
  return static_cast<int32_t>(p->codec_tag);
}

int32_t to_ms(int64_t ts, AVRational tb) { return static_cast<int32_t>(av_rescale_q(ts, tb, MS)); }

void index_summary(const AVStream* st, int32_t* count, int32_t* last_ms) {
  int n = avformat_index_get_entries_count(st);
  int32_t keys = 0;
  int64_t last = AV_NOPTS_VALUE;
  for (int i = 0; i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(st), i);
    if (e && (e->flags & AVINDEX_KEYFRAME)) {
      ++keys;
      last = e->timestamp;
    }
  }
  *count = keys;
  *last_ms = last == AV_NOPTS_VALUE ? 0 : to_ms(last, st->time_base);
}

int32_t id_of(const kit_lavf_t* k, int s) { return k->config.ids_from_file ? k->ctx->streams[s]->id : s; }

const char* language_of(const AVStream* st) {
  const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0);
  return lang ? lang->value : "";
}

void video_from(const kit_lavf_t* k, int s, kit_video_info_t* v) {
  const AVStream* st = k->ctx->streams[s];
  const AVCodecParameters* p = st->codecpar;
  AVRational fr = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
  *v = {};
  v->id = id_of(k, s);
  v->width = p->width;
  v->height = p->height;
  v->frame_rate = fr.den ? static_cast<int32_t>(av_rescale(fr.num, 1000, fr.den)) : 0;
  v->fourcc = video_fourcc(p);
  v->extra = p->extradata;
  v->extra_len = p->extradata_size;
  v->bitrate = static_cast<int32_t>(p->bit_rate);
}

void audio_from(const kit_lavf_t* k, int s, kit_audio_info_t* a) {
  const AVStream* st = k->ctx->streams[s];
  const AVCodecParameters* p = st->codecpar;
  *a = {};
  a->id = id_of(k, s);
  a->sample_rate = p->sample_rate;
  int bits = p->bits_per_coded_sample ? p->bits_per_coded_sample : av_get_bits_per_sample(p->codec_id);
  a->bits_per_sample = bits ? bits : 16;
  a->channels = p->ch_layout.nb_channels;
  a->format_tag = audio_tag(p, k->config.file_audio_tags);
  a->extra = p->extradata;
  a->extra_len = p->extradata_size;
  a->language = language_of(st);
  a->block_align = p->block_align;
  a->bitrate = static_cast<int32_t>(p->bit_rate);
  a->avg_bytes_per_sec = static_cast<int32_t>(p->bit_rate / 8);
}

void fill_video(kit_lavf_t* k) {
  k->video = {};
  k->info.video = k->stream[0] < 0 ? nullptr : &k->video;
  if (k->stream[0] >= 0) video_from(k, k->stream[0], &k->video);
}

void fill_audio(kit_lavf_t* k) {
  k->audio = {};
  k->info.audio = k->stream[1] < 0 ? nullptr : &k->audio;
  if (k->stream[1] >= 0) audio_from(k, k->stream[1], &k->audio);
}

void fill_subtitle(kit_lavf_t* k) {
  k->subtitle = {};
  int s = k->stream[2];
  if (s < 0) {
    k->info.subtitle = nullptr;
    return;
  }
  k->subtitle.id = id_of(k, s);
  k->subtitle.language = language_of(k->ctx->streams[s]);
  k->info.subtitle = &k->subtitle;
}

// The stream whose index speaks for the file: the video, else the audio.
const AVStream* main_stream(const kit_lavf_t* k) {
  int s = k->stream[0] >= 0 ? k->stream[0] : k->stream[1];
  return s >= 0 ? k->ctx->streams[s] : nullptr;
}

void fill_file(kit_lavf_t* k) {
  k->file_info.file_name = k->path;
  k->file_info.file_size = k->file_size;
  k->file_info.bitrate = static_cast<int32_t>(k->ctx->bit_rate);
  // The main stream's own duration where the file gives it (an audio stream's estimate from
  // its bit rate can run long), else the file's.
  const AVStream* st = main_stream(k);
  if (st && st->duration > 0)
    k->file_info.duration_ms = to_ms(st->duration, st->time_base);
  else if (k->ctx->duration > 0)
    k->file_info.duration_ms = static_cast<int32_t>(k->ctx->duration / (AV_TIME_BASE / 1000));
  if (st) index_summary(st, &k->file_info.key_count, &k->file_info.last_key_ms);
  k->info.file = &k->file_info;
}

int type_of_stream(const kit_lavf_t* k, int index) {
  for (int t = 0; t < TYPES; ++t)
    if (k->stream[t] == index) return t;
  return -1;
}

void drop_queue(kit_lavf_t* k, int slot) {
  for (queued_t& q : k->queue[slot]) av_packet_free(&q.pkt);
  k->queue[slot].clear();
  k->queued_bytes[slot] = 0;
}

// A packet without its time (MPEG streams stamp only some) follows the one before it.
void stamp_missing(kit_lavf_t* k, int slot, AVPacket* pkt) {
  bool by_pts = k->config.stamps == KIT_STAMPS_PTS;
  if (pkt->pts == AV_NOPTS_VALUE && (by_pts || pkt->dts == AV_NOPTS_VALUE) && k->last_known[slot]) {
    const AVStream* st = k->ctx->streams[pkt->stream_index];
    int64_t step = pkt->duration;
    AVRational fr = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
    if (step <= 0 && slot == 0 && fr.num && fr.den) step = av_rescale_q(1, av_inv_q(fr), st->time_base);
    pkt->pts = k->last_ts[slot] + (step > 0 ? step : 0);
  }
  int64_t t = pkt->pts != AV_NOPTS_VALUE || by_pts ? pkt->pts : pkt->dts;
  if (t != AV_NOPTS_VALUE) {
    k->last_ts[slot] = t;
    k->last_known[slot] = true;
  }
}

// Packets come from the spares when there are some; a handed-out packet goes back emptied.
constexpr size_t kSparePackets = 32;

AVPacket* take_packet(kit_lavf_t* k) {
  if (k->spare.empty()) return av_packet_alloc();
  AVPacket* pkt = k->spare.back();
  k->spare.pop_back();
  return pkt;
}

void give_packet(kit_lavf_t* k, AVPacket* pkt) {
  if (k->spare.size() >= kSparePackets) {
    av_packet_free(&pkt);
    return;
  }
  av_packet_unref(pkt);
  k->spare.push_back(pkt);
}

// Takes the oldest packet of a queue out of it, or drops it.
AVPacket* take_front(kit_lavf_t* k, int slot) {
  AVPacket* pkt = k->queue[slot].front().pkt;
  k->queue[slot].pop_front();
  k->queued_bytes[slot] -= size_t(pkt->size);
  return pkt;
}
void drop_front(kit_lavf_t* k, int slot) {
  AVPacket* pkt = take_front(k, slot);
  av_packet_free(&pkt);
}

// Reads one packet of a selected stream into its queue; false at the end of the file.
bool pull_packet(kit_lavf_t* k) {
  AVPacket* pkt = take_packet(k);
  if (!pkt) return false;
  for (;;) {
    if (av_read_frame(k->ctx, pkt) < 0) {  // end of file, or an error that ends the reading
      give_packet(k, pkt);
      k->eof = true;
      return false;
    }
    int slot = type_of_stream(k, pkt->stream_index);
    if (slot >= 0) {
      stamp_missing(k, slot, pkt);
      k->queue[slot].push_back({pkt, k->seq++});
      k->queued_bytes[slot] += size_t(pkt->size);
      // A stream read far behind the others, or not at all (fast scan, skipped audio, an unread
      // subtitle track), keeps only its newest packets.
      while (k->queue[slot].size() > KIT_LAVF_QUEUE_PACKETS || k->queued_bytes[slot] > KIT_LAVF_QUEUE_BYTES) {
        drop_front(k, slot);
        ++k->dropped[slot];
      }
      return true;
    }
    av_packet_unref(pkt);
  }
}

int pick_slot(const kit_lavf_t* k, int wanted) {
  if (wanted) {
    int s = slot_of(wanted);
    return s >= 0 && !k->queue[s].empty() ? s : -1;
  }
  int best = -1;
  for (int s = 0; s < TYPES; ++s)
    if (!k->queue[s].empty() && (best < 0 || k->queue[s].front().seq < k->queue[best].front().seq)) best = s;
  return best;
}

int32_t file_stamp_of(kit_lavf_t* k, int slot, const AVPacket* pkt, int32_t* cts) {
  AVRational tb = k->ctx->streams[pkt->stream_index]->time_base;
  bool has_pts = pkt->pts != AV_NOPTS_VALUE, has_dts = pkt->dts != AV_NOPTS_VALUE;
  if (cts) *cts = has_pts && has_dts ? to_ms(pkt->pts - pkt->dts, tb) : 0;
  switch (k->config.stamps) {
    case KIT_STAMPS_DECODE:
      if (!k->offset_known[slot]) {
        k->offset_known[slot] = true;
        k->offset[slot] = has_pts && has_dts ? pkt->pts - pkt->dts : 0;
      }
      if (has_dts) return to_ms(pkt->dts + k->offset[slot], tb);
      return has_pts ? to_ms(pkt->pts, tb) : k->position;
    case KIT_STAMPS_DTS:
      if (has_dts) return to_ms(pkt->dts, tb);
      return has_pts ? to_ms(pkt->pts, tb) : k->position;
    default:
      if (has_pts) return to_ms(pkt->pts, tb);
      return has_dts ? to_ms(pkt->dts, tb) : k->position;
  }
}

// Stamps count from the file's start (MPEG streams begin at an arbitrary clock value).
int32_t stamp_of(kit_lavf_t* k, int slot, const AVPacket* pkt, int32_t* cts) {
  return file_stamp_of(k, slot, pkt, cts) - k->start_ms;
}

// The frame buffer keeps room behind the frame for the fronts' rewriting (sequence header,
// VC-1 layers, Annex B start codes of up to four times as many bytes as the frame).
bool reserve_frame(kit_lavf_t* k, int len) {
  int64_t extra = k->video.extra_len;
  uint64_t need = 4 * static_cast<uint64_t>(len) + 4 * static_cast<uint64_t>(extra) + 1024;
  if (need > 0x7FFFFFFF) return false;
  if (need <= k->frame_cap) return true;
  uint32_t cap = static_cast<uint32_t>(need);
  if (cap < k->config.frame_buf) cap = k->config.frame_buf;
  void* p = k->frame ? k->funcs.realloc(k->frame, cap) : k->funcs.malloc(cap);
  if (!p) return false;
  k->frame = static_cast<uint8_t*>(p);
  k->frame_cap = cap;
  return true;
}

// A second instance of the same file, for work that moves the reading position.
kit_lavf_t* open_twin(const kit_lavf_t* k) {
  kit_lavf_config_t config = k->config;
  config.index_probe = false;
  kit_lavf_t* twin = nullptr;
  return kit_lavf_open(&twin, &k->funcs, k->path, &config) == KIT_OK ? twin : nullptr;
}

// An index kept at the end of the file and read on demand (Matroska Cues): a seek on a twin
// reads it, so this instance keeps every frame from the start.
void probe_index(kit_lavf_t* k) {
  kit_lavf_t* twin = open_twin(k);
  if (!twin) return;
  const AVStream* st = main_stream(twin);
  av_seek_frame(twin->ctx, st->index, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0, AVSEEK_FLAG_BACKWARD);
  index_summary(st, &k->file_info.key_count, &k->file_info.last_key_ms);
  kit_lavf_close(twin);
}

}  // namespace

int kit_lavf_peek(const kit_funcs_t* funcs, const char* path, int64_t offset, uint8_t* buf, int len) {
  FILE* f = funcs->fopen(path, "rb");
  if (!f) return -1;
  int n = -1;
  if (file_seek(*funcs, f, offset, SEEK_SET) == 0) n = static_cast<int>(funcs->fread(buf, 1, len, f));
  funcs->fclose(f);
  return n;
}

int kit_lavf_open(kit_lavf_t** out, const kit_funcs_t* funcs, const char* path, const kit_lavf_config_t* config) {
  *out = nullptr;
  if (!funcs || !funcs->fopen || !funcs->fread || !funcs->fclose || !path) return KIT_ERR_ARG;
  static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);  // the kit reports its own errors
  (void)quiet;
  const AVInputFormat* fmt = av_find_input_format(config->format);
  if (!fmt) return KIT_ERR_FORMAT;
  kit_lavf_t* k = new kit_lavf_t;
  k->funcs = *funcs;
  k->config = *config;
  std::strncpy(k->path, path, sizeof k->path - 1);
  k->file = funcs->fopen(path, "rb");
  if (!k->file) {
    delete k;
    return KIT_ERR_OPEN;
  }
  if (file_seek(k->funcs, k->file, 0, SEEK_END) == 0) k->file_size = file_tell(k->funcs, k->file);
  file_seek(k->funcs, k->file, 0, SEEK_SET);
  if (config->skip_bytes > k->file_size) k->config.skip_bytes = k->file_size;

  uint8_t* iobuf = static_cast<uint8_t*>(av_malloc(IO_BUFFER));
  k->pb = iobuf ? avio_alloc_context(iobuf, IO_BUFFER, 0, k, io_read, nullptr, io_seek) : nullptr;
  k->ctx = avformat_alloc_context();
  if (!k->pb || !k->ctx) {
    if (!k->pb) av_free(iobuf);
    kit_lavf_close(k);
    return KIT_ERR_MEMORY;
  }
  k->ctx->pb = k->pb;
  k->ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  k->ctx->io_open = refuse_nested_open;
  k->ctx->skip_initial_bytes = k->config.skip_bytes;
  // The name is only a label: with a custom I/O context no protocol is chosen by it.
  if (avformat_open_input(&k->ctx, "", fmt, nullptr) < 0) {
    k->ctx = nullptr;  // freed by the failed open
    kit_lavf_close(k);
    return KIT_ERR_FORMAT;
  }
  if (avformat_find_stream_info(k->ctx, nullptr) < 0) {
    kit_lavf_close(k);
    return KIT_ERR_FORMAT;
  }
  for (unsigned i = 0; i < k->ctx->nb_streams; ++i) {
    const AVStream* st = k->ctx->streams[i];
    AVMediaType mt = st->codecpar->codec_type;
    if (mt == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && k->stream[0] < 0)
      k->stream[0] = static_cast<int>(i);
    else if (mt == AVMEDIA_TYPE_AUDIO && k->stream[1] < 0)
      k->stream[1] = static_cast<int>(i);
    else if (mt == AVMEDIA_TYPE_SUBTITLE && config->subtitles && k->stream[2] < 0)
      k->stream[2] = static_cast<int>(i);
  }
  if (k->stream[0] < 0 && k->stream[1] < 0) {
    kit_lavf_close(k);
    return KIT_ERR_STREAM;
  }
  if (config->zero_start && k->ctx->start_time != AV_NOPTS_VALUE)
    k->start_ms = static_cast<int32_t>(k->ctx->start_time / (AV_TIME_BASE / 1000));
  fill_video(k);
  fill_audio(k);
  fill_subtitle(k);
  fill_file(k);
  if (config->index_probe) probe_index(k);
  *out = k;
  return KIT_OK;
}

void kit_lavf_close(kit_lavf_t* k) {
  if (!k) return;
  for (int s = 0; s < TYPES; ++s) drop_queue(k, s);
  for (AVPacket*& pkt : k->spare) av_packet_free(&pkt);
  if (k->ctx) avformat_close_input(&k->ctx);
  if (k->pb) {
    av_freep(&k->pb->buffer);
    avio_context_free(&k->pb);
  }
  if (k->file) k->funcs.fclose(k->file);
  if (k->frame) k->funcs.free(k->frame);
  delete k;
}

kit_dmx_info_t* kit_lavf_info(kit_lavf_t* k) { return &k->info; }

const kit_funcs_t* kit_lavf_funcs(kit_lavf_t* k) { return &k->funcs; }

int kit_lavf_read(kit_lavf_t* k, int wanted, kit_frame_out_t* out, int32_t* cts) {
  if (wanted && slot_of(wanted) < 0) return KIT_ERR_ARG;
  int slot;
  while ((slot = pick_slot(k, wanted)) < 0) {
    if (k->eof || !pull_packet(k)) {
      slot = pick_slot(k, wanted);
      if (slot < 0) return KIT_END;
      break;
    }
  }
  AVPacket* pkt = take_front(k, slot);
  if (!reserve_frame(k, pkt->size)) {
    give_packet(k, pkt);
    return KIT_ERR_MEMORY;
  }
  std::memcpy(k->frame, pkt->data, pkt->size);
  out->data = k->frame;
  out->length = pkt->size;
  out->type = slot == 0 ? 1 : slot == 1 ? 2 : 4;
  out->timestamp = stamp_of(k, slot, pkt, cts);
  out->key_frame = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
  out->capacity = k->frame_cap;
  k->position = out->timestamp;
  give_packet(k, pkt);
  return KIT_OK;
}

bool kit_lavf_at_end(kit_lavf_t* k, int type) {
  int s = slot_of(type);
  if (s < 0) return true;
  while (k->queue[s].empty() && !k->eof) pull_packet(k);
  return k->queue[s].empty();
}

namespace {
int index_of_id(const kit_lavf_t* k, int id) {
  for (unsigned i = 0; i < k->ctx->nb_streams; ++i)
    if (k->ctx->streams[i]->id == id) return static_cast<int>(i);
  return -1;
}

// Drops the video frames before the next key frame.
void skip_to_key(kit_lavf_t* k) {
  for (;;) {
    while (k->queue[0].empty() && pull_packet(k)) {
    }
    if (k->queue[0].empty() || (k->queue[0].front().pkt->flags & AV_PKT_FLAG_KEY)) return;
    drop_front(k, 0);
  }
}

// Without an index a seek lands anywhere before the target: read on to the first video frame
// past it and restart at the last key frame at or before it (the frames of the other types
// read before that key frame go too). False when that stretch holds no key frame.
bool settle_on_key(kit_lavf_t* k, int64_t target) {
  for (;;) {
    auto& v = k->queue[0];
    if (!v.empty() && stamp_of(k, 0, v.back().pkt, nullptr) > target) break;
    if (!pull_packet(k)) break;
  }
  auto& v = k->queue[0];
  int key = -1;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    if (stamp_of(k, 0, v[i].pkt, nullptr) > target) break;
    if (v[i].pkt->flags & AV_PKT_FLAG_KEY) key = i;
  }
  if (key < 0) return false;
  uint64_t from = v[key].seq;
  for (int q = 0; q < TYPES; ++q)
    while (!k->queue[q].empty() && k->queue[q].front().seq < from) drop_front(k, q);
  return true;
}
// An audio file whose seek lands early (Ogg may land at its start): on to the frame at or
// before the target.
void settle_audio(kit_lavf_t* k, int64_t target) {
  auto& a = k->queue[1];
  for (;;) {
    while (a.size() < 2 && pull_packet(k)) {
    }
    if (a.size() < 2 || stamp_of(k, 1, a[1].pkt, nullptr) > target) return;
    drop_front(k, 1);
  }
}

void forget_read(kit_lavf_t* k) {
  for (int q = 0; q < TYPES; ++q) {
    drop_queue(k, q);
    k->last_known[q] = false;
  }
  k->eof = false;
}

// Back to the first byte of the file (a time seek to the start of a stream without an index
// may land a few frames in).
void rewind_to_start(kit_lavf_t* k) {
  av_seek_frame(k->ctx, -1, k->config.skip_bytes, AVSEEK_FLAG_BYTE);
  forget_read(k);
}

}  // namespace

int kit_lavf_seek(kit_lavf_t* k, int64_t ms, bool relative) {
  int64_t target = relative ? k->position + ms : ms;
  if (target < 0) target = 0;
  int slot = k->stream[0] >= 0 ? 0 : 1;
  int s = k->stream[slot];
  AVStream* st = k->ctx->streams[s];
  int64_t ts = av_rescale_q(target + k->start_ms, MS, st->time_base);
  int64_t floor = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // Demuxers index by their own kind of time (decode, presentation, shifted): step back until
  // the frame found stamps at or before the target as this kit hands stamps out.
  const int64_t second = av_rescale_q(1000, MS, st->time_base);
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (av_seek_frame(k->ctx, s, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(k->ctx, s, std::numeric_limits<int64_t>::min(), ts, ts, 0) < 0)
      return attempt ? KIT_OK : KIT_ERR_SEEK;
    forget_read(k);
    while (k->queue[slot].empty() && pull_packet(k)) {
    }
    if (k->queue[slot].empty()) break;
    int32_t found = stamp_of(k, slot, k->queue[slot].front().pkt, nullptr);
    if (found > target && ts > floor) {
      int64_t back = std::max<int64_t>(found - target, k->config.key_after_seek ? 100 << attempt : 0);
      ts -= av_rescale_q(back, MS, st->time_base) + 1;
      if (ts < floor) ts = floor;
      continue;
    }
    if (slot == 0 && k->config.key_after_seek && !settle_on_key(k, target)) {
      if (ts <= floor) {  // the target is before the first key frame: that one
        if (found <= target) {  // landed a few frames in: from the file's first byte
          rewind_to_start(k);
          if (settle_on_key(k, target)) break;
        }
        skip_to_key(k);
        break;
      }
      ts = ts - second < floor ? floor : ts - second;
      continue;
    }
    if (slot == 1 && k->config.key_after_seek) settle_audio(k, target);
    break;
  }
  k->position = static_cast<int32_t>(target);
  return KIT_OK;
}

int kit_lavf_select(kit_lavf_t* k, uint32_t which, int vid, int aid, int sid) {
  const AVMediaType kinds[TYPES] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  int ids[TYPES] = {vid, aid, sid};
  for (int t = 0; t < TYPES; ++t) {
    if (!(which & (1u << t))) continue;
    if (k->config.ids_from_file) ids[t] = index_of_id(k, ids[t]);
    if (ids[t] < 0 || ids[t] >= static_cast<int>(k->ctx->nb_streams) ||
        k->ctx->streams[ids[t]]->codecpar->codec_type != kinds[t])
      return KIT_ERR_STREAM;
  }
  for (int t = 0; t < TYPES; ++t) {
    if (!(which & (1u << t)) || k->stream[t] == ids[t]) continue;
    k->stream[t] = ids[t];
    drop_queue(k, t);
    k->offset_known[t] = false;
  }
  fill_video(k);
  fill_audio(k);
  fill_subtitle(k);
  return KIT_OK;
}

int kit_lavf_build_index(kit_lavf_t* k) {
  kit_lavf_t* twin = open_twin(k);  // the scan reads the whole file; this instance stays put
  if (!twin) return KIT_ERR_OPEN;
  int s = k->stream[0] >= 0 ? k->stream[0] : k->stream[1];
  AVStream* st = k->ctx->streams[s];
  AVPacket* pkt = av_packet_alloc();
  int64_t end_ms = 0;
  while (pkt && av_read_frame(twin->ctx, pkt) >= 0) {
    int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (pkt->stream_index == s && ts != AV_NOPTS_VALUE)
      end_ms = std::max<int64_t>(end_ms, av_rescale_q(ts + pkt->duration, st->time_base, MS));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  // The demuxer indexes the key frames it reads at positions it can seek to (Matroska: their
  // clusters); those entries become this instance's index.
  AVStream* scanned = twin->ctx->streams[s];
  for (int i = 0, n = avformat_index_get_entries_count(scanned); i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(scanned, i);
    if (e) av_add_index_entry(st, e->pos, e->timestamp, e->size, e->min_distance, e->flags);
  }
  kit_lavf_close(twin);
  if (k->file_info.duration_ms <= 0) k->file_info.duration_ms = static_cast<int32_t>(end_ms);  // the scan knows it
  index_summary(st, &k->file_info.key_count, &k->file_info.last_key_ms);
  return k->file_info.key_count;
}

int32_t kit_lavf_position(kit_lavf_t* k) { return k->position; }

const char* kit_lavf_codec_name(kit_lavf_t* k, int type) {
  int s = slot_of(type) >= 0 ? k->stream[slot_of(type)] : -1;
  return s >= 0 ? avcodec_get_name(k->ctx->streams[s]->codecpar->codec_id) : "";
}

int kit_lavf_stream_count(kit_lavf_t* k) { return static_cast<int>(k->ctx->nb_streams); }

bool kit_lavf_describe(kit_lavf_t* k, int index, kit_lavf_stream_t* out) {
  *out = {};
  if (index < 0 || index >= static_cast<int>(k->ctx->nb_streams)) return false;
  const AVStream* st = k->ctx->streams[index];
  out->id = id_of(k, index);
  out->duration_ms = st->duration > 0 ? to_ms(st->duration, st->time_base) : 0;
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      out->kind = KIT_STREAM_VIDEO;
      video_from(k, index, &out->video);
      break;
    case AVMEDIA_TYPE_AUDIO:
      out->kind = KIT_STREAM_AUDIO;
      audio_from(k, index, &out->audio);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      out->kind = st->codecpar->codec_id == AV_CODEC_ID_DVB_SUBTITLE || st->codecpar->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE
                      ? KIT_STREAM_GRAPHICS
                      : KIT_STREAM_SUBTITLE;
      out->audio.id = out->id;
      out->audio.language = language_of(st);
      break;
    default:
      out->kind = KIT_STREAM_UNKNOWN;
  }
  return true;
}

int kit_lavf_program_count(kit_lavf_t* k) { return static_cast<int>(k->ctx->nb_programs); }

int kit_lavf_program(kit_lavf_t* k, int i, int32_t* number, int32_t* pmt_pid, int* indexes, int max) {
  if (i < 0 || i >= static_cast<int>(k->ctx->nb_programs)) return -1;
  const AVProgram* p = k->ctx->programs[i];
  *number = p->program_num;
  *pmt_pid = p->pmt_pid;
  int n = 0;
  for (unsigned s = 0; s < p->nb_stream_indexes && n < max; ++s) indexes[n++] = static_cast<int>(p->stream_index[s]);
  return n;
}

uint64_t kit_lavf_dropped(const kit_lavf_t* k, int type) {
  int s = slot_of(type);
  return s < 0 ? 0 : k->dropped[s];
}

size_t kit_lavf_queued(const kit_lavf_t* k, int type) {
  int s = slot_of(type);
  return s < 0 ? 0 : k->queue[s].size();
}
