// The MPEG program stream front over the kit's SOC_MPG_DEC. Units are copied into the
// caller's buffer; a sequence header is delivered together with the picture after it.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

kit_dmx_entry_t g_cdmx_mpg_kit = SOC_MPG_DEC;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_SEEK = 3, KIT_NEXT = 4 };
constexpr uint8_t SEQUENCE_HEADER_CODE = 0xB3;

struct mpg_front_t {
  void* handle;
  mpg_dec_open_t open;
  mpg_dec_info_t* kit_info;
  char path[1024];
  kit_frame_out_t pending;  // a unit that did not fit behind a sequence header (still in the kit's buffer)
  bool has_pending;
};
mpg_front_t gsMpg;

void mpg_release() {
  if (gsMpg.handle) g_cdmx_mpg_kit(KIT_CLOSE, &gsMpg.handle, nullptr, nullptr);
  gsMpg = {};
}

int mpg_init(const char* path, const cdk_service_table_t* table) {
  mpg_release();
  if (!path || !table) return -1;
  std::snprintf(gsMpg.path, sizeof gsMpg.path, "%s", path);
  std::memset(&gsMpg.open, 0, sizeof gsMpg.open);
  gsMpg.open.file_name = gsMpg.path;
  kit_funcs_from_table(&gsMpg.open.funcs, table);
  gsMpg.open.demux_mode = 1;
  gsMpg.open.max_units = 1024;
  gsMpg.open.sync_flag = 1;
  int r = g_cdmx_mpg_kit(KIT_OPEN, &gsMpg.handle, &gsMpg.open, &gsMpg.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_MPG_DEC MPG_OP_INIT failed \n", r);
    return r;
  }
  return 0;
}

int mpg_info(cdmx_info_t* info) {
  if (!gsMpg.handle || !info) return -1;
  std::memset(info, 0, sizeof *info);
  const mpg_dec_info_t* k = gsMpg.kit_info;
  cdmx_fill_file(info, k->streams.file);
  info->kit_file_v16 = k->kit_value;
  if (const kit_video_info_t* v = k->streams.video) {
    info->width = v->width;
    info->height = v->height;
    info->frame_rate = v->frame_rate;
    info->video_fourcc = v->fourcc;
  }
  info->kit_video_w204 = k->kit_word204;
  info->kit_video_w208 = k->kit_word208;
  if (const kit_audio_info_t* a = k->streams.audio) {
    info->sample_rate = a->sample_rate;
    info->bits_per_sample = a->bits_per_sample;
    info->channels = a->channels;
    info->audio_tag = a->format_tag;
    info->audio_bitrate = k->audio_bitrate;
  }
  return 0;
}

// The next video or audio unit from the kit; a failure answers the front's code.
int mpg_next_unit(const mpg_dec_in_t* kin, kit_frame_out_t* unit) {
  if (gsMpg.has_pending) {
    *unit = gsMpg.pending;
    gsMpg.has_pending = false;
    return 0;
  }
  for (;;) {
    *unit = {};
    int r = g_cdmx_mpg_kit(KIT_NEXT, &gsMpg.handle, const_cast<mpg_dec_in_t*>(kin), unit);
    if (r < 0) {
      soc_log_error("[CDMX:Err%d] SOC_MPG_DEC MPG_OP_GETSTREAM failed \n", r);
      return r == KIT_MPG_END ? (kin->wanted_type == CDMX_TYPE_AUDIO ? CDMX_END_AUDIO : CDMX_END_VIDEO) : r;
    }
    if (unit->type == CDMX_TYPE_VIDEO || unit->type == CDMX_TYPE_AUDIO) return 0;
  }
}

int mpg_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsMpg.handle || !in || !out) return -1;
  if (!in->buffer || !in->buffer_size) return CDMX_ERR_NO_ROOM;
  mpg_dec_in_t kin = {nullptr, 0, in->wanted_type, in->extra[1]};
  uint32_t total = 0;
  kit_frame_out_t unit, last = {};
  for (;;) {
    int r = mpg_next_unit(&kin, &unit);
    if (r < 0) return r;
    uint32_t len = unit.length > 0 ? static_cast<uint32_t>(unit.length) : 0;
    if (len > in->buffer_size - total) {
      soc_log_info("[CDMX] SOC_MPG_DEC unit of %u bytes passes the buffer (%u of %u bytes used) \n", len, total,
                  in->buffer_size);
      if (total) {  // delivered with the next request
        gsMpg.pending = unit;
        gsMpg.has_pending = true;
        break;
      }
      len = in->buffer_size;  // what fits of a unit larger than the whole buffer
    }
    std::memcpy(in->buffer + total, unit.data, len);
    total += len;
    last = unit;
    // Only a video unit that begins with the whole start code is a sequence header: an audio
    // frame may have 0xB3 as its fourth byte.
    bool sequence_header = unit.type == CDMX_TYPE_VIDEO && len >= 4 && unit.data[0] == 0 && unit.data[1] == 0 &&
                           unit.data[2] == 1 && unit.data[3] == SEQUENCE_HEADER_CODE;
    if (!sequence_header) break;
  }
  out->data = in->buffer;
  out->length = static_cast<int32_t>(total);
  out->type = last.type;
  out->timestamp = last.timestamp;
  out->key_frame = last.key_frame;
  return 0;
}

int mpg_seek(const cdmx_seek_t* s) {
  if (!gsMpg.handle || !s) return -1;
  kit_seek_t ks = {s->time_ms, KIT_MPG_SEEK_ABSOLUTE};
  if (s->mode != 1)
    ks = s->time_ms >= 0 ? kit_seek_t{s->time_ms, KIT_MPG_SEEK_FORWARD} : kit_seek_t{-s->time_ms, KIT_MPG_SEEK_BACKWARD};
  gsMpg.has_pending = false;
  int r = g_cdmx_mpg_kit(KIT_SEEK, &gsMpg.handle, &ks, nullptr);
  return r < 0 ? r : 0;
}

}  // namespace

int cdmx_mpg(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return mpg_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return mpg_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return mpg_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      mpg_release();
      return 0;
    case CDMX_SEEK:
      return mpg_seek(static_cast<const cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
