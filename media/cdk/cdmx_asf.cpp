// The ASF front over the kit's SOC_ASF_DMX. Video frames are written into the caller's
// buffer (VC-1 with its sequence layers), audio frames stay in the kit's.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

// The kit calls of this front go through this pointer. Change it only while no file is open, or a
// handle opened by one entry would be passed to another.
kit_dmx_entry_t g_cdmx_asf_kit = SOC_ASF_DMX;

namespace {

// These are this kit entry's own operation numbers. The audio front's differ (its 3 is the next
// frame, here a seek), so the two sets cannot be shared.
enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_NEXT = 2, KIT_SEEK = 3, KIT_SELECT = 4 };

// One open file per process. A non-null handle marks it open; kit_info, video and audio point at
// records the kit supplied, so they are dropped together with the handle.
struct asf_front_t {
  void* handle;
  kit_dmx_open_t open;
  asf_dmx_info_t* kit_info;
  const kit_video_info_t* video;
  const kit_audio_info_t* audio;
  char path[1024];
  int wanted;
  int vc1;
};
asf_front_t gsAsf;

// May be called at any time, also twice: without a handle it just clears the state.
void asf_release() {
  if (gsAsf.handle) g_cdmx_asf_kit(KIT_CLOSE, &gsAsf.handle, nullptr, nullptr);
  gsAsf = {};
}

int asf_init(const char* path, const cdk_service_table_t* table) {
  asf_release();
  // Marks the next VC-1 frame as the first of a file, which both the length estimate and the
  // rewrite take into account.
  gs_slAsfDmxFirst = 1;
  if (!path || !table) return -1;
  // The path is copied, so the caller's string may go away after the call; it is cut at 1023
  // characters.
  std::snprintf(gsAsf.path, sizeof gsAsf.path, "%s", path);
  gsAsf.wanted = CDMX_TYPE_VIDEO;
  cdmx_open_record(&gsAsf.open, table, gsAsf.path, {0x10000});
  int r = g_cdmx_asf_kit(KIT_OPEN, &gsAsf.handle, &gsAsf.open, &gsAsf.kit_info);
  // A handle left set by a failed open is closed by the next asf_release.
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_ASF_DMX DMXOP_OPEN failed \n", r);
    return r;
  }
  gsAsf.video = gsAsf.kit_info->streams.video;
  gsAsf.audio = gsAsf.kit_info->streams.audio;
  gsAsf.vc1 = gsAsf.video ? cdmx_vc1_kind(gsAsf.video->fourcc) : 0;
  return 0;
}

int asf_info(cdmx_info_t* info) {
  if (!gsAsf.handle || !info) return -1;
  // Clearing first makes the fields of a missing stream read as zero.
  std::memset(info, 0, sizeof *info);
  const asf_dmx_info_t* k = gsAsf.kit_info;
  info->file_name = gsAsf.path;
  cdmx_fill_file(info, k->streams.file);
  info->asf_seekable = static_cast<uint32_t>(k->seekable);
  if (const kit_video_info_t* v = gsAsf.video) {
    cdmx_fill_video(info, v);
    info->last_key_ms = k->streams.file->last_key_ms;
    info->max_bitrate = k->max_bitrate;
    info->kit_video_w172 = static_cast<uint32_t>(v->width);
  }
  if (const kit_audio_info_t* a = gsAsf.audio) {
    cdmx_fill_audio(info, a);
    info->kit_audio_w324 = static_cast<uint32_t>(a->format_tag);
    info->audio_id = a->id;
    info->block_align = a->block_align;
    info->avg_bytes_per_sec = a->avg_bytes_per_sec;
    // Bytes to bits: 16000 bytes per second are 128000 bits per second.
    info->audio_bitrate = a->avg_bytes_per_sec * 8;
  }
  return 0;
}

// Copies a video frame into the caller's buffer and rewrites it there, when it fits.
int asf_video_frame(const cdmx_input_t* in, kit_frame_out_t* f) {
  const kit_video_info_t* v = gsAsf.video;
  cdmx_vc1_seq_t seq = {v->extra, v->extra_len, v->width, v->height, v->frame_rate};
  // The length after the rewrite is worked out before anything is copied, because added layers can
  // make the frame longer than what the kit delivered.
  int64_t need = cdmx_vc1_grown_length(gsAsf.vc1, &seq, gs_slAsfDmxFirst != 0, f->data, f->length, false);
  if (!in->buffer || need > in->buffer_size) {
    soc_log_error("[CDMX:Err%d] SOC_ASF_DMX frame of %lld bytes passes the buffer (%u) \n", CDMX_ERR_NO_ROOM,
                static_cast<long long>(need), in->buffer ? in->buffer_size : 0);
    return CDMX_ERR_NO_ROOM;
  }
  // The rewrite works in place, so the copy comes first. It also updates f->length, which then
  // goes to the caller along with the new data pointer.
  std::memcpy(in->buffer, f->data, f->length);
  if (gsAsf.vc1)
    cdmx_vc1_rewrite(gsAsf.vc1, &seq, &gs_slAsfDmxFirst, in->buffer, &f->length, in->buffer_size, f->timestamp, false);
  f->data = in->buffer;
  return 0;
}

int asf_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsAsf.handle || !in || !out) return -1;
  // Other values keep the previous choice, which is video after opening.
  if (in->wanted_type == CDMX_TYPE_VIDEO || in->wanted_type == CDMX_TYPE_AUDIO) gsAsf.wanted = in->wanted_type;
  kit_frame_in_t kin = {nullptr, 0, gsAsf.wanted};
  kit_frame_out_t f = {};
  int r = g_cdmx_asf_kit(KIT_NEXT, &gsAsf.handle, &kin, &f);
  if (r < 0) {
    soc_log_error("[CDMX:Err %d] SOC_ASF_DMX DMXOP_GET_STREAM failed \n", r);
    cdmx_print_end(r);
    return r;
  }
  // Audio skips the copy, so its data pointer leads into the kit's memory and in->buffer is not
  // needed.
  if (f.type == CDMX_TYPE_VIDEO && gsAsf.video) {
    r = asf_video_frame(in, &f);
    if (r < 0) return r;
  }
  cdmx_output_from(out, &f);
  return 0;
}

int asf_seek(const cdmx_seek_t* s) {
  if (!gsAsf.handle || !s) return -1;
  // Mode 1 seeks to time_ms as an absolute position; other modes pass it as a relative one.
  kit_seek_t ks = {s->time_ms, s->mode == 1 ? 0u : KIT_SEEK_RELATIVE};
  int r = g_cdmx_asf_kit(KIT_SEEK, &gsAsf.handle, &ks, nullptr);
  return r < 0 ? r : 0;
}

int asf_select(const cdmx_sel_stream_t* sel) {
  if (!gsAsf.handle || !sel) return -1;
  kit_select_t ks = {sel->which, static_cast<int32_t>(sel->video_id), static_cast<int32_t>(sel->audio_id), -1};
  // Starts zeroed, so a stream the kit does not report stays null and the record in use is kept.
  kit_dmx_info_t now = {};
  int r = g_cdmx_asf_kit(KIT_SELECT, &gsAsf.handle, &ks, &now);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_ASF_DMX DMXOP_SEL_STREAM failed \n", r);
    return r;
  }
  if (now.video) gsAsf.video = now.video;
  if (now.audio) gsAsf.audio = now.audio;
  demuxer_print_sel_info(gsAsf.video, gsAsf.audio, nullptr, nullptr);
  return 0;
}

}  // namespace

// INIT takes the path as input and the service table through output, which is read and not
// written. Operations not listed return 0, as success does.
int cdmx_asf(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return asf_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return asf_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return asf_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      asf_release();
      return 0;
    case CDMX_SEL_STREAM:
      return asf_select(static_cast<const cdmx_sel_stream_t*>(input));
    case CDMX_SEEK:
      return asf_seek(static_cast<const cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
