// The MP4 front over the kit's SOC_MP4_DMX.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "soc_log.h"

// Answers the front operations for one MP4 file held in gsMp4. Init opens it, and the information
// call sets up the sequence header and publishes it through gsCDmxSeqHeader, so that call comes
// before the first video frame is rewritten. mp4_next serves both plain reading and the read after
// a seek. Kit codes are returned as they are, because this kit already uses the fronts' end codes.
kit_dmx_entry_t g_cdmx_mp4_kit = SOC_MP4_DMX;

namespace {

// The numbering is this kit's own: 4 reads the next frame here, while the AVI and Matroska entries
// use 4 to select streams.
enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_SEEK = 3, KIT_NEXT = 4 };

struct mp4_front_t {
  void* handle;
  kit_dmx_open_t open;
  kit_dmx_info_t* kit_info;
  char path[1024];
  int wanted;
  cdmx_h264_state_t h264;
};
mp4_front_t gsMp4;

void mp4_release() {
  if (gsMp4.handle) g_cdmx_mp4_kit(KIT_CLOSE, &gsMp4.handle, nullptr, nullptr);
  // Frees the header bytes that gsCDmxSeqHeader points at, which is why that record is emptied
  // below as well.
  cdmx_h264_free(&gsMp4.h264);
  gsMp4 = {};
  gsCDmxSeqHeader = {};
}

int mp4_init(const char* path, const cdk_service_table_t* table) {
  mp4_release();
  gsMp4DmxFirst = 1;
  if (!path || !table) return -1;
  std::snprintf(gsMp4.path, sizeof gsMp4.path, "%s", path);
  gsMp4.wanted = CDMX_TYPE_VIDEO;
  cdmx_open_record(&gsMp4.open, table, gsMp4.path, {0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000});
  int r = g_cdmx_mp4_kit(KIT_OPEN, &gsMp4.handle, &gsMp4.open, &gsMp4.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_MP4_DMX init failed \n", r);
    return r;
  }
  return 0;
}

// The record is not cleared here, so fields without a source keep what the caller had in them.
int mp4_info(cdmx_info_t* info) {
  if (!gsMp4.handle || !info) return -1;
  const kit_dmx_info_t* k = gsMp4.kit_info;
  info->file_name = gsMp4.path;
  cdmx_fill_file(info, k->file);
  info->kit_file_v16 = static_cast<uint64_t>(k->file->file_size);
  info->kit_file_v40 = static_cast<uint64_t>(k->file->bitrate);
  const kit_video_info_t* v = k->video;
  if (v) {
    cdmx_fill_video(info, v);
    info->last_key_ms = k->file->last_key_ms;
    info->max_bitrate = info->avg_bitrate = v->bitrate;
    info->key_index_count = k->file->key_count;
    // An avcC record starts with version byte 1 and has at least 7 bytes; Annex B data starts with
    // 0 and is left as it is. The length test comes first, so short extra data is never indexed.
    info->video_is_avcc = cdk_video_codec_number(v->fourcc) == STD_H264 && v->extra_len >= 7 && v->extra[0] == 1;
  }
  if (k->audio) cdmx_fill_audio(info, k->audio);
  if (v && v->extra_len) {
    if (cdmx_h264_setup(&gsMp4.h264, v->extra, v->extra_len, info->video_is_avcc) < 0) return -1;
    gsCDmxSeqHeader = {gsMp4.h264.seq, gsMp4.h264.seq_len};
    // Owned by gsMp4 and valid until release.
    if (gsMp4.h264.seq_buf) info->video_extra = gsMp4.h264.seq_buf;  // Annex B; the length stays the avcC's
  }
  return 0;
}

// The type is stored unfiltered and reused by mp4_seek. The callers have already checked the
// handle.
int mp4_next(int wanted, cdmx_output_t* out) {
  gsMp4.wanted = wanted;
  kit_frame_in_t in = {nullptr, 0, wanted};
  kit_frame_out_t f = {};
  int r = g_cdmx_mp4_kit(KIT_NEXT, &gsMp4.handle, &in, &f);
  if (r < 0) {
    // The branches differ in the log text alone; the result is the same code.
    if (r == CDMX_END_AUDIO)
      soc_log_error("[CDMX:Err%d] SOC_MP4_DMX GET_STREAM failed end of audio file\n", r);
    else if (r == CDMX_END_VIDEO)
      soc_log_error("[CDMX:Err%d] SOC_MP4_DMX GET_STREAM failed end of video file \n", r);
    else if (r == CDMX_END_FILE)
      soc_log_error("[CDMX:Err%d] SOC_MP4_DMX GET_STREAM failed end of file\n", r);
    else
      soc_log_error("[CDMX:Err%d] SOC_MP4_DMX GET_STREAM failed \n", r);
    return r;
  }
  if (f.type == CDMX_TYPE_VIDEO) cdmx_h264_rewrite(&gsMp4.h264, &gsMp4DmxFirst, f.data, &f.length, f.capacity);
  cdmx_output_from(out, &f);
  return 0;
}

int mp4_seek(const cdmx_seek_t* s, cdmx_output_t* out) {
  if (!gsMp4.handle || !s) return -1;
  kit_seek_t ks = {s->time_ms, KIT_SEEK_RELATIVE | KIT_MP4_FORWARD};
  // The kit takes a distance and a direction: -5000 becomes 5000 with the backward flag.
  if (s->time_ms < 0) ks = {-s->time_ms, KIT_SEEK_RELATIVE | KIT_MP4_BACKWARD};
  // Added to the flags above, so an absolute seek still carries the relative and direction bits.
  if (s->mode == 1) ks.flags |= KIT_MP4_ABSOLUTE;
  int r = g_cdmx_mp4_kit(KIT_SEEK, &gsMp4.handle, &ks, nullptr);
  if (r < 0) return r;  // the kit's code: callers treat only negative results as failure
  if (!out) return 0;
  r = mp4_next(gsMp4.wanted, out);
  // Taken from the seek record, not from the frame's stamp, and set only when a frame was read.
  if (r == 0) out->seek_word = ks.time_ms;
  return r;
}

}  // namespace

int cdmx_mp4(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return mp4_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return mp4_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM: {
      const cdmx_input_t* in = static_cast<const cdmx_input_t*>(input);
      if (!gsMp4.handle || !in || !output) return -1;
      return mp4_next(in->wanted_type, static_cast<cdmx_output_t*>(output));
    }
    case CDMX_CLOSE:
      mp4_release();
      return 0;
    case CDMX_SEEK:
      return mp4_seek(static_cast<const cdmx_seek_t*>(input), static_cast<cdmx_output_t*>(output));
    // Operations without a case, stream selection among them, answer 0 and change nothing.
    default:
      return 0;
  }
}
