// The plain-audio front: finds the file kind (past an ID3v2 tag) and drives that kind's kit
// entry.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "soc_log.h"

// Indexed by the file kind, so the order must follow the KIT_AUDIO_ numbers. Slot 3 has no entry,
// and audio_detect does not choose a kind for it.
kit_dmx_entry_t g_cdmx_audio_kits[7] = {SOC_AAC_DMX, SOC_MP3_DMX, SOC_MP2_DMX, nullptr,
                                        SOC_FLAC_DMX, SOC_APE_DMX, SOC_WAV_DMX};

namespace {

enum : int { KIT_OPEN = 0, KIT_NEXT = 3, KIT_CLOSE = 4, KIT_SEEK = 5 };
// Bounds the search to 9217 * 7 = 64519 bytes after the head, less the bytes read twice.
constexpr int ADTS_CHUNKS = 9217;

// kit_out stays between calls and goes back to the kit on each read and seek, so what one call
// leaves there is seen by the next.
struct audio_front_t {
  void* handle;
  kit_dmx_entry_t kit;
  audio_dmx_open_t open;
  audio_dmx_info_t* kit_info;
  audio_dmx_out_t kit_out;
  char path[1024];
  int32_t kind;
  int32_t tag;
};
audio_front_t gsAudio;

int strncmp_service(const char* a, const char* b, size_t n) { return cdk_strncmp(a, b, n); }

void audio_release() {
  if (gsAudio.handle && gsAudio.kit) gsAudio.kit(KIT_CLOSE, &gsAudio.handle, nullptr, nullptr);
  gsAudio = {};
}

// Needs two readable bytes and tests the 12 sync bits: FF F1 passes, FF E1 does not.
bool adts_sync(const uint8_t* p) { return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0; }

// An ADTS sync word among the 16 bytes read, then in chunks of 7 bytes further on.
bool adts_search(const cdk_service_table_t* t, FILE* f, const uint8_t* head) {
  // Sixteen bytes hold 15 neighbouring pairs.
  for (int i = 0; i < 15; ++i)
    if (adts_sync(head + i)) return true;
  uint8_t chunk[7];
  for (int n = 0; n < ADTS_CHUNKS; ++n) {
    if (t->fread(chunk, 1, 7, f) != 7) return false;
    for (int i = 0; i < 6; ++i)
      if (adts_sync(chunk + i)) return true;
    // A closing FF may be the first half of a sync word. Stepping back one byte makes it the start
    // of the next chunk, so FF at the end of one chunk and F1 after it are still found.
    if (chunk[6] == 0xFF && t->fseek(f, -1, SEEK_CUR) != 0) return false;
  }
  return false;
}

// Decides the file kind: 0 found (kind and tag set), -1 not found.
int audio_detect(const cdk_service_table_t* t, const char* path, int32_t* offset) {
  FILE* f = t->fopen(path, "rb");
  if (!f) {
    soc_log_error("[CDMX:Err%d] cdmx_audio file open failed \n", -1);
    return -1;
  }
  uint8_t id3[10] = {};
  *offset = 0;
  if (t->fread(id3, 1, 10, f) == 10 && !std::memcmp(id3, "ID3", 3)) {
    // The tag size has 7 bits per byte and leaves out the 10-byte header: 00 00 02 01 is 2 * 128 +
    // 1 = 257, so the audio starts at 267.
    int64_t size = (id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F);
    int64_t end = 0;
    if (t->fseek(f, 0, SEEK_END) == 0) end = t->ftell(f);
    *offset = static_cast<int32_t>(size + 10 > end ? end : size + 10);  // a tag cannot pass the file's end
  }
  uint8_t head[16] = {};
  int r = -1;
  // Needs 16 bytes after the tag; a shorter file ends as not found.
  if (t->fseek(f, *offset, SEEK_SET) == 0 && t->fread(head, 1, 16, f) == 16) {
    int mpeg;
    // The exact signatures are tried first, then the MPEG header check. The ADTS search comes last
    // because it reads on through the file and accepts a mere 12-bit pattern.
    if (!std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) {
      // Tag 0 tells audio_init to take the format tag from the file once the kit has opened it.
      gsAudio.kind = KIT_AUDIO_WAV, gsAudio.tag = 0, r = 0;
      soc_log_info(" Audio Demuxer is WAV\n");
    } else if (!std::memcmp(head, "fLaC", 4)) {
      gsAudio.kind = KIT_AUDIO_FLAC, gsAudio.tag = 0xF1AC, r = 0;
      soc_log_info(" Audio Demuxer is FLAC\n");
    } else if (!std::memcmp(head, "ADIF", 4)) {
      gsAudio.kind = KIT_AUDIO_AAC, gsAudio.tag = 0xAAC0, r = 0;
      soc_log_info(" Audio Demuxer is AAC-ADIF\n");
    } else if (!std::memcmp(head, "MAC ", 4)) {
      gsAudio.kind = KIT_AUDIO_APE, gsAudio.tag = 0x0A9E, r = 0;
      soc_log_info(" Audio Demuxer is APE\n");
    } else if ((mpeg = CDK_CheckMP3orMP2(head, 16)) > 0) {
      if (mpeg == 1) {
        gsAudio.kind = KIT_AUDIO_MP3, gsAudio.tag = 0x0055, r = 0;
        soc_log_info(" Audio Demuxer is MP3\n");
      } else if (mpeg == 2) {
        gsAudio.kind = KIT_AUDIO_MP2, gsAudio.tag = 0x0050, r = 0;
        soc_log_info(" Audio Demuxer is MP2\n");
      } else {
        soc_log_error("[CDMX:Err%d] cdmx_audio Audio Demuxer not found! \n", -1);
        // Keeps the general message below from being printed as well; the caller gets -1 either
        // way.
        r = -2;  // reported
      }
    } else if (adts_search(t, f, head)) {
      gsAudio.kind = KIT_AUDIO_AAC, gsAudio.tag = 0xAAC0, r = 0;
      soc_log_info(" Audio Demuxer is AAC-ADTS\n");
    }
  }
  if (r == -1) soc_log_info(" Audio Demuxer not found!\n");
  t->fclose(f);
  return r < 0 ? -1 : 0;
}

int audio_init(const char* path, const cdk_service_table_t* table) {
  // Has to come before the detection, which writes kind and tag into the state this clears.
  audio_release();
  if (!path || !table || !table->fopen) return -1;
  std::snprintf(gsAudio.path, sizeof gsAudio.path, "%s", path);
  int32_t offset = 0;
  if (audio_detect(table, gsAudio.path, &offset) < 0) return -1;
  gsAudio.kit = g_cdmx_audio_kits[gsAudio.kind];
  gsAudio.open.file_name = gsAudio.path;
  kit_funcs_from_table(&gsAudio.open.funcs, table);
  gsAudio.open.strncmp = strncmp_service;
  gsAudio.open.file_kind = gsAudio.kind;
  // The kit opens the file by name itself, so it is told where the audio starts after the tag.
  gsAudio.open.start_offset = offset;
  int r = gsAudio.kit(KIT_OPEN, &gsAudio.handle, &gsAudio.open, &gsAudio.kit_info);
  if (r < 0) {
    soc_log_error("[CDMX:Err%d] SOC_AUDIO_DMX AUDIO_DMX_OPEN failed \n", r);
    return r;
  }
  if (gsAudio.tag == 0) gsAudio.tag = gsAudio.kit_info->audio->format_tag;  // WAV: the file's tag
  // Splits AAC by what the kit found on opening: 0xAAC0 from the detection stays unless the flag
  // is 1.
  if (gsAudio.kind == KIT_AUDIO_AAC && gsAudio.kit_info->aac_flag == 1) gsAudio.tag = 0xAAC1;
  return 0;
}

int audio_info(cdmx_info_t* info) {
  if (!gsAudio.handle || !info) return -1;
  const audio_dmx_info_t* k = gsAudio.kit_info;
  cdmx_fill_file(info, k->file);
  info->kit_file_v16 = static_cast<uint64_t>(k->kit_value);
  info->video_fourcc = 0;
  cdmx_fill_audio(info, k->audio);
  // Written after cdmx_fill_audio so that the tag settled in audio_init is the one reported.
  info->audio_tag = gsAudio.tag;
  info->audio_bitrate = k->audio->bitrate;
  info->min_input_bytes = k->min_input_bytes;
  return 0;
}

int audio_getstream(const cdmx_input_t* in, cdmx_output_t* out) {
  if (!gsAudio.handle || !in || !out) return -1;
  // out is read before it is written: the caller sets length and pass[1] for the kit on each call.
  // After an error out is unchanged.
  audio_dmx_in_t kin = {in->buffer, in->buffer_size, in->wanted_type, out->length};
  audio_dmx_out_t& k = gsAudio.kit_out;
  k.length = out->length;
  k.word5 = out->pass[1];
  int r = gsAudio.kit(KIT_NEXT, &gsAudio.handle, &kin, &k);
  if (r < 0) return r;
  out->data = k.data;
  out->length = k.length;
  out->type = CDMX_TYPE_AUDIO;
  out->timestamp = k.timestamp;
  out->end_flag = k.end == 1 ? 1 : 0;
  out->pass[0] = k.word6;
  return 0;
}

int audio_seek(cdmx_seek_t* s) {
  if (!gsAudio.handle || !s) return -1;
  // The record outlives the call, so an end mark from before the seek is cleared here.
  gsAudio.kit_out.end = 0;
  int r = gsAudio.kit(KIT_SEEK, &gsAudio.handle, s, &gsAudio.kit_out);
  return r < 0 ? r : 0;
}

}  // namespace

// Stream selection has no case here and returns 0 without doing anything, like other operations
// not listed.
int cdmx_audio(int op, int, void* input, void* output) {
  switch (op) {
    case CDMX_INIT:
      return audio_init(static_cast<const char*>(input), static_cast<const cdk_service_table_t*>(output));
    case CDMX_GET_INFO:
      return audio_info(static_cast<cdmx_info_t*>(output));
    case CDMX_GETSTREAM:
      return audio_getstream(static_cast<const cdmx_input_t*>(input), static_cast<cdmx_output_t*>(output));
    case CDMX_CLOSE:
      audio_release();
      return 0;
    case CDMX_SEEK:
      return audio_seek(static_cast<cdmx_seek_t*>(input));
    default:
      return 0;
  }
}
