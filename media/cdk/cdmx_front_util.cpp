/*
 * Holds the steps the container fronts share: filling open records, translating the kit's stream
 * records and frames into the caller's structures, choosing end codes and printing diagnostics.
 * Nothing is kept between calls. The fill functions copy fields and pointers but no payload, so
 * the bytes they point at still belong to whoever supplied the record. The count from
 * print_dmx_metadata is more than a diagnostic, as the Matroska front decides by it whether to
 * build an index.
 */
#include "cdk/cdmx_front_util.h"
#include "soc_log.h"

#include <cstdio>
#include <cstring>

void cdmx_open_record(kit_dmx_open_t* rec, const cdk_service_table_t* table, const char* path,
                      std::initializer_list<uint32_t> options) {
  // Options that the caller does not give stay 0: AVI passes two values, MP4 all seven.
  std::memset(rec, 0, sizeof *rec);
  kit_funcs_from_table(&rec->funcs, table);
  rec->file_name = path;
  int i = 0;
  // Values beyond the seventh are dropped.
  for (uint32_t o : options)
    if (i < 7) rec->option[i++] = o;
}

// Like the video and audio versions, this leaves info untouched when the record is null; clearing
// it beforehand is up to the caller.
void cdmx_fill_file(cdmx_info_t* info, const kit_file_info_t* file) {
  if (!file) return;
  info->duration_ms = file->duration_ms;
}

void cdmx_fill_video(cdmx_info_t* info, const kit_video_info_t* v) {
  if (!v) return;
  info->width = v->width;
  info->height = v->height;
  info->frame_rate = v->frame_rate;
  info->video_fourcc = v->fourcc;
  // The pointer is shared with the kit's record. A front that converts the header replaces it
  // afterwards, but leaves the length as set here.
  info->video_extra = v->extra;
  info->video_extra_len = v->extra_len;
  info->video_id = v->id;
}

// The stream id is not copied; the AVI and Matroska fronts set audio_id themselves.
void cdmx_fill_audio(cdmx_info_t* info, const kit_audio_info_t* a) {
  if (!a) return;
  info->sample_rate = a->sample_rate;
  info->bits_per_sample = a->bits_per_sample;
  info->channels = a->channels;
  info->audio_tag = a->format_tag;
  info->audio_extra = a->extra;
  info->audio_extra_len = a->extra_len;
}

// The type is compared as a whole value, so 0 or a combination such as 3 gives the file code.
int cdmx_end_code(int wanted) {
  return wanted == CDMX_TYPE_VIDEO ? CDMX_END_VIDEO
         : wanted == CDMX_TYPE_AUDIO ? CDMX_END_AUDIO
         : wanted == CDMX_TYPE_SUBTITLE ? CDMX_END_SUBTITLE
                                        : CDMX_END_FILE;
}

void cdmx_print_end(int code) {
  if (code == CDMX_END_AUDIO) soc_log_error("[Err:%4d] end of audio file\n", code);
  if (code == CDMX_END_VIDEO) soc_log_error("[Err:%4d] end of video file\n", code);
  if (code == CDMX_END_FILE) soc_log_error("[Err:%4d] end of file\n", code);
}

// Rewrites that change the length must be done by now, because the length is copied by value.
void cdmx_output_from(cdmx_output_t* out, const kit_frame_out_t* f) {
  out->data = f->data;
  out->length = f->length;
  out->type = f->type;
  out->timestamp = f->timestamp;
  out->key_frame = f->key_frame;
}

namespace {
constexpr const char* FRAME_LINE = "=============================================================\n";
}

void demuxer_print_sel_info(const kit_video_info_t* v, const kit_audio_info_t* a, const kit_subtitle_info_t* s,
                            const kit_subtitle_info_t* g) {
  soc_log_info("%s                Selected Stream Information                  \n%s", FRAME_LINE, FRAME_LINE);
  if (v) {
    uint32_t f = v->fourcc;
    soc_log_info(" << Video Info >>  \n");
    soc_log_info("  1. StreamID        : %d          \n", v->id);
    soc_log_info("  2. Frame Size      : %d x %d pix \n", v->width, v->height);
    // The rate is held in thousandths: 23976 prints as 23.976.
    soc_log_info("  3. Frame Rate      : %.3f fps    \n", v->frame_rate / 1000.0);
    // The first character sits in the lowest byte: 0x34363248 prints as H264.
    soc_log_info("  4. FourCC          : \"%c%c%c%c\"\n", f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF, f >> 24);
    soc_log_info("  5. Extra Length    : %d          \n", v->extra_len);
  }
  if (a) {
    soc_log_info(" << Audio Info >>  \n");
    soc_log_info("  1. StreamID        : %d          \n", a->id);
    soc_log_info("  2. Sampling Rate   : %d Hz       \n", a->sample_rate);
    soc_log_info("  3. Bits per Sample : %d bits     \n", a->bits_per_sample);
    soc_log_info("  4. Channels        : %d Ch       \n", a->channels);
    soc_log_info("  5. FormatTag       : 0x%04X      \n", a->format_tag);
    soc_log_info("  6. Extra Length    : %d Byte     \n", a->extra_len);
    soc_log_info("  7. Language        : \"%s\"      \n", a->language ? a->language : "");
  }
  // Subtitle and graphics records have the same type, so one loop prints both and skips the null
  // ones.
  const kit_subtitle_info_t* others[2] = {s, g};
  const char* heads[2] = {" << Subtitle Info >>  \n", " << Graphics Info >>  \n"};
  for (int i = 0; i < 2; ++i) {
    if (!others[i]) continue;
    soc_log_info("%s", heads[i]);
    soc_log_info("  1. StreamID        : %d          \n", others[i]->id);
    soc_log_info("  2. Language        : \"%s\"      \n", others[i]->language ? others[i]->language : "");
  }
  soc_log_info("%s", FRAME_LINE);
}

int print_dmx_metadata(const kit_meta_t* meta, int32_t duration_ms) {
  soc_log_info("--------------------------------\n META DATA\n--------------------------------\n");
  int entries = 0;
  // Null metadata skips the loop and ends as a file without an index.
  for (int i = 0; meta && i < meta->count; ++i) {
    const kit_meta_entry_t& m = meta->entries[i];
    // Types 1 to 4 are printed from the text field, so they count only with kind 4.
    if (m.type >= 1 && m.type <= 4 && m.kind == 4) {
      soc_log_info(" CODEC TYPE[%d] \t: %s\n", m.type, m.text ? m.text : "");
    } else if (m.type == 10 && (m.kind == 1 || m.kind == 2) && m.value > 0) {
      // If several such entries occur, the last one sets the returned count.
      entries = static_cast<int>(m.value);
      soc_log_info(" INDEX INFORMATION\n");
      soc_log_info(" INDEX STATUS \t: INDEX IS EXIST.\n");
      soc_log_info(" TOTAL INDEX NUMBER : %d\n", entries);
      // n entries span n - 1 gaps: 11 entries over 60000 ms average 6.000 s. A single entry has no
      // gap and gives 0 instead of a division by zero.
      double avg = entries > 1 ? (duration_ms / 1000.0) / (entries - 1) : 0.0;
      soc_log_info(" AVG DURATION OF INDEX \t: %.3lf\tSec\n", avg);
    } else if (m.type == 11 && m.value != 0) {
      // The value is in milliseconds: 3723500 gives 3723 whole seconds and prints as 01:02:03
      // (3723.500 Sec).
      int64_t s = m.value / 1000;
      soc_log_info(" LAST KEY TIMESTAMP : %02d:%02d:%02d   (%.3lf Sec)\n", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60), m.value / 1000.0);
    }
  }
  if (entries) {
    soc_log_info("================================\n");
    return entries;
  }
  soc_log_info(" INDEX STATUS \t: INDEX IS NOT EXIST.\n");
  return 0;
}
