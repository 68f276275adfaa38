// The Ogg front over the kit's SOC_OGG_DMX.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

// Plays one Ogg file at a time by passing operations on to the kit's entry point. cdmx_ogg picks a
// helper by op, and the helpers share gsOgg, which holds the kit handle, the open record and the
// path. CDMX_INIT has to come first: information, stream and seek requests answer -1 while the
// handle is null. A second init closes the session before it.
kit_dmx_entry_t g_cdmx_ogg_kit = SOC_OGG_DMX;

namespace {

enum : int { KIT_OPEN = 0, KIT_CLOSE = 1, KIT_SEEK = 3, KIT_NEXT = 4 };

struct ogg_front_t {
  void* handle;
  kit_dmx_open_t open;
  kit_dmx_info_t* kit_info;
  char path[1024];
  uint32_t seek_flags;  // bit 0 stays set once an absolute seek was asked for
};
ogg_front_t gsOgg;

void ogg_release() {
  // Close comes before the reset, because the reset wipes the handle that the kit needs.
  if (gsOgg.handle) g_cdmx_ogg_kit(KIT_CLOSE, &gsOgg.handle, nullptr, nullptr);
  gsOgg = {};
}

int ogg_init(const char* path, const cdk_service_table_t* table) {
  ogg_release();
  if (!path || !table) return -1;
  // The session keeps its own copy of the path, cut to 1023 characters if longer.
  std::snprintf(gsOgg.path, sizeof gsOgg.path, "%s", path);
  cdmx_open_record(&gsOgg.open, table, gsOgg.path, {2, 4096});
  int r = g_cdmx_ogg_kit(KIT_OPEN, &gsOgg.handle, &gsOgg.open, &gsOgg.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_OGG_DMX _OPEN failed \n", r);
    return r;
  }
  return 0;
}

int ogg_info(cdmx_info_t* info) {
  if (!gsOgg.handle || !info) return -1;
  std::memset(info, 0, sizeof *info);
  // Points into gsOgg, so the name is lost at the next init or close.
  info->file_name = gsOgg.path;
  cdmx_fill_file(info, gsOgg.kit_info->file);
  if (const kit_video_info_t* v = gsOgg.kit_info->video) {
    info->width = v->width;
    info->height = v->height;
    info->frame_rate = v->frame_rate;
    info->video_fourcc = v->fourcc;
  }
  if (const kit_audio_info_t* a = gsOgg.kit_info->audio) {
    cdmx_fill_audio(info, a);
    info->audio_bitrate = a->bitrate;
  }
  return 0;
}

int ogg_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsOgg.handle || !in || !out) return -1;
  kit_frame_in_t kin = {in->buffer, in->buffer_size, in->wanted_type};
  kit_frame_out_t f = {};
  int r = g_cdmx_ogg_kit(KIT_NEXT, &gsOgg.handle, &kin, &f);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_OGG_GETSTREAM failed \n", r);
    return r;
  }
  cdmx_output_from(out, &f);
  return 0;
}

int ogg_seek(const cdmx_seek_t* s) {
  if (!gsOgg.handle || !s) return -1;
  // Mode 1 sets the absolute flag; another mode clears the whole word, so a relative seek after an
  // absolute one goes out with flags 0.
  if (s->mode == 1)
    gsOgg.seek_flags |= KIT_OGG_ABSOLUTE;
  else
    gsOgg.seek_flags = 0;
  kit_seek_t ks = {s->time_ms, gsOgg.seek_flags};
  int r = g_cdmx_ogg_kit(KIT_SEEK, &gsOgg.handle, &ks, nullptr);
  // A positive result also counts as an error here and is returned unchanged.
  if (r != 0) soc_log_error("[CDMX] Seek error  in OGG Demuxer  : %d\n", r);
  return r;
}

}  // namespace

int cdmx_ogg(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      // For CDMX_INIT the output argument carries the service table, which is really an input.
      return ogg_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return ogg_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return ogg_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      ogg_release();
      return 0;
    case CDMX_SEEK:
      return ogg_seek(static_cast<const cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
