// The Matroska front over the kit's SOC_MKV_DMX.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "soc_log.h"

// Answers the front operations for one Matroska file, with the open handle, the selected streams
// and the codec state in gsMkv. Init opens the file; the information call then does much of the
// preparation: it classifies the video codec, makes sure an index has been looked for or built,
// and sets up the sequence header. It therefore belongs before the first frame, since mkv_rewrite
// picks its method from those results. Seek and plain reading share mkv_next, and kit failures go
// through mkv_fail, which logs them and hands the code back.
kit_dmx_entry_t g_cdmx_mkv_kit = SOC_MKV_DMX;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_NEXT = 2, KIT_SEEK = 3, KIT_SELECT = 4, KIT_ERROR = 5,
             KIT_METADATA = 6, KIT_BUILD_INDEX = 3002 };

struct mkv_front_t {
  void* handle;
  kit_dmx_open_t open;
  kit_dmx_info_t* kit_info;
  // These three start as the kit's opening choice and are replaced by mkv_select; frame rewriting
  // and the stream information use them, not kit_info.
  const kit_video_info_t* video;
  const kit_audio_info_t* audio;
  const kit_subtitle_info_t* subtitle;
  char path[1024];
  int wanted;
  int vc1;  // 0, 1 simple/main, 2 advanced profile
  // Nonzero for RealVideo; looked at only when vc1 is 0.
  int rv;
  cdmx_h264_state_t h264;  // also the sequence header of every other codec
};
mkv_front_t gsMkv;

// The kit's error record serves the log line alone; the caller gets back the code it passed in.
int mkv_fail(int code) {
  kit_error_t err = {};
  g_cdmx_mkv_kit(KIT_ERROR, &gsMkv.handle, nullptr, &err);
  soc_log_error("[CDMX:%d] Error:%s, %lld\n", code, err.message ? err.message : "", static_cast<long long>(err.value));
  return code;
}

void mkv_release() {
  if (gsMkv.handle) g_cdmx_mkv_kit(KIT_CLOSE, &gsMkv.handle, nullptr, nullptr);
  // Must come before the reset, which would lose the pointers to the header buffers.
  cdmx_h264_free(&gsMkv.h264);
  gsMkv = {};
}

int mkv_init(const char* path, const cdk_service_table_t* table) {
  mkv_release();
  gs_iMkvDmxFirst = 1;
  if (!path || !table) return -1;
  std::snprintf(gsMkv.path, sizeof gsMkv.path, "%s", path);
  gsMkv.wanted = CDMX_TYPE_VIDEO;
  cdmx_open_record(&gsMkv.open, table, gsMkv.path, {0x80000, 0x80000, 1024});
  soc_log_info("[CDMX] SOC_MKV_DMX INIT start\n");
  int r = g_cdmx_mkv_kit(KIT_OPEN, &gsMkv.handle, &gsMkv.open, &gsMkv.kit_info);
  soc_log_info("[CDMX] SOC_MKV_DMX INIT end\n");
  if (r < 0) return mkv_fail(r);
  gsMkv.video = gsMkv.kit_info->video;
  gsMkv.audio = gsMkv.kit_info->audio;
  gsMkv.subtitle = gsMkv.kit_info->subtitle;
  return 0;
}

// The result has three meanings: negative is a failure, 0 means no index, and a positive value is
// the number of index entries.
int mkv_read_metadata() {
  kit_meta_t* meta = nullptr;
  int r = g_cdmx_mkv_kit(KIT_METADATA, &gsMkv.handle, nullptr, &meta);
  if (r < 0) return mkv_fail(r);
  return print_dmx_metadata(meta, gsMkv.kit_info->file->duration_ms);
}

// The caller's record is not cleared, so fields of a stream that is absent keep their earlier
// contents.
int mkv_info(cdmx_info_t* info) {
  if (!gsMkv.handle || !info) return -1;
  info->file_name = gsMkv.path;
  info->kit_file_w32 = 0;
  const kit_video_info_t* v = gsMkv.video;
  if (v) {
    cdmx_fill_video(info, v);
    gsMkv.vc1 = cdmx_vc1_kind(v->fourcc);
    gsMkv.rv = cdmx_is_realvideo(v->fourcc);
    // Without extra data there is no AVC configuration to convert, so the fourcc alone is not
    // enough.
    gsMkv.h264.avcc = v->extra_len != 0 && cdmx_is_avc_fourcc(v->fourcc);
  }
  if (gsMkv.audio) {
    info->kit_audio_w268 = 0;
    cdmx_fill_audio(info, gsMkv.audio);
    info->audio_id = gsMkv.audio->id;
  }
  int entries = mkv_read_metadata();
  if (entries < 0) return entries;
  // The metadata is read again after the build to pick up the new index. A second 0 is accepted:
  // the file is then used without an index.
  if (entries == 0) {
    int r = g_cdmx_mkv_kit(KIT_BUILD_INDEX, &gsMkv.handle, nullptr, nullptr);
    if (r < 0) return mkv_fail(r);
    entries = mkv_read_metadata();
    if (entries < 0) return entries;
  }
  cdmx_fill_file(info, gsMkv.kit_info->file);  // after the index scan, which may learn the duration
  // Runs for other codecs as well, because the default branch of mkv_rewrite takes its header from
  // this state.
  if (v && cdmx_h264_setup(&gsMkv.h264, v->extra, v->extra_len, gsMkv.h264.avcc) < 0) return -1;
  // The buffer belongs to gsMkv, so this pointer holds until close or the next init.
  if (gsMkv.h264.seq_buf) info->video_extra = gsMkv.h264.seq_buf;  // Annex B; the length stays the avcC's
  return 0;
}

// The codec flags are set only when a video stream exists, so v can be read in the first two
// branches.
void mkv_rewrite(kit_frame_out_t* f, int32_t* len) {
  const kit_video_info_t* v = gsMkv.video;
  if (gsMkv.vc1) {
    cdmx_vc1_seq_t seq = {v->extra, v->extra_len, v->width, v->height, v->frame_rate};
    cdmx_vc1_rewrite(gsMkv.vc1, &seq, &gs_iMkvDmxFirst, f->data, len, f->capacity, f->timestamp, false);
  } else if (gsMkv.rv) {
    // The RealVideo rewriter takes no flag, so the flag is read and cleared here; the extra data
    // goes along with the first frame, and later frames pass null and 0.
    bool first = gs_iMkvDmxFirst;
    gs_iMkvDmxFirst = 0;
    cdmx_rv_rewrite(f->data, len, f->capacity, first ? v->extra : nullptr, first ? v->extra_len : 0);
  } else {
    cdmx_h264_rewrite(&gsMkv.h264, &gs_iMkvDmxFirst, f->data, len, f->capacity);
  }
}

int mkv_next(int wanted, cdmx_output_t* out) {
  if (wanted == CDMX_TYPE_VIDEO || wanted == CDMX_TYPE_AUDIO || wanted == CDMX_TYPE_SUBTITLE) gsMkv.wanted = wanted;
  kit_frame_in_t in = {nullptr, 0, gsMkv.wanted};  // any other wanted type keeps the previous one
  kit_frame_out_t f = {};
  int r = g_cdmx_mkv_kit(KIT_NEXT, &gsMkv.handle, &in, &f);
  // The requested type is used unchanged, so a subtitle request ends with CDMX_END_SUBTITLE,
  // unlike in the AVI and FLV fronts.
  if (r == KIT_END) return cdmx_end_code(wanted);
  if (r < 0) return mkv_fail(r);
  if (f.type == CDMX_TYPE_VIDEO) mkv_rewrite(&f, &f.length);
  cdmx_output_from(out, &f);
  return 0;
}

int mkv_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsMkv.handle || !in || !out) return -1;
  return mkv_next(in->wanted_type, out);
}

int mkv_seek(const cdmx_seek_t* s, cdmx_output_t* out) {
  if (!gsMkv.handle || !s) return -1;
  kit_seek_t ks = {s->time_ms, s->mode == 1 ? 0u : KIT_SEEK_RELATIVE};
  int r = g_cdmx_mkv_kit(KIT_SEEK, &gsMkv.handle, &ks, nullptr);
  if (r == KIT_END) return cdmx_end_code(gsMkv.wanted);
  if (r < 0) return mkv_fail(r);
  if (!out) return 0;
  // Reads with the remembered type, since a seek request names none.
  r = mkv_next(gsMkv.wanted, out);
  // A frame delivered by a seek is never reported as a key frame, whatever the kit said.
  out->key_frame = 0;
  return r;
}

int mkv_select(const cdmx_sel_stream_t* sel) {
  if (!gsMkv.handle || !sel) return -1;
  kit_select_t ks = {sel->which, static_cast<int32_t>(sel->video_id), static_cast<int32_t>(sel->audio_id),
                     static_cast<int32_t>(sel->subtitle_id)};
  kit_dmx_info_t now = {};
  int r = g_cdmx_mkv_kit(KIT_SELECT, &gsMkv.handle, &ks, &now);
  if (r < 0) return mkv_fail(r);
  // Null means that this kind of stream was not changed.
  if (now.video) gsMkv.video = now.video;
  if (now.audio) gsMkv.audio = now.audio;
  if (now.subtitle) gsMkv.subtitle = now.subtitle;
  demuxer_print_sel_info(gsMkv.video, gsMkv.audio, gsMkv.subtitle, nullptr);
  return 0;
}

}  // namespace

int cdmx_mkv(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return mkv_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return mkv_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return mkv_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      mkv_release();
      return 0;
    case CDMX_SEL_STREAM:
      return mkv_select(static_cast<const cdmx_sel_stream_t*>(input));
    case CDMX_SEEK:
      return mkv_seek(static_cast<const cdmx_seek_t*>(input), static_cast<cdmx_output_t*>(output));
    default:
      return 0;
  }
}
