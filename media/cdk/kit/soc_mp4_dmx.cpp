// The kit's MP4 entry (ISO base media: MP4, MOV, 3GP).
#include "cdk/kit/kit_entry.h"

namespace {

constexpr kit_lavf_config_t conMp4Config = {"mov,mp4,m4a,3gp,3g2,mj2", KIT_STAMPS_DECODE, 0x40000, 0, false};

// Seek is 3 and next is 4 here, so these numbers cannot be shared with entries that use 2 for
// next.
enum : int { MP4_OPEN = 0, MP4_CLOSE = 1, MP4_SEEK = 3, MP4_NEXT = 4 };

}  // namespace

int SOC_MP4_DMX(int op, void** handle, void* input, void* output) {
  if (op == MP4_OPEN) {
    const kit_dmx_open_t* rec = static_cast<const kit_dmx_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    return kit_entry_open(handle, &rec->funcs, rec->file_name, &conMp4Config, static_cast<kit_dmx_info_t**>(output));
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  if (op == MP4_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  // Checked after close, so that a handle without a demuxer can still be released.
  if (!e->lavf) return KIT_ERR_ARG;
  switch (op) {
    case MP4_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      int r = kit_lavf_read(e->lavf, in->wanted_type, static_cast<kit_frame_out_t*>(output));
      return r == KIT_END ? kit_end_code(in->wanted_type) : r;
    }
    case MP4_SEEK: {
      // Bit 0x200 absolute; bit 1 forward, bit 2 backward (the time given as its size).
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      // The time is widened before its sign changes: 5000 with the backward bit becomes -5000. The
      // forward bit is not tested, as forward is what remains without the backward one.
      int64_t t = (s->flags & KIT_MP4_BACKWARD) ? -static_cast<int64_t>(s->time_ms) : s->time_ms;
      // Without the absolute bit, t is an offset from the current position.
      return kit_lavf_seek(e->lavf, t, !(s->flags & KIT_MP4_ABSOLUTE));
    }
    default:
      return KIT_ERR_OP;
  }
}
