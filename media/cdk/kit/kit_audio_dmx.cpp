// The kit's plain-audio demuxing: 0 open, 3 next frame, 4 close, 5 seek; end code -4006.
#include <cstring>

#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_audio.h"
#include "cdk/kit/kit_entry.h"

namespace {

enum : int { AUDIO_OPEN = 0, AUDIO_NEXT = 3, AUDIO_CLOSE = 4, AUDIO_SEEK = 5 };

struct audio_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  audio_dmx_info_t info;
};

}  // namespace

int kit_audio_entry(const kit_audio_format_t* format, int op, void** handle, void* input, void* output) {
  if (op == AUDIO_OPEN) {
    const audio_dmx_open_t* rec = static_cast<const audio_dmx_open_t*>(input);
    if (!rec || !rec->funcs.malloc || !handle) return KIT_ERR_ARG;
    // Whatever the caller's handle holds is closed first, so it must be null or a live handle from
    // an earlier open; an uninitialised pointer would be followed and freed.
    kit_entry_close(handle);
    audio_kit_t* k = static_cast<audio_kit_t*>(rec->funcs.malloc(sizeof(audio_kit_t)));
    if (!k) return KIT_ERR_MEMORY;
    std::memset(k, 0, sizeof *k);
    k->entry.free = rec->funcs.free;
    k->entry.wanted = 2;
    *handle = k;
    kit_lavf_config_t config = {format->lavf_format, KIT_STAMPS_PTS, 0x10000, rec->start_offset, false};
    // The handle is already stored, so after a failure here the caller still has to close it.
    // Until then its engine pointer is null and every other operation answers KIT_ERR_ARG.
    int r = kit_lavf_open(&k->entry.lavf, &rec->funcs, rec->file_name, &config);
    if (r < 0) return r;
    kit_dmx_info_t* info = kit_lavf_info(k->entry.lavf);
    // The engine also accepts a file that holds only video, so the audio record is checked here;
    // the engine stays open inside the handle until the close.
    if (!info->audio) return KIT_ERR_STREAM;
    k->info.file = info->file;
    k->info.audio = info->audio;
    k->info.kit_value = info->file->file_size;
    if (output) *static_cast<audio_dmx_info_t**>(output) = &k->info;
    return KIT_OK;
  }
  audio_kit_t* k = reinterpret_cast<audio_kit_t*>(kit_entry_of(handle));
  if (!k) return KIT_ERR_ARG;
  if (op == AUDIO_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  if (!k->entry.lavf) return KIT_ERR_ARG;
  switch (op) {
    case AUDIO_NEXT: {
      audio_dmx_out_t* out = static_cast<audio_dmx_out_t*>(output);
      kit_frame_out_t f = {};
      int r = kit_lavf_read(k->entry.lavf, CDMX_TYPE_AUDIO, &f);
      if (r == KIT_END) return KIT_AUDIO_END;
      if (r < 0) return r;
      out->data = f.data;
      out->length = f.length;
      out->type = CDMX_TYPE_AUDIO;
      out->timestamp = f.timestamp;
      out->capacity = f.capacity;
      // This may read ahead by one packet, which goes to the queue and not into the frame buffer,
      // so the data just handed out stays valid. The last frame carries end 1, and the read after
      // it answers KIT_AUDIO_END.
      out->end = kit_lavf_at_end(k->entry.lavf, CDMX_TYPE_AUDIO) ? 1 : 0;
      out->word6 = out->word5;
      return KIT_OK;
    }
    case AUDIO_SEEK: {
      const cdmx_seek_t* s = static_cast<const cdmx_seek_t*>(input);
      // Mode 1 seeks to time_ms from the start; with other modes time_ms is added to the current
      // position.
      return kit_lavf_seek(k->entry.lavf, s->time_ms, s->mode != 1);
    }
    default:
      return KIT_ERR_OP;
  }
}

int CDK_CheckMP3orMP2(const uint8_t* h, int len) {
  if (len < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  int bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrate == 15 || rate == 3) return 0;  // reserved values: not MPEG audio
  return layer == 1 ? 1 : layer == 2 ? 2 : 3;
}
