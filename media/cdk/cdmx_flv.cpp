// The FLV front over the kit's SOC_FLV_DMX.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "soc_log.h"

// Answers the front operations for one FLV file, keeping its state in gsFlv and shifting kit
// errors into a range of their own. Init opens the file and already prepares the sequence header,
// which it also publishes through gsCDmxSeqHeader. Frames then pass through flv_next, which
// rewrites video and moves its time stamps by one constant offset. flv_seek takes that same offset
// off again for absolute targets and can read the frame that follows, so the two must change
// together.
kit_dmx_entry_t g_cdmx_flv_kit = SOC_FLV_DMX;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_NEXT = 2, KIT_SEEK = 3 };
// Subtracted from negative kit codes: -5 becomes -263005.
constexpr int FLV_ERROR_BASE = 263000;
// Given by flv_seek itself, without asking the kit, when the file has no key frame index.
constexpr int FLV_NO_INDEX = -263101;

struct flv_front_t {
  void* handle;
  kit_funcs_t funcs;
  flv_dmx_open_t open;
  flv_dmx_info_t* kit_info;
  char path[1024];
  int wanted;
  int32_t audio_tag;
  // Kept between seeks: mode 1 adds the absolute flag, another mode clears the lot.
  uint32_t seek_flags;
  // A flag of its own is needed because 0 is a valid first offset.
  bool cts_known;
  int32_t first_cts;  // the first video frame's composition offset, added to every video stamp
  cdmx_h264_state_t h264;
};
flv_front_t gsFlv;

// The published sequence header points at the h264 state's bytes, so it is cleared along with the
// state that is freed here.
void flv_release() {
  if (gsFlv.handle) g_cdmx_flv_kit(KIT_CLOSE, &gsFlv.handle, nullptr, nullptr);
  cdmx_h264_free(&gsFlv.h264);
  gsFlv = {};
  gsCDmxSeqHeader = {};
}

// Maps the FLV sound formats 2 (MP3) and 10 (AAC) to audio tags. The -4 for other formats is
// stored as the tag and does not make init fail.
int32_t flv_audio_tag(int32_t sound_format) {
  switch (sound_format) {
    case 2: return 0x0055;
    case 10: return 0xAAC0;
    default: return -4;
  }
}

int flv_init(const char* path, const cdk_service_table_t* table) {
  flv_release();
  gsFlvDmxFirst = 1;
  if (!path || !table) return -1;
  std::snprintf(gsFlv.path, sizeof gsFlv.path, "%s", path);
  gsFlv.wanted = CDMX_TYPE_VIDEO;
  // The open record refers to this table and to the path by pointer, so both live in gsFlv beside
  // it.
  kit_funcs_from_table(&gsFlv.funcs, table, false);
  gsFlv.open = {&gsFlv.funcs, gsFlv.path, 4096, 0};
  int r = g_cdmx_flv_kit(KIT_OPEN, &gsFlv.handle, &gsFlv.open, &gsFlv.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_FLV_DMX_OPEN failed \n", r);
    return r - FLV_ERROR_BASE;
  }
  gsFlv.audio_tag = flv_audio_tag(gsFlv.kit_info->sound_format);
  if (const kit_video_info_t* v = gsFlv.kit_info->streams.video; v && v->extra_len) {
    // The kit's avc flag tells the setup whether the extra data is in AVC form.
    if (cdmx_h264_setup(&gsFlv.h264, v->extra, v->extra_len, gsFlv.kit_info->avc) < 0) return -1;
    gsCDmxSeqHeader = {gsFlv.h264.seq, gsFlv.h264.seq_len};
  }
  return 0;
}

int flv_info(cdmx_info_t* info) {
  if (!gsFlv.handle || !info) return -1;
  const flv_dmx_info_t* k = gsFlv.kit_info;
  std::memset(info, 0, sizeof *info);
  info->file_name = gsFlv.path;
  cdmx_fill_file(info, k->streams.file);
  if (k->streams.video) {
    cdmx_fill_video(info, k->streams.video);
    // Replaces the kit's stream id that cdmx_fill_video has just copied.
    info->video_id = 0;
    info->video_extra = nullptr;  // FLV hands its sequence header over in the first frame only
    info->video_extra_len = 0;
    info->last_key_ms = k->last_key_ms;
    info->key_index_count = k->key_count;
  }
  if (k->streams.audio) {
    cdmx_fill_audio(info, k->streams.audio);
    // Replaces the kit's format tag with the one mapped at init.
    info->audio_tag = gsFlv.audio_tag;
  }
  return 0;
}

// Does not check the handle; cdmx_flv and flv_seek do so before they call it.
int flv_next(int wanted, cdmx_output_t* out) {
  gsFlv.wanted = wanted;
  kit_frame_in_t in = {nullptr, 0, wanted};
  flv_dmx_out_t f = {};
  int r = g_cdmx_flv_kit(KIT_NEXT, &gsFlv.handle, &in, &f);
  // -2 is the kit's end of data, not an error, so it is neither logged nor shifted.
  if (r == -2) return cdmx_end_code(wanted == CDMX_TYPE_SUBTITLE ? 0 : wanted);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_FLV_GETSTREAM failed \n", r);
    return r - FLV_ERROR_BASE;
  }
  // Tag type 9 is FLV video; whatever else arrives is passed on as audio.
  int type = f.tag_type == 9 ? CDMX_TYPE_VIDEO : CDMX_TYPE_AUDIO;
  if (type == CDMX_TYPE_VIDEO) {
    cdmx_h264_rewrite(&gsFlv.h264, &gsFlvDmxFirst, f.data, &f.length, f.capacity);
    if (gsFlv.kit_info->avc) {
      // One constant offset keeps the stamps rising in decode order; each frame's own offset
      // would hand B pictures each other's times in ring mode.
      if (!gsFlv.cts_known) {
        gsFlv.cts_known = true;
        gsFlv.first_cts = f.cts;
      }
      // With a first offset of 80, a frame decoded at 120 is stamped 200, whatever its own offset
      // is.
      f.timestamp += gsFlv.first_cts;
    }
  }
  out->data = f.data;
  out->length = f.length;
  out->type = type;
  out->timestamp = f.timestamp;
  out->key_frame = f.key_frame;
  return 0;
}

int flv_seek(const cdmx_seek_t* s, cdmx_output_t* out) {
  if (!gsFlv.handle || !s) return -1;
  if (gsFlv.kit_info->key_count < 1) {
    soc_log_info("[CDMX] This stream does not Seek operation :%d \n", gsFlv.kit_info->key_count);
    return FLV_NO_INDEX;
  }
  if (s->mode == 1)
    gsFlv.seek_flags |= KIT_FLV_ABSOLUTE;
  else
    gsFlv.seek_flags = 0;
  // The kit seeks by decode time; video stamps carry the first composition offset on top.
  int32_t shift = (s->mode == 1 && gsFlv.kit_info->avc) ? gsFlv.first_cts : 0;
  // With a first offset of 80, an absolute request for 5080 reaches the kit as 5000. Until a video
  // frame has been read the offset is still 0.
  kit_seek_t ks = {s->time_ms - shift, gsFlv.seek_flags};
  int r = g_cdmx_flv_kit(KIT_SEEK, &gsFlv.handle, &ks, nullptr);
  if (r == -2) return cdmx_end_code(gsFlv.wanted == CDMX_TYPE_SUBTITLE ? 0 : gsFlv.wanted);
  if (r < 0) {
    soc_log_error("[CDMX] Seek error in FLV Demuxer  : %d\n", r);
    return r - FLV_ERROR_BASE;
  }
  if (!out) return 0;
  // The position has already moved here, so an end or error from this read becomes the result of
  // the seek.
  r = flv_next(gsFlv.wanted, out);
  return r;
}

}  // namespace

int cdmx_flv(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return flv_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return flv_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM: {
      const cdmx_input_t* in = static_cast<const cdmx_input_t*>(input);
      if (!gsFlv.handle || !in || !output) return -1;
      return flv_next(in->wanted_type, static_cast<cdmx_output_t*>(output));
    }
    case CDMX_CLOSE:
      flv_release();
      return 0;
    case CDMX_SEEK:
      return flv_seek(static_cast<const cdmx_seek_t*>(input), static_cast<cdmx_output_t*>(output));
    default:
      return 0;
  }
}
