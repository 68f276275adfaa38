// Reports of the transport stream's programs and streams (language texts may fill their
// field without a terminator: they are copied before printing).
#include <cstdio>
#include <cstring>

#include "cdk/cdmx_front.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "soc_log.h"

namespace {

// Prints the programs and streams of a transport stream to the log, either as a full report of the
// kit's information record or as the details of one program, which the front also prints after a
// selection. The full report goes from the stream type through the program table to each stream,
// then shows the default program. Language fields and packed codes are first turned into small
// strings returned by value, which last until the log call that uses them is done. Table counts
// are bounded before any entry is read.
struct text_t {
  char s[TS_LANGUAGE_LEN + 1];
};
text_t language_of(const ts_stream_entry_t& e) {
  // The zeroed extra byte is the terminator, even when the language fills all TS_LANGUAGE_LEN
  // bytes.
  text_t t = {};
  std::memcpy(t.s, e.language, TS_LANGUAGE_LEN);
  return t;
}

// Four characters and a terminator.
struct fourcc_text_t {
  char s[5];
};
fourcc_text_t fourcc_of(int32_t v) {
  fourcc_text_t t = {};
  // Takes the lowest byte first: 0x34363248 gives 48, 32, 36, 34 in hex, which reads "H264". A
  // zero byte ends the printed text early.
  for (int i = 0; i < 4; ++i) t.s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return t;
}

void ts_report_stream(const ts_stream_entry_t& s) {
  // The meaning of these words depends on the kind: v[0] is a width for video, a format tag for
  // audio, an encoding for subtitles and a type for graphics.
  const int32_t* v = s.value;
  switch (s.kind) {
    case KIT_STREAM_VIDEO:
      soc_log_info("     - ES[PID: %04d]: Video ", s.pid);
      // The rate is kept in frames per 1000 seconds, so 23976 prints as 23.976.
      soc_log_info(" - FCC: '%s' / %dx%d / %.03ffps / %dms \r\n", fourcc_of(v[3]).s, v[0], v[1], v[2] / 1000.0, v[4]);
      break;
    case KIT_STREAM_AUDIO:
      soc_log_info("     - ES[PID: %04d]: Audio ", s.pid);
      soc_log_info(" - Tag: 0x%04X / %dHz / %dbit / %dKbps / %dch / %dms / \"%s\" \r\n", v[0], v[1], v[2], v[3], v[4],
                  v[5], language_of(s).s);
      break;
    case KIT_STREAM_SUBTITLE:
      soc_log_info("     - ES[PID: %04d]: Subtitle ", s.pid);
      soc_log_info(" - Enc: %d / Language: \"%s\" \r\n", v[0], language_of(s).s);
      break;
    case KIT_STREAM_GRAPHICS:
      soc_log_info("     - ES[PID: %04d]: Graphics ", s.pid);
      soc_log_info(" - Type: %d / Language: \"%s\" \r\n", v[0], language_of(s).s);
      break;
    // For other kinds only the PID is printed, as the meaning of their value words isn't known
    // here.
    default:
      soc_log_info("     - ES[PID: %04d]: Unknown \r\n", s.pid);
  }
}

void ts_report_program_list(const ts_dmx_info_t* info) {
  // A missing table counts as no programs, whatever program_count says, so the loop below never
  // reads through null.
  int programs = info->programs ? info->program_count : 0;
  // The count printed is the bounded one, so it matches the number of entries listed after it.
  if (programs > TS_MAX_PROGRAMS) programs = TS_MAX_PROGRAMS;
  if (programs < 0) programs = 0;
  soc_log_info(" Number of Programs: %d \r\n", programs);
  for (int p = 0; p < programs; ++p) {
    const ts_program_entry_t& prog = info->programs[p];
    // Same bounds as for programs: with no stream table, a stream_count of 3 is printed as 0 and
    // nothing is listed.
    int streams = prog.streams ? prog.stream_count : 0;
    if (streams > TS_MAX_STREAMS) streams = TS_MAX_STREAMS;
    if (streams < 0) streams = 0;
    soc_log_info(" + Program[%d] \r\n", p);
    soc_log_info("   - Program #: %d \r\n", prog.number);
    soc_log_info("   - Program Map PID: %d \r\n", prog.pmt_pid);
    soc_log_info("   - Number of ESs: %d \r\n", streams);
    for (int i = 0; i < streams; ++i) ts_report_stream(prog.streams[i]);
  }
}

// Returns constant text, so the caller has nothing to free; a type without a case of its own reads
// as Unknown.
const char* ts_type_text(int32_t type) {
  switch (type) {
    case TS_TYPE_188: return " TS Type: MPEG2 TS (normal) \r";
    case TS_TYPE_M2TS: return " TS Type: M2TS \r";
    case TS_TYPE_FEC: return " TS Type: TS-FEC \r";
    default: return " TS Type: Unknown \r";
  }
}

constexpr const char* FRAME_LINE = "======================================================\r\n";

}  // namespace

// Needs a non-null record, as it makes no check. Both the video and the audio block are printed
// even when a PID is 0.
void ts_report_program_info(const ts_program_info_t* p) {
  soc_log_info("  --------< Program >-------------------------------\r");
  soc_log_info("   Program Number: \t%d \n", p->number);
  soc_log_info("   Program Map PID: \t%d \n", p->pmt_pid);
  soc_log_info("  --------< Video >---------------------------------\r");
  soc_log_info("   Element Stream PID : %d \n", p->video_pid);
  // A code of 0 prints as empty quotes, because its first byte already ends the text.
  soc_log_info("   FOURCC: \t\t'%s' \n", fourcc_of(p->fourcc).s);
  soc_log_info("   Frame Widht: \t%d pix\n", p->width);
  soc_log_info("   Frame Height: \t%d pix\n", p->height);
  // Same scale as in the stream list but with six decimals: 29970 prints as 29.970000.
  soc_log_info("   Frame Rate: \t\t%f fps\n", p->frame_rate / 1000.0);
  soc_log_info("   Duration: \t\t%d ms\n", p->video_duration);
  soc_log_info("  --------< Audio >---------------------------------\r");
  soc_log_info("   Element Stream PID : %d \n", p->audio_pid);
  soc_log_info("   FormatTag: \t\t0x%04X \n", p->format_tag);
  soc_log_info("   Samples Per Sec: \t%d\n", p->sample_rate);
  soc_log_info("   Bits Per Sample: \t%d\n", p->bits_per_sample);
  soc_log_info("   Bit Rate: \t\t%d Kbps\n", p->kbps);
  soc_log_info("   Channels: \t\t%d\n", p->channels);
  soc_log_info("   Duration: \t\t%d ms\n", p->audio_duration);
  soc_log_info("  --------------------------------------------------\r");
}

void ts_report_stream_info(const ts_dmx_info_t* info) {
  // The one null check of the full report; ts_report_program_list relies on it and reads info
  // directly.
  if (!info) return;
  soc_log_info("%s", FRAME_LINE);
  soc_log_info("                TS Infomation Report\t\t\t\t  \r");
  soc_log_info("%s", FRAME_LINE);
  soc_log_info("======<< TS Info >>===================================\r");
  soc_log_info("%s", ts_type_text(info->stream_type));
  ts_report_program_list(info);
  soc_log_info("======<< Default Selection Info >>==================\r");
  // Shows the default stored in the kit's record; a program chosen later is kept in the front's
  // own state and printed by ts_select_program.
  ts_report_program_info(&info->default_program);
  soc_log_info("%s", FRAME_LINE);
}
