// The kit's RealMedia entry. A video frame comes apart as the kit hands it on: the slice table
// and the slice data in buffers of their own (the caller frees them), beside the kit's output
// buffer in which the caller builds the decoder's frame.
#include <cstring>

#include "cdk/kit/cdk_kit_streams.h"
#include "cdk/kit/kit_entry.h"

namespace {

// Opens a RealMedia file through the shared kit entry and keeps extra state behind that entry, so
// one handle serves both. Open also allocates the output buffer and translates the stream
// description into the info record the caller gets. Each read goes through rm_next, which sends
// video to split_video and copies audio, so the caller owns what it receives. The output buffer
// belongs to the state instead: frames only point to it, and close frees it.
constexpr kit_lavf_config_t conRmffConfig = {.format = "rm", .stamps = KIT_STAMPS_PTS, .frame_buf = 0x40000,
                                             .skip_bytes = 0, .subtitles = false, .key_after_seek = true};

enum : int { RM_OPEN = 0, RM_CLOSE = 1, RM_SEEK = 3, RM_NEXT = 4 };

struct rmff_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  rmff_dmx_info_t info;
  uint8_t* out_buffer;
  uint32_t out_size;
  // Number of the next video frame; it wraps from 65535 to 0.
  uint16_t sequence;
};

constexpr uint32_t be_tag(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}

uint32_t be_read(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The info starts zeroed or as open left it: fields of an absent stream are not written here.
void fill_info(rmff_kit_t* k, const kit_dmx_info_t* streams) {
  rmff_dmx_info_t& i = k->info;
  i.streams = *streams;
  i.max_bitrate = i.avg_bitrate = streams->file->bitrate;
  i.last_key_ms = streams->file->last_key_ms;
  if (const kit_video_info_t* v = streams->video) {
    // The fourcc holds its first character in the low byte. "RV40" is 0x30345652, gives the bytes
    // 52 56 34 30, and be_read below turns them into 0x52563430.
    for (int b = 0; b < 4; ++b) i.fourcc_bytes[b] = static_cast<uint8_t>(v->fourcc >> (8 * b));
    i.rv_header_size = 26 + static_cast<uint32_t>(v->extra_len);
    i.rv_tag = be_tag("VIDO");
    i.rv_sub_fourcc = be_read(i.fourcc_bytes, 4);
    i.rv_width = static_cast<uint16_t>(v->width);
    i.rv_height = static_cast<uint16_t>(v->height);
    i.rv_bit_count = 12;
    // Rate times 1000 becomes 16.16 fixed point: 25000 gives 1638400, which is 25 << 16. The
    // product needs 64 bits, since 50000 * 65536 no longer fits in 32 signed bits.
    i.rv_frame_rate = static_cast<uint32_t>(static_cast<int64_t>(v->frame_rate) * 65536 / 1000);
    i.rv_codec_data = v->extra;
    i.rv_codec_len = static_cast<uint32_t>(v->extra_len);
    // The video's own rate replaces the file's average when it is known; the maximum stays the
    // file's.
    if (v->bitrate) i.avg_bitrate = v->bitrate;
  }
  if (const kit_audio_info_t* a = streams->audio) {
    i.ra_param352 = static_cast<uint16_t>(a->channels);
    i.ra_param354 = static_cast<uint16_t>(a->bits_per_sample);
    i.ra_param356[0] = a->sample_rate;
    i.ra_param356[1] = a->block_align;
    i.ra_param356[2] = a->bitrate;
    // Cook's decoder configuration: version, samples per frame, sub-bands, delay, joint-stereo
    // start and VLC bits, big-endian.
    if (a->format_tag == static_cast<int32_t>(be_tag("cook")) && a->extra && a->extra_len >= 16) {
      // The last field read ends at byte 16, hence the length check above.
      const uint8_t* x = a->extra;
      i.ra_codec[0] = static_cast<int32_t>(be_read(x, 4));
      i.ra_codec[1] = a->block_align;
      i.ra_codec[2] = static_cast<int32_t>(be_read(x + 14, 2));
      i.ra_codec16[0] = static_cast<uint16_t>(be_read(x + 6, 2));
      i.ra_codec16[1] = static_cast<uint16_t>(be_read(x + 12, 2));
      i.ra_codec16[2] = static_cast<uint16_t>(be_read(x + 4, 2));
    }
  }
}

// Asks for at least one byte, so a null result means failed memory even for an empty source.
void* copy_out(const kit_funcs_t& f, const uint8_t* src, size_t len) {
  void* p = f.malloc(len ? len : 1);
  if (p && len) std::memcpy(p, src, len);
  return p;
}

// A video packet: a byte of slices - 1, two little-endian words per slice, then the data.
int split_video(rmff_kit_t* k, const kit_frame_out_t& f, rmff_frame_out_t* out) {
  const kit_funcs_t& funcs = *kit_lavf_funcs(k->entry.lavf);
  if (f.length < 1) return KIT_ERR_FORMAT;
  // The count byte 0 means one slice and 255 means 256. With 2 there are 3 slices, a 24-byte
  // table, and data from offset 25.
  int n = f.data[0] + 1;
  int table = 8 * n;
  if (1 + table > f.length) return KIT_ERR_FORMAT;
  uint32_t* slices = static_cast<uint32_t*>(funcs.malloc(table));
  if (!slices) return KIT_ERR_MEMORY;
  for (int w = 0; w < 2 * n; ++w) {
    const uint8_t* p = f.data + 1 + 4 * w;
    // Built byte by byte because the table starts at an odd offset and its byte order must not
    // depend on the machine.
    slices[w] = static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  // May be 0 when the packet ends with its table; copy_out still returns a buffer then.
  int data_len = f.length - 1 - table;
  uint8_t* data = static_cast<uint8_t*>(copy_out(funcs, f.data + 1 + table, data_len));
  if (!data) {
    funcs.free(slices);
    return KIT_ERR_MEMORY;
  }
  out->data = data;
  out->length = data_len;
  // Advanced only once both buffers exist, so a failed split uses up no number.
  out->sequence = k->sequence++;
  out->flags = f.key_frame ? 2 : 0;
  out->slices = n;
  out->slice_table = slices;
  return KIT_OK;
}

// The output record is left untouched when the read fails or ends. After that it is cleared, so a
// failed copy leaves null data.
int rm_next(rmff_kit_t* k, const rmff_frame_in_t* in, rmff_frame_out_t* out) {
  kit_frame_out_t f = {};
  int r = kit_lavf_read(k->entry.lavf, in->wanted_type, &f);
  if (r == KIT_END) return kit_end_code(in->wanted_type);
  if (r < 0) return r;
  *out = {};
  out->type = f.type;
  out->out_buffer = k->out_buffer;
  out->out_buffer_size = k->out_size;
  out->timestamp = f.timestamp;
  if (f.type == 1) return split_video(k, f, out);
  if (f.type == 2) {
    out->data = static_cast<uint8_t*>(copy_out(*kit_lavf_funcs(k->entry.lavf), f.data, f.length));
    if (!out->data) return KIT_ERR_MEMORY;
    out->length = f.length;
  }
  return KIT_OK;
}

}  // namespace

int SOC_RMFF_DMX(int op, void** handle, void* input, void* output) {
  if (op == RM_OPEN) {
    const rmff_dmx_open_t* rec = static_cast<const rmff_dmx_open_t*>(input);
    if (!rec || !rec->out_buffer_size) return KIT_ERR_ARG;
    kit_dmx_info_t* streams = nullptr;
    int r = kit_entry_open(handle, &rec->funcs, rec->file_name, &conRmffConfig, &streams, sizeof(rmff_kit_t));
    if (r < 0) return r;
    rmff_kit_t* k = reinterpret_cast<rmff_kit_t*>(kit_entry_of(handle));
    k->out_buffer = static_cast<uint8_t*>(rec->funcs.malloc(rec->out_buffer_size));
    if (!k->out_buffer) return kit_entry_fail(&k->entry, KIT_ERR_MEMORY, "no output buffer");
    k->out_size = rec->out_buffer_size;
    fill_info(k, streams);
    if (output) *static_cast<rmff_dmx_info_t**>(output) = &k->info;
    return KIT_OK;
  }
  rmff_kit_t* k = reinterpret_cast<rmff_kit_t*>(kit_entry_of(handle));
  if (!k) return KIT_ERR_ARG;
  if (op == RM_CLOSE) {
    // Must come before the common close, which frees the state holding both this pointer and the
    // free function.
    if (k->out_buffer) k->entry.free(k->out_buffer);
    kit_entry_close(handle);
    return KIT_OK;
  }
  if (!k->entry.lavf) return KIT_ERR_ARG;
  switch (op) {
    case RM_NEXT:
      return rm_next(k, static_cast<const rmff_frame_in_t*>(input), static_cast<rmff_frame_out_t*>(output));
    case RM_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      return kit_lavf_seek(k->entry.lavf, s->time_ms, s->flags != 1);
    }
    default:
      return KIT_ERR_OP;
  }
}
