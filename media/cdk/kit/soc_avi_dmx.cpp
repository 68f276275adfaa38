// The kit's AVI entry.
#include "cdk/kit/kit_entry.h"

namespace {

constexpr kit_lavf_config_t conAviConfig = {"avi", KIT_STAMPS_DECODE, 0x40000, 0, false};

enum : int { AVI_OPEN = 0, AVI_CLOSE = 1, AVI_NEXT = 2, AVI_SEEK = 3, AVI_SELECT = 4, AVI_ERROR = 5 };

}  // namespace

// Failures answer -1; the last error (operation 5) says why.
int SOC_AVI_DMX(int op, void** handle, void* input, void* output) {
  if (op == AVI_OPEN) {
    const kit_dmx_open_t* rec = static_cast<const kit_dmx_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    // The shared configuration is constant, so the caller's buffer size goes into a copy for this
    // open.
    kit_lavf_config_t config = conAviConfig;
    config.frame_buf = rec->option[0];
    int r = kit_entry_open(handle, &rec->funcs, rec->file_name, &config, static_cast<kit_dmx_info_t**>(output));
    return r < 0 ? -1 : r;
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  // Answered before the demuxer check, so the reason for a failure can be read even when nothing
  // is open.
  if (op == AVI_ERROR) {
    *static_cast<kit_error_t*>(output) = e->error;
    return KIT_OK;
  }
  if (op == AVI_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  // The reason is stored in the entry first, and the caller sees only -1.
  if (!e->lavf) return kit_entry_fail(e, KIT_ERR_ARG, "not open") < 0 ? -1 : 0;
  int r = KIT_OK;
  switch (op) {
    case AVI_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      // Only types 1 and 2 are remembered and passed on; another value leaves e->wanted alone and
      // reads with type 0.
      if (in->wanted_type == 1 || in->wanted_type == 2) e->wanted = in->wanted_type;
      r = kit_lavf_read(e->lavf, in->wanted_type == 1 || in->wanted_type == 2 ? in->wanted_type : 0,
                        static_cast<kit_frame_out_t*>(output));
      // The end gets its own stored code, which lets AVI_ERROR tell it apart from a failed read.
      if (r == KIT_END)
        kit_entry_fail(e, KIT_AVI_END, "end of stream");
      else if (r < 0)
        kit_entry_fail(e, r, "read failed");
      break;
    }
    case AVI_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      r = kit_lavf_seek(e->lavf, s->time_ms, (s->flags & KIT_SEEK_RELATIVE) != 0);
      if (r < 0) kit_entry_fail(e, KIT_AVI_SEEK_END, "seek failed");
      break;
    }
    case AVI_SELECT: {
      const kit_select_t* s = static_cast<const kit_select_t*>(input);
      // The mask keeps the video and audio bits, and -1 stands in for the subtitle id.
      r = kit_lavf_select(e->lavf, s->which & 3u, s->video_id, s->audio_id, -1);
      if (r < 0)
        kit_entry_fail(e, r, "no such stream");
      else if (output)
        *static_cast<kit_dmx_info_t*>(output) = *kit_lavf_info(e->lavf);
      break;
    }
    default:
      r = kit_entry_fail(e, KIT_ERR_OP, "unknown operation");
  }
  // The detailed code was stored above, so it can be flattened here.
  return r < 0 ? -1 : r;
}
