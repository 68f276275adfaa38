// The AVI front over the kit's AVI entry.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "soc_log.h"

// Answers the numbered front operations for one AVI file at a time by forwarding them to the kit
// entry behind this pointer. cdmx_avi casts its two untyped arguments to the types the operation
// expects and picks a handler; the handlers share gsAvi. A successful init gives the handle that
// the information, frame, seek and select handlers require, answering -1 without it. The
// information call also classifies the video codec, which the frame path needs before it can
// rewrite VC-1 frames.
kit_dmx_entry_t g_cdmx_avi_kit = SOC_AVI_DMX;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_NEXT = 2, KIT_SEEK = 3, KIT_SELECT = 4, KIT_ERROR = 5 };

struct avi_front_t {
  void* handle;
  kit_dmx_open_t open;
  kit_dmx_info_t* kit_info;
  const kit_video_info_t* video;
  const kit_audio_info_t* audio;
  char path[1024];
  // The last video or audio type asked for; video after init.
  int wanted;
  // Zero until avi_info classifies the fourcc; nonzero turns on the rewrite in avi_getstream.
  int vc1;
};
avi_front_t gsAvi;

// A negative kit result here only signals failure, so the code itself takes this second call.
int32_t avi_last_error() {
  kit_error_t err = {};
  g_cdmx_avi_kit(KIT_ERROR, &gsAvi.handle, nullptr, &err);
  return err.code;
}

void avi_release() {
  // The close needs the handle, so it comes before the reset; a repeated release then skips the
  // kit.
  if (gsAvi.handle) g_cdmx_avi_kit(KIT_CLOSE, &gsAvi.handle, nullptr, nullptr);
  gsAvi = {};
}

int avi_init(const char* path, const cdk_service_table_t* table) {
  avi_release();
  gs_slAviDmxFirst = 1;
  if (!path || !table) return -1;
  // A path over 1023 characters is cut, and the result stays terminated.
  std::snprintf(gsAvi.path, sizeof gsAvi.path, "%s", path);
  gsAvi.wanted = CDMX_TYPE_VIDEO;
  cdmx_open_record(&gsAvi.open, table, gsAvi.path, {0x40000, 3});
  if (g_cdmx_avi_kit(KIT_OPEN, &gsAvi.handle, &gsAvi.open, &gsAvi.kit_info) < 0) {
    int32_t err = avi_last_error();
    soc_log_error("[CDMX:Err%d] SOC_AVI_DMX AVIOP_OPEN failed \n", err);
    // A zero or positive code becomes -1, so a failed open still reads as negative.
    return err < 0 ? err : -1;
  }
  gsAvi.video = gsAvi.kit_info->video;
  gsAvi.audio = gsAvi.kit_info->audio;
  return 0;
}

int avi_info(cdmx_info_t* info) {
  if (!gsAvi.handle || !info) return -1;
  std::memset(info, 0, sizeof *info);
  info->file_name = gsAvi.path;
  cdmx_fill_file(info, gsAvi.kit_info->file);
  if (const kit_video_info_t* v = gsAvi.video) {
    cdmx_fill_video(info, v);
    info->last_key_ms = gsAvi.kit_info->file->last_key_ms;
    gsAvi.vc1 = cdmx_vc1_kind(v->fourcc);
  }
  if (const kit_audio_info_t* a = gsAvi.audio) {
    cdmx_fill_audio(info, a);
    info->audio_id = a->id;
    info->block_align = a->block_align;
    info->avg_bytes_per_sec = a->avg_bytes_per_sec;
  }
  return 0;
}

int avi_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsAvi.handle || !in || !out) return -1;
  // Other types, subtitles included, leave the previous choice in force.
  if (in->wanted_type == CDMX_TYPE_VIDEO || in->wanted_type == CDMX_TYPE_AUDIO) gsAvi.wanted = in->wanted_type;
  kit_frame_in_t kin = {nullptr, 0, gsAvi.wanted};
  kit_frame_out_t f = {};
  if (g_cdmx_avi_kit(KIT_NEXT, &gsAvi.handle, &kin, &f) < 0) {
    int32_t err = avi_last_error();
    soc_log_error("[CDMX:Err%d] SOC_AVI_DMX AVIOP_GET_STREAM failed \n", err);
    // The end code follows the request, not the remembered type: a subtitle request (4) is turned
    // into 0 and so ends as CDMX_END_FILE.
    return err == KIT_AVI_END ? cdmx_end_code(in->wanted_type == CDMX_TYPE_SUBTITLE ? 0 : in->wanted_type) : err;
  }
  if (f.type == CDMX_TYPE_VIDEO && gsAvi.vc1) {
    const kit_video_info_t* v = gsAvi.video;
    cdmx_vc1_seq_t seq = {v->extra, v->extra_len, v->width, v->height, v->frame_rate};
    // This may change f.length, so it runs before the frame is copied to the caller.
    cdmx_vc1_rewrite(gsAvi.vc1, &seq, &gs_slAviDmxFirst, f.data, &f.length, f.capacity, f.timestamp, true);
  }
  cdmx_output_from(out, &f);
  return 0;
}

int avi_seek(const cdmx_seek_t* s) {
  if (!gsAvi.handle || !s) return -1;
  kit_seek_t ks = {s->time_ms, s->mode == 1 ? 0u : KIT_SEEK_RELATIVE};
  if (g_cdmx_avi_kit(KIT_SEEK, &gsAvi.handle, &ks, nullptr) < 0) {
    int32_t err = avi_last_error();
    return err == KIT_AVI_SEEK_END ? CDMX_END_FILE : err;
  }
  return 0;
}

int avi_select(const cdmx_sel_stream_t* sel) {
  if (!gsAvi.handle || !sel) return -1;
  // The subtitle slot is fixed at -1; just video and audio can be switched.
  kit_select_t ks = {sel->which, static_cast<int32_t>(sel->video_id), static_cast<int32_t>(sel->audio_id), -1};
  kit_dmx_info_t now = {};
  if (g_cdmx_avi_kit(KIT_SELECT, &gsAvi.handle, &ks, &now) < 0) return avi_last_error();
  // A null record in the answer means the current stream is kept.
  if (now.video) gsAvi.video = now.video;
  if (now.audio) gsAvi.audio = now.audio;
  demuxer_print_sel_info(gsAvi.video, gsAvi.audio, nullptr, nullptr);
  return 0;
}

}  // namespace

int cdmx_avi(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      // For init the output argument is an input: it carries the service table.
      return avi_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return avi_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return avi_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      avi_release();
      return 0;
    case CDMX_SEL_STREAM:
      return avi_select(static_cast<const cdmx_sel_stream_t*>(input));
    case CDMX_SEEK:
      return avi_seek(static_cast<const cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
