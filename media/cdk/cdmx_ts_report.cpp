// Reports of the transport stream's programs and streams (language texts may fill their
// field without a terminator: they are copied before printing).
#include <cstdio>
#include <cstring>

#include "cdk/cdmx_front.h"
#include "cdk/kit/cdk_kit_streams.h"

namespace {

struct text_t {
  char s[TS_LANGUAGE_LEN + 1];
};
text_t language_of(const ts_stream_entry_t& e) {
  text_t t = {};
  std::memcpy(t.s, e.language, TS_LANGUAGE_LEN);
  return t;
}

struct fourcc_text_t {
  char s[5];
};
fourcc_text_t fourcc_of(int32_t v) {
  fourcc_text_t t = {};
  for (int i = 0; i < 4; ++i) t.s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return t;
}

void ts_report_stream(const ts_stream_entry_t& s) {
  const int32_t* v = s.value;
  switch (s.kind) {
    case KIT_STREAM_VIDEO:
      std::printf("     - ES[PID: %04d]: Video ", s.pid);
      std::printf(" - FCC: '%s' / %dx%d / %.03ffps / %dms \r\n", fourcc_of(v[3]).s, v[0], v[1], v[2] / 1000.0, v[4]);
      break;
    case KIT_STREAM_AUDIO:
      std::printf("     - ES[PID: %04d]: Audio ", s.pid);
      std::printf(" - Tag: 0x%04X / %dHz / %dbit / %dKbps / %dch / %dms / \"%s\" \r\n", v[0], v[1], v[2], v[3], v[4],
                  v[5], language_of(s).s);
      break;
    case KIT_STREAM_SUBTITLE:
      std::printf("     - ES[PID: %04d]: Subtitle ", s.pid);
      std::printf(" - Enc: %d / Language: \"%s\" \r\n", v[0], language_of(s).s);
      break;
    case KIT_STREAM_GRAPHICS:
      std::printf("     - ES[PID: %04d]: Graphics ", s.pid);
      std::printf(" - Type: %d / Language: \"%s\" \r\n", v[0], language_of(s).s);
      break;
    default:
      std::printf("     - ES[PID: %04d]: Unknown \r\n", s.pid);
  }
}

void ts_report_program_list(const ts_dmx_info_t* info) {
  int programs = info->programs ? info->program_count : 0;
  if (programs > TS_MAX_PROGRAMS) programs = TS_MAX_PROGRAMS;
  if (programs < 0) programs = 0;
  std::printf(" Number of Programs: %d \r\n", programs);
  for (int p = 0; p < programs; ++p) {
    const ts_program_entry_t& prog = info->programs[p];
    int streams = prog.streams ? prog.stream_count : 0;
    if (streams > TS_MAX_STREAMS) streams = TS_MAX_STREAMS;
    if (streams < 0) streams = 0;
    std::printf(" + Program[%d] \r\n", p);
    std::printf("   - Program #: %d \r\n", prog.number);
    std::printf("   - Program Map PID: %d \r\n", prog.pmt_pid);
    std::printf("   - Number of ESs: %d \r\n", streams);
    for (int i = 0; i < streams; ++i) ts_report_stream(prog.streams[i]);
  }
}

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

void ts_report_program_info(const ts_program_info_t* p) {
  std::printf("  --------< Program >-------------------------------\r");
  std::printf("   Program Number: \t%d \n", p->number);
  std::printf("   Program Map PID: \t%d \n", p->pmt_pid);
  std::printf("  --------< Video >---------------------------------\r");
  std::printf("   Element Stream PID : %d \n", p->video_pid);
  std::printf("   FOURCC: \t\t'%s' \n", fourcc_of(p->fourcc).s);
  std::printf("   Frame Widht: \t%d pix\n", p->width);
  std::printf("   Frame Height: \t%d pix\n", p->height);
  std::printf("   Frame Rate: \t\t%f fps\n", p->frame_rate / 1000.0);
  std::printf("   Duration: \t\t%d ms\n", p->video_duration);
  std::printf("  --------< Audio >---------------------------------\r");
  std::printf("   Element Stream PID : %d \n", p->audio_pid);
  std::printf("   FormatTag: \t\t0x%04X \n", p->format_tag);
  std::printf("   Samples Per Sec: \t%d\n", p->sample_rate);
  std::printf("   Bits Per Sample: \t%d\n", p->bits_per_sample);
  std::printf("   Bit Rate: \t\t%d Kbps\n", p->kbps);
  std::printf("   Channels: \t\t%d\n", p->channels);
  std::printf("   Duration: \t\t%d ms\n", p->audio_duration);
  std::printf("  --------------------------------------------------\r");
}

void ts_report_stream_info(const ts_dmx_info_t* info) {
  if (!info) return;
  std::printf("%s", FRAME_LINE);
  std::printf("                TS Infomation Report\t\t\t\t  \r");
  std::printf("%s", FRAME_LINE);
  std::printf("======<< TS Info >>===================================\r");
  std::printf("%s", ts_type_text(info->stream_type));
  ts_report_program_list(info);
  std::printf("======<< Default Selection Info >>==================\r");
  ts_report_program_info(&info->default_program);
  std::printf("%s", FRAME_LINE);
}
