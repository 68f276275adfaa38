/*
 * Turns a typed console line into at most one call on the UI layer's operation table. The word's
 * code is tried on the VIQE table first, then on the clock, and what neither takes goes to a
 * switch that parses the options and calls the operation. Many options are kept in the shared
 * console record, the others in locals. A refused phrase or a missing operation still counts as a
 * taken line, so a result of 1 does not mean that anything was done.
 */
#include "soc_cui_video_parser.h"

#include <cstdio>
#include <cstring>

#include "soc_cui.h"
#include "soc_cui_clock.h"
#include "soc_cui_display.h"
#include "soc_cui_viqe.h"
#include "soc_cui_words.h"

namespace {

constexpr uint32_t conWrongOption = 0x1000000c;
constexpr int32_t conVolumeMax = 127;
constexpr int32_t conCaptureWidth = 272, conCaptureHeight = 160;

// The table is kept by pointer, not copied, so it must outlive the console's use of it. Until one
// is set, operations are skipped.
const SOC_CUI_Video_Ops* g_ops;

// A missing table or a null entry drops the call without a message, so a UI layer may fill in just
// the operations it has. Arguments are passed by value: the reference that destination gets is to
// a copy that lives only during the call.
template <typename F, typename... A>
void call(F SOC_CUI_Video_Ops::*op, A... args) {
  if (g_ops && g_ops->*op) (g_ops->*op)(args...);
}

bool has(const char* line, const char* word) { return strstr(line, word) != nullptr; }

// The words whose text must be one of a few phrases: "invalid cmd!!" and the menu otherwise.
bool accepted(bool ok) {
  if (!ok) SOC_CUI_Display_Invalid_Command();
  return ok;
}

void play(const char* line, Soc_Cui* c) {
  SOC_CUI_Parse_File_Path(line, c->file_path);
  SOC_CUI_Parse_Index(line, &c->index);
  SOC_CUI_Parse_Time(line, &c->time_ms);
  // A path wins over an index: with a path and index 5 the operation gets that path and 0, without
  // a path it gets "" and 5.
  call(&SOC_CUI_Video_Ops::play, static_cast<const char*>(c->file_path), c->file_path[0] ? 0 : c->index, c->time_ms);
}

void track_step(const char* line, Soc_Cui* c, void (*SOC_CUI_Video_Ops::*op)(int32_t)) {
  SOC_CUI_Parse_File_Path(line, c->file_path);
  SOC_CUI_Parse_Index(line, &c->index);
  SOC_CUI_Parse_Time(line, &c->time_ms);
  call(op, c->time_ms);
}

void list(const char* line, Soc_Cui* c) {
  // Points into the record, so it shows what add or del parses into file_path later. The first
  // option that returns 1 wins, in the order path, add, del; a line with two of them does just
  // one.
  const char* path = c->file_path;
  if (SOC_CUI_Parse_Path(line, c->playlist_path) == 1) {
    call(&SOC_CUI_Video_Ops::change_playlist, static_cast<const char*>(c->playlist_path));
  } else if (SOC_CUI_Parse_Add(line, c->file_path) == 1) {
    call(&SOC_CUI_Video_Ops::add_playlist, path);
  } else if (SOC_CUI_Parse_Del(line, c->file_path) == 1) {
    call(&SOC_CUI_Video_Ops::del_playlist, path);
  } else {
    SOC_CUI_Display_Error_Message(conWrongOption);
  }
}

// A pan needs one of the step letters r, u, l, d somewhere in the line (the video console
// moves nothing with it).
void pan(const char* line) { accepted(strpbrk(line, "ruld") != nullptr); }

// The VIQE words by code.
struct ViqeWord {
  int32_t code;
  void (*run)(const char* line);
};
// Codes listed here are handled before the clock and the switch see them, so a switch case for one
// of them would not run.
constexpr ViqeWord conViqeWords[] = {
    {SOC_CUI_CMD_SHOW_STATE, SOC_CUI_VIQE_ShowState},     {SOC_CUI_CMD_TURN, SOC_CUI_VIQE_Turn},
    {SOC_CUI_CMD_CONF_DEINTL, SOC_CUI_VIQE_ConfDeintl},    {SOC_CUI_CMD_CONF_DNTS, SOC_CUI_VIQE_ConfDnts},
    {SOC_CUI_CMD_CONF_DNSP, SOC_CUI_VIQE_ConfDnsp},        {SOC_CUI_CMD_CONF_HPF, SOC_CUI_VIQE_ConfHpf},
    {SOC_CUI_CMD_CONF_HISEQ, SOC_CUI_VIQE_ConfHiseq},      {SOC_CUI_CMD_CONF_GAMUT, SOC_CUI_VIQE_ConfGamut},
    {SOC_CUI_CMD_CONF_RANDOM, SOC_CUI_VIQE_ConfRandomMode}, {SOC_CUI_CMD_HALF_MODE, SOC_CUI_VIQE_ConfHalfProcessing},
    {SOC_CUI_CMD_VIQE_STEP, SOC_CUI_VIQE_StepOn},          {SOC_CUI_CMD_CONF_HUFF, SOC_CUI_VIQE_ConfHuff},
};

// The parser's result is ignored: one that writes nothing leaves 0, and 0 is what the caller gets.
int32_t option(int (*parse)(const char*, int32_t*), const char* line) {
  int32_t v = 0;
  parse(line, &v);
  return v;
}

// The option's value, printed with its setting's line.
int32_t print_value(const char* shown, int (*parse)(const char*, int32_t*), const char* line) {
  const int32_t value = option(parse, line);
  printf(shown, value);
  return value;
}

}  // namespace

void SOC_CUI_Set_Video_Ops(const SOC_CUI_Video_Ops* ops) { g_ops = ops; }

int SOC_CUI_Message_Parser(const char* line) {
  Soc_Cui* c = SOC_CUI_Get();
  const int32_t code = SOC_CUI_Parse_CMD(line);
  // Stored before the dispatch, so a refused line replaces the last command as well.
  c->last_command = code;
  for (const ViqeWord& w : conViqeWords) {
    if (w.code != code) continue;
    w.run(line);
    return 1;
  }
  // A negative result means the clock did not take the word, which then goes on to the switch.
  if (SOC_CUI_Set_Clock(code, line) >= 0) return 1;
  switch (code) {
    case SOC_CUI_CMD_OPEN: call(&SOC_CUI_Video_Ops::open); break;
    case SOC_CUI_CMD_CLOSE: call(&SOC_CUI_Video_Ops::close); break;
    case SOC_CUI_CMD_PLAY: play(line, c); break;
    case SOC_CUI_CMD_PREV: track_step(line, c, &SOC_CUI_Video_Ops::previous); break;
    case SOC_CUI_CMD_NEXT: track_step(line, c, &SOC_CUI_Video_Ops::next); break;
    case SOC_CUI_CMD_STOP: call(&SOC_CUI_Video_Ops::stop); break;
    case SOC_CUI_CMD_PAUSE: call(&SOC_CUI_Video_Ops::pause); break;
    case SOC_CUI_CMD_RESUME:
      c->step_flag = 0;
      call(&SOC_CUI_Video_Ops::step, 0);
      break;
    case SOC_CUI_CMD_STEP:
      c->step_flag = 1;
      call(&SOC_CUI_Video_Ops::step, 1);
      break;
    case SOC_CUI_CMD_REW: call(&SOC_CUI_Video_Ops::rew_scan, 1.0); break;
    case SOC_CUI_CMD_FF: call(&SOC_CUI_Video_Ops::ff_scan, 1.0); break;
    case SOC_CUI_CMD_SEEK:
      SOC_CUI_Parse_Time(line, &c->time_ms);
      call(&SOC_CUI_Video_Ops::seek, c->time_ms);
      break;
    case SOC_CUI_CMD_VOL:
      SOC_CUI_Parse_Level(line, &c->volume_level);
      // The clamped level is written back to the record: 200 becomes 127 and -5 becomes 0.
      c->volume_level = c->volume_level < 0 ? 0 : c->volume_level > conVolumeMax ? conVolumeMax : c->volume_level;
      call(&SOC_CUI_Video_Ops::volume, c->volume_level);
      break;
    case SOC_CUI_CMD_MODE: call(&SOC_CUI_Video_Ops::playlist_mode, option(SOC_CUI_Parse_Mode, line)); break;
    case SOC_CUI_CMD_LIST: list(line, c); break;
    case SOC_CUI_CMD_AB: {
      int32_t mode = 0;
      // Unlike the mode word, which passes on 0 when nothing was parsed, this one calls the
      // operation only if the parser returns nonzero.
      if (SOC_CUI_Parse_Mode(line, &mode)) call(&SOC_CUI_Video_Ops::ab_repeat, mode);
      break;
    }
    case SOC_CUI_CMD_REC: SOC_CUI_Parse_File_Path(line, c->file_path); break;
    case SOC_CUI_CMD_CODEC:
      // The setting goes to the record and the menu is shown again; no operation is called.
      SOC_CUI_Parse_Codec(line, &c->codec);
      SOC_CUI_Memu_Display();
      break;
    case SOC_CUI_CMD_INPUT:
      SOC_CUI_Parse_Input(line, &c->input_mode);
      SOC_CUI_Memu_Display();
      break;
    case SOC_CUI_CMD_BIT:
      SOC_CUI_Parse_Bitrate(line, &c->bit_rate);
      SOC_CUI_Memu_Display();
      break;
    case SOC_CUI_CMD_INFO: call(&SOC_CUI_Video_Ops::info); break;
    case SOC_CUI_CMD_EXIT: call(&SOC_CUI_Video_Ops::exit); break;
    case SOC_CUI_CMD_HELP: SOC_CUI_Memu_Display(); break;
    case SOC_CUI_CMD_DEQ: SOC_CUI_Parse_Mode(line, &c->mode); break;
    case SOC_CUI_CMD_ZOOM: accepted(has(line, "zoom in") || has(line, "zoom out")); break;
    // A bare "pan" holds none of the step letters and is refused.
    case SOC_CUI_CMD_PAN: pan(line); break;
    case SOC_CUI_CMD_CONFIG: accepted(SOC_CUI_Parse_Config(line) >= 0); break;
    case SOC_CUI_CMD_SHOW: accepted(has(line, "show on") || has(line, "show off")); break;
    case SOC_CUI_CMD_MUTE:
      if (has(line, "mute on")) call(&SOC_CUI_Video_Ops::mute, 1);
      else if (accepted(has(line, "mute off"))) call(&SOC_CUI_Video_Ops::mute, 0);
      break;
    case SOC_CUI_CMD_MEASURE: call(&SOC_CUI_Video_Ops::measure); break;
    case SOC_CUI_CMD_SCR: call(&SOC_CUI_Video_Ops::screen_mode); break;
    case SOC_CUI_CMD_TVOUT: call(&SOC_CUI_Video_Ops::tvout, option(SOC_CUI_Parse_TvOutMode, line)); break;
    case SOC_CUI_CMD_SCAN:
      SOC_CUI_Parse_ScanVal(line, &c->scan_value);
      call(&SOC_CUI_Video_Ops::scan_value, c->scan_value);
      break;
    case SOC_CUI_CMD_SPKSET: call(&SOC_CUI_Video_Ops::output_mode, option(SOC_CUI_Parse_OutputType, line)); break;
    case SOC_CUI_CMD_SLOW:
      SOC_CUI_Parse_Slow(line, &c->slow_factor);
      // A factor of 0 is held back, while the speed word below sends whatever the record holds.
      if (c->slow_factor != 0) call(&SOC_CUI_Video_Ops::slow, c->slow_factor);
      break;
    case SOC_CUI_CMD_SPEED:
      SOC_CUI_Parse_PlaySpeed(line, &c->play_speed);
      call(&SOC_CUI_Video_Ops::speed, c->play_speed);
      break;
    case SOC_CUI_CMD_DYNRNG:
      call(&SOC_CUI_Video_Ops::dynamic_range,
           print_value("SOC_CUI_Set_Dynamic_Range %d \n", SOC_CUI_Parse_Dynamic_Range, line));
      break;
    // The value is printed and then dropped; no operation is called.
    case SOC_CUI_CMD_LCDSET: print_value("SOC_CUI_Set_LCD %d \n", SOC_CUI_Parse_LCD, line); break;
    case SOC_CUI_CMD_EXTRA: print_value("SOC_CUI_Set_EXTRA %d \n", SOC_CUI_Parse_EXTRA, line); break;
    case SOC_CUI_CMD_DESTRES: {
      SOC_CUI_Rect rect{};
      if (SOC_CUI_Parse_DestResoltuion(line, &rect) == 1) call(&SOC_CUI_Video_Ops::destination, rect);
      break;
    }
    case SOC_CUI_CMD_LANG:
      call(&SOC_CUI_Video_Ops::audio_lang,
           print_value("SOC_CUI_Set_Audio_Lang %d \n", SOC_CUI_Parse_Audio_Lang, line));
      break;
    case SOC_CUI_CMD_HAPATH: {
      const int32_t path = option(SOC_CUI_Parse_HDMI_Audio_Path, line);
      printf("SOC_CUI_Set_HDMI_Audio_Path %d \n", path);
      // Path 2 sends (2, 2), while another value such as 1 sends (0, 1).
      call(&SOC_CUI_Video_Ops::hdmi_audio, path == 2 ? 2 : 0, path);
      break;
    }
    case SOC_CUI_CMD_SST:
      SOC_CUI_Parse_File_Path(line, c->file_path);
      call(&SOC_CUI_Video_Ops::stream_info, static_cast<const char*>(c->file_path));
      break;
    case SOC_CUI_CMD_SELST: call(&SOC_CUI_Video_Ops::select_stream, option(SOC_CUI_Parse_StreamID, line)); break;
    case SOC_CUI_CMD_CHST: call(&SOC_CUI_Video_Ops::change_stream, option(SOC_CUI_Parse_StreamID, line)); break;
    case SOC_CUI_CMD_SCAP: call(&SOC_CUI_Video_Ops::capture, conCaptureWidth, conCaptureHeight); break;
    case SOC_CUI_CMD_VIQE_HELP: SOC_CUI_VIQE_Menu_Display(); break;
    // These words are taken without any action. Their cases keep them from the default, which
    // would print the check message and return 0.
    case SOC_CUI_CMD_START:
    case SOC_CUI_CMD_SEARCH:
    case SOC_CUI_CMD_SET:
    case SOC_CUI_CMD_ROT:
    case SOC_CUI_CMD_EFFECTOUT:
    case SOC_CUI_CMD_HDMI: break;
    default:  // the closing row, and "thumb"
      SOC_CUI_Display_Check_Command();
      return 0;
  }
  return 1;
}
