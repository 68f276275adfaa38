// The kit's FLV entry. Time stamps are the tags' decode times with each video frame's
// composition offset beside them; the key-frame index is the file's own (onMetaData).
#include <cstring>

#include "cdk/cdk_detect.h"
#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_entry.h"

namespace {

// FLV's own codec ids stand where other files keep format tags: the kit maps by codec.
constexpr kit_lavf_config_t conFlvConfig = {"flv", KIT_STAMPS_DTS, 0x40000, 0, false, false};

enum : int { FLV_OPEN = 0, FLV_CLOSE = 1, FLV_NEXT = 2, FLV_SEEK = 3 };

struct flv_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  flv_dmx_info_t info;
};

constexpr int META_SCAN_MAX = 1 << 20;

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The file's own key-frame index: the "times" array of onMetaData's "keyframes" object in the
// first script tag. Returns the entry count and the last time.
int32_t flv_meta_index(const kit_funcs_t* f, const char* path, int32_t* last_ms) {
  *last_ms = 0;
  uint8_t head[24];
  if (kit_lavf_peek(f, path, 0, head, 9 + 4 + 11) != 24 || std::memcmp(head, "FLV", 3)) return 0;
  int64_t tag = be(head + 5, 4) + 4;
  if (kit_lavf_peek(f, path, tag, head, 11) != 11 || head[0] != 18) return 0;
  int size = static_cast<int>(be(head + 1, 3));
  if (size <= 0 || size > META_SCAN_MAX) return 0;
  uint8_t* body = static_cast<uint8_t*>(f->malloc(size));
  if (!body) return 0;
  int32_t count = 0;
  if (kit_lavf_peek(f, path, tag + 11, body, size) == size) {
    static constexpr uint8_t key[] = {0x00, 0x05, 't', 'i', 'm', 'e', 's', 0x0A};
    for (int i = 0; i + static_cast<int>(sizeof key) + 4 <= size; ++i) {
      if (std::memcmp(body + i, key, sizeof key)) continue;
      int pos = i + static_cast<int>(sizeof key);
      uint32_t n = be(body + pos, 4);
      pos += 4;
      // Each entry is an AMF number: type byte 0 and a big-endian double.
      uint32_t valid = 0;
      double last = 0;
      for (; valid < n && pos + 9 <= size && body[pos] == 0; ++valid, pos += 9) {
        uint64_t bits = static_cast<uint64_t>(be(body + pos + 1, 4)) << 32 | be(body + pos + 5, 4);
        std::memcpy(&last, &bits, sizeof last);
      }
      count = static_cast<int32_t>(valid);
      *last_ms = static_cast<int32_t>(last * 1000.0);
      break;
    }
  }
  f->free(body);
  return count;
}

int32_t sound_format(const kit_dmx_info_t* info, int codec_tag) {
  if (!info->audio) return -1;
  switch (codec_tag) {
    case 0x0055: return 2;
    case 0xAAC0: return 10;
    case 0x0001: return 3;
    case 0x0002: return 1;
    case 0x0006: return 7;
    case 0x0007: return 8;
    default: return 15;
  }
}

int end_or(int r) { return r == KIT_END ? -2 : r; }

}  // namespace

int SOC_FLV_DMX(int op, void** handle, void* input, void* output) {
  if (op == FLV_OPEN) {
    const flv_dmx_open_t* rec = static_cast<const flv_dmx_open_t*>(input);
    if (!rec || !rec->funcs || !rec->funcs->malloc || !handle) return KIT_ERR_ARG;
    kit_entry_close(handle);
    flv_kit_t* k = static_cast<flv_kit_t*>(rec->funcs->malloc(sizeof(flv_kit_t)));
    if (!k) return KIT_ERR_MEMORY;
    std::memset(k, 0, sizeof *k);
    k->entry.free = rec->funcs->free;
    k->entry.wanted = 1;
    *handle = k;
    int r = kit_lavf_open(&k->entry.lavf, rec->funcs, rec->file_name, &conFlvConfig);
    if (r < 0) return r;
    kit_dmx_info_t* info = kit_lavf_info(k->entry.lavf);
    k->info.streams = *info;
    k->info.avc = info->video && cdk_video_codec_number(info->video->fourcc) == STD_H264;
    k->info.sound_format = sound_format(info, info->audio ? info->audio->format_tag : 0);
    k->info.key_count = flv_meta_index(rec->funcs, rec->file_name, &k->info.last_key_ms);
    if (output) *static_cast<flv_dmx_info_t**>(output) = &k->info;
    return KIT_OK;
  }
  flv_kit_t* k = reinterpret_cast<flv_kit_t*>(kit_entry_of(handle));
  if (!k) return KIT_ERR_ARG;
  if (op == FLV_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  if (!k->entry.lavf) return KIT_ERR_ARG;
  switch (op) {
    case FLV_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      flv_dmx_out_t* out = static_cast<flv_dmx_out_t*>(output);
      kit_frame_out_t f = {};
      int32_t cts = 0;
      int r = kit_lavf_read(k->entry.lavf, in->wanted_type, &f, &cts);
      if (r < 0) return end_or(r);
      out->tag_type = f.type == 1 ? 9 : 8;
      out->timestamp = f.timestamp;
      out->data = f.data;
      out->length = f.length;
      out->key_frame = f.key_frame;
      out->capacity = f.capacity;
      out->cts = f.type == 1 ? cts : 0;
      return KIT_OK;
    }
    case FLV_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      return end_or(kit_lavf_seek(k->entry.lavf, s->time_ms, !(s->flags & KIT_FLV_ABSOLUTE)));
    }
    default:
      return KIT_ERR_OP;
  }
}
