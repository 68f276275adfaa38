// The kit's Matroska entry.
#include <cstdio>
#include <cstring>

#include "cdk/kit/kit_entry.h"

namespace {

constexpr kit_lavf_config_t conMkvConfig = {"matroska", KIT_STAMPS_PTS, 0x80000, 0, true, true, true};

enum : int { MKV_OPEN = 0, MKV_CLOSE = 1, MKV_NEXT = 2, MKV_SEEK = 3, MKV_SELECT = 4, MKV_ERROR = 5,
             MKV_METADATA = 6, MKV_BUILD_INDEX = 3002 };

// Whether the file has Cues: the SeekHead near the start names them (a SeekID of 0x1C53BB6B).
bool mkv_has_cues(const kit_funcs_t* funcs, const char* path) {
  // The SeekID element: its id 53 AB, a size byte 84 for four bytes, then the id of Cues.
  static constexpr uint8_t seek_id[] = {0x53, 0xAB, 0x84, 0x1C, 0x53, 0xBB, 0x6B};
  constexpr int HEAD = 16384;
  uint8_t* head = static_cast<uint8_t*>(funcs->malloc(HEAD));
  if (!head) return false;
  // Only the first 16 KiB are searched. A failed or very short read leaves the loop without a
  // pass, which counts as no Cues.
  int n = kit_lavf_peek(funcs, path, 0, head, HEAD);
  bool found = false;
  for (int i = 0; !found && i + static_cast<int>(sizeof seek_id) <= n; ++i)
    found = !std::memcmp(head + i, seek_id, sizeof seek_id);
  funcs->free(head);
  return found;
}

struct mkv_meta_store_t {
  kit_meta_entry_t entries[4];
  kit_meta_t meta;
};
// One static store serves every handle. The pointer handed out is not the caller's to free, and
// its contents last until the next MKV_METADATA call.
mkv_meta_store_t gsMkvMeta;

// Fills two to four entries, packed without gaps: a file with only audio yields 2, 10 and 11, so
// callers must look entries up by their first field, not by position.
int mkv_metadata(kit_entry_t* e, kit_meta_t** out) {
  kit_dmx_info_t* info = kit_lavf_info(e->lavf);
  kit_meta_entry_t* m = gsMkvMeta.entries;
  int n = 0;
  if (info->video) m[n++] = {1, 4, 0, 0, kit_lavf_codec_name(e->lavf, 1)};
  if (info->audio) m[n++] = {2, 4, 0, 0, kit_lavf_codec_name(e->lavf, 2)};
  m[n++] = {10, 1, 4, info->file->key_count, nullptr};
  m[n++] = {11, 1, 4, info->file->last_key_ms, nullptr};
  gsMkvMeta.meta = {n, m};
  *out = &gsMkvMeta.meta;
  return KIT_OK;
}

}  // namespace

int SOC_MKV_DMX(int op, void** handle, void* input, void* output) {
  if (op == MKV_OPEN) {
    const kit_dmx_open_t* rec = static_cast<const kit_dmx_open_t*>(input);
    if (!rec) return KIT_ERR_ARG;
    kit_lavf_config_t config = conMkvConfig;
    config.frame_buf = rec->option[0];
    // The probe runs before the open because its result is part of the configuration.
    config.index_probe = mkv_has_cues(&rec->funcs, rec->file_name);
    int r = kit_entry_open(handle, &rec->funcs, rec->file_name, &config, static_cast<kit_dmx_info_t**>(output));
    // Without Cues the key count is reported as 0. MKV_METADATA reads the same field, so it agrees
    // with what open returned.
    if (r == KIT_OK && !config.index_probe) kit_lavf_info(kit_entry_of(handle)->lavf)->file->key_count = 0;
    return r;
  }
  kit_entry_t* e = kit_entry_of(handle);
  if (!e) return KIT_ERR_ARG;
  // Comes before the demuxer check so that the last error stays readable when nothing is open.
  if (op == MKV_ERROR) {
    *static_cast<kit_error_t*>(output) = e->error;
    return KIT_OK;
  }
  if (op == MKV_CLOSE) {
    kit_entry_close(handle);
    return KIT_OK;
  }
  if (!e->lavf) return kit_entry_fail(e, KIT_ERR_ARG, "not open");
  switch (op) {
    case MKV_NEXT: {
      const kit_frame_in_t* in = static_cast<const kit_frame_in_t*>(input);
      // Types 1, 2 and 4 are remembered for later calls with a null input. Other values are still
      // passed to the read below but do not replace the remembered one.
      if (in && (in->wanted_type == 1 || in->wanted_type == 2 || in->wanted_type == 4)) e->wanted = in->wanted_type;
      int r = kit_lavf_read(e->lavf, in ? in->wanted_type : e->wanted, static_cast<kit_frame_out_t*>(output));
      // The end and a failed read are both stored in the entry, each with its own text, before
      // being returned.
      return r == KIT_END ? kit_entry_fail(e, KIT_END, "end of stream") : r < 0 ? kit_entry_fail(e, r, "read failed") : r;
    }
    case MKV_SEEK: {
      const kit_seek_t* s = static_cast<const kit_seek_t*>(input);
      int r = kit_lavf_seek(e->lavf, s->time_ms, (s->flags & KIT_SEEK_RELATIVE) != 0);
      return r < 0 ? kit_entry_fail(e, r, "seek failed") : r;
    }
    case MKV_SELECT: {
      const kit_select_t* s = static_cast<const kit_select_t*>(input);
      // All of which is passed on here, with the subtitle id, since this container is opened with
      // subtitles on.
      int r = kit_lavf_select(e->lavf, s->which, s->video_id, s->audio_id, s->subtitle_id);
      if (r < 0) return kit_entry_fail(e, r, "no such stream");
      if (output) *static_cast<kit_dmx_info_t*>(output) = *kit_lavf_info(e->lavf);
      return KIT_OK;
    }
    case MKV_METADATA:
      return mkv_metadata(e, static_cast<kit_meta_t**>(output));
    case MKV_BUILD_INDEX:
      // Any failure of the scan is reported as a seek error.
      return kit_lavf_build_index(e->lavf) < 0 ? kit_entry_fail(e, KIT_ERR_SEEK, "index scan failed") : KIT_OK;
    default:
      return kit_entry_fail(e, KIT_ERR_OP, "unknown operation");
  }
}
