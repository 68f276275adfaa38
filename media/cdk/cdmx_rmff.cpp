// The RealMedia front over the kit's SOC_RMFF_DMX: RealVideo frames are built in the kit's
// output buffer in the decoder's layout (stream header on the first frame), audio frames are
// copied to its start.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

// Opens one RealMedia file through the kit and turns its frames into the layout the decoder reads.
// cdmx_rmff picks a helper by op; rmff_getstream asks the kit for a frame and passes it to
// rmff_video or rmff_audio, which fill the kit's output buffer and free the frame's other memory.
// The helpers share gsRmff, and gsRMFFDmxFirst decides whether a video frame starts with the
// stream header. CDMX_INIT comes first, since the other requests need its handle, and the returned
// data stays in the kit's buffer.
kit_dmx_entry_t g_cdmx_rmff_kit = SOC_RMFF_DMX;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_SEEK = 3, KIT_NEXT = 4 };
constexpr uint32_t OUT_BUFFER_SIZE = 1024000;
// Byte counts used to size a frame before it is written. They must match what write_stream_header
// and write_frame_data put out.
constexpr int64_t STREAM_HEADER = 26, FRAME_HEADER = 20, SLICE_ENTRY = 8;

struct rmff_front_t {
  void* handle;
  rmff_dmx_open_t open;
  rmff_dmx_info_t* kit_info;
  char path[1024];
};
rmff_front_t gsRmff;

void rmff_release() {
  // The kit is closed while the handle is still there; the reset then empties the whole session.
  if (gsRmff.handle) g_cdmx_rmff_kit(KIT_CLOSE, &gsRmff.handle, nullptr, nullptr);
  gsRmff = {};
}

int rmff_init(const char* path, const cdk_service_table_t* table) {
  rmff_release();
  // Armed for each new file, so its first video frame carries the stream header even if the
  // previous file had used the flag up.
  gsRMFFDmxFirst = 1;
  if (!path || !table) return -1;
  std::snprintf(gsRmff.path, sizeof gsRmff.path, "%s", path);
  std::memset(&gsRmff.open, 0, sizeof gsRmff.open);
  // Points at the session's own copy, so the caller's string need not outlive this call.
  gsRmff.open.file_name = gsRmff.path;
  kit_funcs_from_table(&gsRmff.open.funcs, table);
  gsRmff.open.out_buffer_size = OUT_BUFFER_SIZE;
  gsRmff.open.flag = 1;
  int r = g_cdmx_rmff_kit(KIT_OPEN, &gsRmff.handle, &gsRmff.open, &gsRmff.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_RMFF_DMX INIT failed \n", r);
    return r;
  }
  return 0;
}

int rmff_info(cdmx_info_t* info) {
  if (!gsRmff.handle || !info) return -1;
  rmff_dmx_info_t* k = gsRmff.kit_info;
  info->file_name = gsRmff.path;
  cdmx_fill_file(info, k->streams.file);
  if (kit_video_info_t* v = k->streams.video) {
    const uint8_t* b = k->fourcc_bytes;
    // The code is put together from its bytes, lowest first, and stored back into the kit's record
    // too. The bytes R V 4 0 give 0x30345652.
    v->fourcc = static_cast<uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    info->width = v->width;
    info->height = v->height;
    info->frame_rate = v->frame_rate;
    info->video_fourcc = v->fourcc;
    info->last_key_ms = k->last_key_ms;
    info->max_bitrate = k->max_bitrate;
    info->avg_bitrate = k->avg_bitrate;
    info->rv_header_size = k->rv_header_size;
    info->rv_sub_fourcc = info->rv_sub_fourcc2 = k->rv_sub_fourcc;
    info->rv_bit_count = k->rv_bit_count;
    info->rv_padded_width = k->rv_padded_width;
    info->rv_padded_height = k->rv_padded_height;
    info->rv_codec_data_len = k->rv_codec_len;
    info->rv_codec_data = k->rv_codec_data;
  }
  if (const kit_audio_info_t* a = k->streams.audio) {
    info->sample_rate = a->sample_rate;
    info->bits_per_sample = a->bits_per_sample;
    info->channels = a->channels;
    info->audio_tag = a->format_tag;
    info->ra_param348 = k->ra_param348;
    info->ra_param352 = k->ra_param352;
    info->ra_param354 = k->ra_param354;
    std::memcpy(info->ra_param356, k->ra_param356, sizeof info->ra_param356);
    std::memcpy(info->ra_codec, k->ra_codec, sizeof info->ra_codec);
    std::memcpy(info->ra_codec16, k->ra_codec16, sizeof info->ra_codec16);
  }
  return 0;
}

// The RealVideo stream header in front of the first frame (26 bytes, big-endian).
uint8_t* write_stream_header(uint8_t* p, const rmff_dmx_info_t* k) {
  // Three 4-byte fields, five 2-byte fields and a last 4-byte one: 12 + 10 + 4 = 26, the value of
  // STREAM_HEADER.
  p = cdmx_put_be(p, k->rv_header_size, 4);
  p = cdmx_put_be(p, k->rv_tag, 4);
  p = cdmx_put_be(p, k->rv_sub_fourcc, 4);
  for (uint16_t v : {k->rv_width, k->rv_height, k->rv_bit_count, k->rv_padded_width, k->rv_padded_height})
    p = cdmx_put_be(p, v, 2);
  return cdmx_put_be(p, k->rv_frame_rate, 4);
}

// The frame header, the slice table (each word byte-reversed) and the data.
uint8_t* write_frame_data(uint8_t* p, const rmff_frame_out_t* f) {
  // The fields up to the slice count take 4+4+2+2+4+4 = 20 bytes, the value of FRAME_HEADER.
  p = cdmx_put_be(p, static_cast<uint32_t>(f->length), 4);
  p = cdmx_put_be(p, static_cast<uint32_t>(f->timestamp), 4);
  p = cdmx_put_be(p, f->sequence, 2);
  p = cdmx_put_be(p, f->flags, 2);
  p = cdmx_put_be(p, f->word, 4);
  p = cdmx_put_be(p, static_cast<uint32_t>(f->slices), 4);
  // Two 4-byte words per slice, which is SLICE_ENTRY. The caller has already checked that the
  // table exists and that the room suffices.
  for (int i = 0; i < 2 * f->slices; ++i) p = cdmx_put_be(p, f->slice_table[i], 4);
  if (f->length > 0) std::memcpy(p, f->data, f->length);
  return p + (f->length > 0 ? f->length : 0);
}

void free_kit_frame(rmff_frame_out_t* f) {
  // The slice table and data of a frame are released here on success and refusal alike; clearing
  // the pointers makes a second call harmless. The output buffer is left alone, since the caller
  // still reads it.
  if (f->slice_table) cdk_free(f->slice_table);
  if (f->data) cdk_free(f->data);
  f->slice_table = nullptr;
  f->data = nullptr;
}

int refuse(const char* what, int64_t need, uint32_t room) {
  soc_log_error("[CDMX:Err%d] SOC_RMFF_DMX %s of %lld bytes passes the output buffer (%u) \n", CDMX_ERR_NO_ROOM, what,
              static_cast<long long>(need), room);
  return CDMX_ERR_NO_ROOM;
}

int rmff_video(rmff_frame_out_t* f, cdmx_output_t* out) {
  const rmff_dmx_info_t* k = gsRmff.kit_info;
  bool first = gsRMFFDmxFirst != 0;
  // Negative counts are taken as 0 to keep the sum meaningful; a negative slice count is still
  // refused below.
  int64_t slices = f->slices > 0 ? f->slices : 0;
  int64_t data = f->length > 0 ? f->length : 0;
  // Three slices and 1000 data bytes need 20 + 24 + 1000 = 1044; as a first frame with 8 codec
  // bytes, 1044 + 26 + 8 = 1078.
  int64_t need = FRAME_HEADER + SLICE_ENTRY * slices + data;
  if (first) need += STREAM_HEADER + k->rv_codec_len;
  // Everything is checked before the first byte is written, so a refused frame leaves the output
  // buffer and the first-frame flag as they were.
  if (f->slices < 0 || (slices && !f->slice_table) || (data && !f->data) || !f->out_buffer ||
      need > f->out_buffer_size) {
    free_kit_frame(f);
    return refuse("video frame", need, f->out_buffer ? f->out_buffer_size : 0);
  }
  uint8_t* p = f->out_buffer;
  if (first) {
    p = write_stream_header(p, k);
    if (k->rv_codec_len) std::memcpy(p, k->rv_codec_data, k->rv_codec_len);
    p += k->rv_codec_len;
    // Cleared only once the header is written, so after a refused first frame the next video frame
    // carries it instead.
    gsRMFFDmxFirst = 0;
  }
  write_frame_data(p, f);
  // Must follow the copy above, which reads both the table and the data.
  free_kit_frame(f);
  out->data = f->out_buffer;
  out->length = static_cast<int32_t>(need);
  out->type = CDMX_TYPE_VIDEO;
  out->timestamp = f->timestamp;
  return 0;
}

int rmff_audio(rmff_frame_out_t* f, cdmx_output_t* out) {
  int64_t len = f->length > 0 ? f->length : 0;
  // Empty audio is accepted with a null data pointer and delivered with length 0.
  if (!f->out_buffer || (len && !f->data) || len > f->out_buffer_size) {
    free_kit_frame(f);
    return refuse("audio frame", len, f->out_buffer ? f->out_buffer_size : 0);
  }
  if (len) std::memcpy(f->out_buffer, f->data, len);
  free_kit_frame(f);
  out->data = f->out_buffer;
  out->length = static_cast<int32_t>(len);
  out->type = CDMX_TYPE_AUDIO;
  out->timestamp = f->timestamp;
  return 0;
}

int rmff_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsRmff.handle || !in || !out) return -1;
  rmff_frame_in_t kin = {in->wanted_type, in->buffer, in->buffer_size};
  rmff_frame_out_t f = {};
  int r = g_cdmx_rmff_kit(KIT_NEXT, &gsRmff.handle, &kin, &f);
  if (r < 0) {
    cdmx_print_end(r);
    return r;
  }
  // Both helpers take over the frame's memory and free it, whatever they answer.
  if (f.type == CDMX_TYPE_VIDEO) return rmff_video(&f, out);
  if (f.type == CDMX_TYPE_AUDIO) return rmff_audio(&f, out);
  // A frame of another type is dropped, but the call succeeds with null data and length 0, so the
  // caller has to look at the type or length.
  free_kit_frame(&f);
  out->data = nullptr;
  out->length = 0;
  out->type = f.type;
  out->timestamp = f.timestamp;
  return 0;
}

int rmff_seek(const cdmx_seek_t* s) {
  if (!gsRmff.handle || !s) return -1;
  // Only absolute positions are taken; another mode is refused before the kit is called.
  if (s->mode != 1) {
    soc_log_info("[CDK_DMX] Relative time not supported in TS Demuxer ");
    return -1;
  }
  kit_seek_t ks = {s->time_ms, 1};
  int r = g_cdmx_rmff_kit(KIT_SEEK, &gsRmff.handle, &ks, nullptr);
  // Positive kit results are folded into 0, so callers see either success or a negative code.
  return r < 0 ? r : 0;
}

}  // namespace

int cdmx_rmff(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      // The service table arrives through output, as this operation has two inputs.
      return rmff_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return rmff_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return rmff_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      rmff_release();
      return 0;
    case CDMX_SEEK:
      return rmff_seek(static_cast<const cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
