// The kit's ASF entry; stream ids are the file's stream numbers (1 to 127).
#include <cstring>

#include "cdk/kit/cdk_kit_streams.h"
#include "cdk/kit/kit_entry.h"

namespace {

constexpr kit_lavf_config_t conAsfConfig = {.format = "asf", .stamps = KIT_STAMPS_PTS, .frame_buf = 0x10000,
                                            .skip_bytes = 0, .subtitles = false, .ids_from_file = true,
                                            .key_after_seek = true};

enum : int { ASF_OPEN = 0, ASF_CLOSE = 1, ASF_NEXT = 2, ASF_SEEK = 3, ASF_SELECT = 4 };

// The caller receives a pointer to info inside this block, so that pointer dies with the handle at
// ASF_CLOSE.
struct asf_kit_t {
  kit_entry_t entry;  // first: the common close frees it
  asf_dmx_info_t info;
};

constexpr uint8_t conHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t conFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr int HEADER_SCAN_MAX = 1 << 16;
constexpr int FP_FLAGS = 88, FP_MAX_BITRATE = 100, FP_SIZE = 104;
constexpr uint32_t FP_SEEKABLE = 2;

// Little-endian value of up to eight bytes, built from the last byte down: 02 01 gives 0x0102.
uint64_t le(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The File Properties object of the header: its flags and maximum bit rate.
void read_file_properties(const kit_funcs_t* f, const char* path, asf_dmx_info_t* info) {
  // If this allocation fails, or the object is not found below, info is left as it was.
  uint8_t* head = static_cast<uint8_t*>(f->malloc(HEADER_SCAN_MAX));
  if (!head) return;
  int n = kit_lavf_peek(f, path, 0, head, HEADER_SCAN_MAX);
  // The header object opens with 30 bytes: a 16-byte GUID, an 8-byte size, a 4-byte object count
  // and 2 reserved bytes. Its children start right after them.
  if (n >= 30 && !std::memcmp(head, conHeaderGuid, 16)) {
    uint64_t end = le(head + 16, 8);
    // The declared size may exceed what was read, so the walk stops at whichever ends first.
    if (end > static_cast<uint64_t>(n)) end = static_cast<uint64_t>(n);
    for (uint64_t pos = 30; pos + 24 <= end;) {
      uint64_t size = le(head + pos + 16, 8);
      // A child is at least its GUID and size, 24 bytes. A smaller size could stall the walk, and
      // comparing against end - pos avoids the overflow that pos + size could have.
      if (size < 24 || size > end - pos) break;
      // Requiring 104 bytes keeps both fields inside the object, as the bit rate occupies bytes
      // 100 to 103.
      if (!std::memcmp(head + pos, conFilePropertiesGuid, 16) && size >= FP_SIZE) {
        info->seekable = (le(head + pos + FP_FLAGS, 4) & FP_SEEKABLE) ? 1 : 0;
        info->max_bitrate = static_cast<int32_t>(le(head + pos + FP_MAX_BITRATE, 4));
        break;
      }
      pos += size;
    }
  }
  f->free(head);
}

}  // namespace

int SOC_ASF_DMX(int op, void** handle, void* input, void* output) {
  if (op == ASF_OPEN) {
    const kit_dmx_open_t* rec = static_cast<const kit_dmx_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    kit_lavf_config_t config = conAsfConfig;
    if (rec->option[0]) config.frame_buf = rec->option[0];
    kit_dmx_info_t* streams = nullptr;
    // The last argument is the size of the whole asf_kit_t, which the cast below relies on.
    int r = kit_entry_open(handle, &rec->funcs, rec->file_name, &config, &streams, sizeof(asf_kit_t));
    if (r < 0) return r;
    asf_kit_t* k = reinterpret_cast<asf_kit_t*>(kit_entry_of(handle));
    k->info.streams = *streams;
    read_file_properties(&rec->funcs, rec->file_name, &k->info);
    if (output) *static_cast<asf_dmx_info_t**>(output) = &k->info;
    return KIT_OK;
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  if (op == ASF_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  // Close is handled before this check, so a handle with no demuxer behind it can still be
  // released.
  if (!e->lavf) return KIT_ERR_ARG;
  switch (op) {
    case ASF_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      int r = kit_lavf_read(e->lavf, in->wanted_type, static_cast<kit_frame_out_t*>(output));
      // The end of the stream is reported with a code that depends on the type asked for.
      return r == KIT_END ? kit_end_code(in->wanted_type) : r;
    }
    case ASF_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      int r = kit_lavf_seek(e->lavf, s->time_ms, (s->flags & KIT_SEEK_RELATIVE) != 0);
      return r < 0 ? KIT_ERR_SEEK : r;
    }
    case ASF_SELECT: {
      const kit_select_t* s = static_cast<const kit_select_t*>(input);
      uint32_t which = s->which & 3u;  // an id of 0 keeps the stream in use
      // Clearing the bit makes the request skip that stream: which 3 with video_id 0 and audio_id
      // 2 becomes 2, so only audio is switched.
      if (!s->video_id) which &= ~1u;
      if (!s->audio_id) which &= ~2u;
      int r = kit_lavf_select(e->lavf, which, s->video_id, s->audio_id, -1);
      if (r < 0) return r;
      if (output) *static_cast<kit_dmx_info_t*>(output) = *kit_lavf_info(e->lavf);
      return KIT_OK;
    }
    default:
      return KIT_ERR_OP;
  }
}
