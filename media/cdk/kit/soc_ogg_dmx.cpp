// The kit's Ogg entry (Vorbis, Theora and the other codecs libavformat maps in Ogg).
#include "cdk/kit/cdk_kit_streams.h"
#include "cdk/kit/kit_entry.h"

namespace {

// Runs an Ogg demuxer behind one operation code. Open gives the caller's functions and file name
// to the shared kit entry, which leaves its state in the handle. Next and seek then work on that
// state's lavf reader until close releases it.
constexpr kit_lavf_config_t conOggConfig = {.format = "ogg", .stamps = KIT_STAMPS_PTS, .frame_buf = 0x10000,
                                            .skip_bytes = 0, .subtitles = false, .key_after_seek = true};

enum : int { OGG_OPEN = 0, OGG_CLOSE = 1, OGG_SEEK = 3, OGG_NEXT = 4 };

}  // namespace

int SOC_OGG_DMX(int op, void** handle, void* input, void* output) {
  if (op == OGG_OPEN) {
    const kit_dmx_open_t* rec = static_cast<const kit_dmx_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    return kit_entry_open(handle, &rec->funcs, rec->file_name, &conOggConfig, static_cast<kit_dmx_info_t**>(output));
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  if (op == OGG_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  // Checked after close, so an entry without a reader can still be closed but not read or sought.
  if (!e->lavf) return KIT_ERR_ARG;
  switch (op) {
    case OGG_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      int r = kit_lavf_read(e->lavf, in->wanted_type, static_cast<kit_frame_out_t*>(output));
      // The general end result becomes the code for the wanted type; other results pass through.
      return r == KIT_END ? kit_end_code(in->wanted_type) : r;
    }
    case OGG_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      return kit_lavf_seek(e->lavf, s->time_ms, !(s->flags & KIT_OGG_ABSOLUTE));
    }
    default:
      return KIT_ERR_OP;
  }
}
