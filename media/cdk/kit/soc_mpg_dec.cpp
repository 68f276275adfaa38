// The kit's MPEG program stream entry (also a program stream inside a RIFF "CDXA" file). A
// picture that follows a sequence header comes as a unit of its own, after the header's.
#include <cstring>

#include "cdk/kit/cdk_kit_streams.h"
#include "cdk/kit/kit_entry.h"

namespace {

constexpr kit_lavf_config_t conMpgConfig = {.format = "mpeg", .stamps = KIT_STAMPS_PTS, .frame_buf = 0x100000,
                                            .skip_bytes = 0, .subtitles = false, .file_audio_tags = false,
                                            .key_after_seek = true,
                                            .zero_start = true};

enum : int { MPG_OPEN = 0, MPG_CLOSE = 1, MPG_SEEK = 3, MPG_NEXT = 4 };

// A handle with room for one held-back picture. The picture is pending exactly while
// rest_unit.length is non-zero; rest and rest_cap outlive it so the buffer can be reused.
struct mpg_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  mpg_dec_info_t info;
  uint8_t* rest;  // the picture after a sequence header, still to deliver
  uint32_t rest_cap;
  kit_frame_out_t rest_unit;
};

// Where the first picture starts in a unit that begins with a sequence header, else 0.
int picture_start(const uint8_t* p, int len) {
  static constexpr uint8_t seq[4] = {0, 0, 1, 0xB3};
  // Two four-byte start codes need at least 8 bytes.
  if (len < 8 || std::memcmp(p, seq, 4)) return 0;
  // Headers between the sequence header and the picture are skipped over, so they stay in the
  // first part.
  for (int i = 4; i + 4 <= len; ++i)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0) return i;
  return 0;
}

int mpg_next(mpg_kit_t* k, const mpg_dec_in_t* in, kit_frame_out_t* out) {
  // A pending picture goes out before anything new is read, but only for type 0 or 1. A request
  // for another type leaves it waiting.
  if (k->rest_unit.length && (in->wanted_type == 0 || in->wanted_type == 1)) {
    *out = k->rest_unit;
    // Clears the pending mark only; the caller's data still points into k->rest, which the next
    // split overwrites.
    k->rest_unit = {};
    return KIT_OK;
  }
  int r = kit_lavf_read(k->entry.lavf, in->wanted_type, out);
  if (r == KIT_END) return KIT_MPG_END;
  // Only type 1, video, is ever split.
  if (r < 0 || out->type != 1) return r;
  int split = picture_start(out->data, out->length);
  if (!split) return KIT_OK;
  uint32_t rest = static_cast<uint32_t>(out->length - split);
  const kit_funcs_t& f = *kit_lavf_funcs(k->entry.lavf);
  if (rest > k->rest_cap) {
    // On failure the old buffer and its capacity remain valid, since neither field has been
    // changed yet.
    void* p = k->rest ? f.realloc(k->rest, rest) : f.malloc(rest);
    if (!p) return KIT_OK;  // delivered whole
    k->rest = static_cast<uint8_t*>(p);
    k->rest_cap = rest;
  }
  // Copied so that the pending part does not depend on the buffer the read returned.
  std::memcpy(k->rest, out->data + split, rest);
  // Both parts carry the same time stamp and key flag. A unit of 5000 bytes split at 150 gives 150
  // bytes now and 4850 on the next video read.
  k->rest_unit = {k->rest, static_cast<int32_t>(rest), 1, out->timestamp, out->key_frame, k->rest_cap};
  out->length = split;
  return KIT_OK;
}

}  // namespace

int SOC_MPG_DEC(int op, void** handle, void* input, void* output) {
  if (op == MPG_OPEN) {
    const mpg_dec_open_t* rec = static_cast<const mpg_dec_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    kit_dmx_info_t* streams = nullptr;
    int r = kit_entry_open(handle, &rec->funcs, rec->file_name, &conMpgConfig, &streams, sizeof(mpg_kit_t));
    if (r < 0) return r;
    mpg_kit_t* k = reinterpret_cast<mpg_kit_t*>(kit_entry_of(handle));
    k->info.streams = *streams;
    // Only the low 32 bits of the file size are kept.
    k->info.kit_value = static_cast<uint32_t>(streams->file->file_size);
    k->info.kit_word204 = static_cast<uint32_t>(streams->file->bitrate);
    k->info.audio_bitrate = streams->audio ? streams->audio->bitrate : 0;
    if (output) *static_cast<mpg_dec_info_t**>(output) = &k->info;
    return KIT_OK;
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  mpg_kit_t* k = reinterpret_cast<mpg_kit_t*>(e);
  if (op == MPG_CLOSE) {
    // Must precede the common close, which frees the block that holds this pointer.
    if (k->rest) e->free(k->rest);
    kit_entry_close(handle);
    return KIT_OK;
  }
  if (!e->lavf) return KIT_ERR_ARG;
  switch (op) {
    case MPG_NEXT:
      return mpg_next(k, static_cast<const mpg_dec_in_t*>(input), static_cast<kit_frame_out_t*>(output));
    case MPG_SEEK: {
      // The held picture belongs to the old position and would otherwise be delivered first after
      // the seek.
      k->rest_unit = {};
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      if (s->flags == KIT_MPG_SEEK_ABSOLUTE) return kit_lavf_seek(e->lavf, s->time_ms, false);
      // The flags are compared as whole values, not tested as bits; anything but absolute or
      // backward moves forward by time_ms.
      int64_t t = s->flags == KIT_MPG_SEEK_BACKWARD ? -static_cast<int64_t>(s->time_ms) : s->time_ms;
      return kit_lavf_seek(e->lavf, t, true);
    }
    default:
      return KIT_ERR_OP;
  }
}
