/*
 * Turns one typed line into a command code and acts on it. Recorder words go to the UI layer,
 * which sends the commands; codec, input and bit rate are stored in both the console record and
 * the UI record, then shown from the latter. Words common to the media consoles are offered to the
 * shared handler first. Several other words are only checked or parsed and reach no recorder
 * function.
 */
#include "soc_audio_enc_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_audio_enc_display.h"
#include "soc_audio_enc_ui.h"
#include "soc_cui.h"
#include "soc_cui_display.h"
#include "soc_cui_media_words.h"

namespace {

constexpr uint32_t conWrongOption = 0x1000000c;

// A plain substring test, so the spacing must match: "mute on" passes, while two spaces between
// the words do not.
bool has(const char* line, const char* phrase) { return strstr(line, phrase) != nullptr; }

// The words whose text must be one of a few phrases.
void accepted(bool ok) {
  if (!ok) SOC_CUI_Display_Invalid_Command();
}

// The recorder's settings options: one character after the option is skipped ("-c 3" gives 3,
// "-c3" skips the digit), never past the line's end. 0 without the option.
int32_t setting(const char* line, const char* option) {
  const char* hit = strstr(line, option);
  if (!hit) return 0;
  const char* p = hit + 2;
  if (*p) ++p;
  // strtol skips further spaces and gives 0 when no digits follow, so "-c" at the end of the line
  // yields 0. The value's range is not checked here.
  return static_cast<int32_t>(strtol(p, nullptr, 10));
}

// Uses the codec in the UI record, so the rate choices match a codec that was typed just before.
void menu() { SOC_CUI_Audio_Enc_Memu_Display(SOC_UI_Audio_Enc_Get()->codec); }

void rec(const char* line, Soc_Cui* c) {
  const int found = SOC_CUI_Parse_File_Path(line, c->file_path);
  if (found < 0) {
    SOC_CUI_Display_Error_Message(conWrongOption);  // a path that does not fit is never cut
    return;
  }
  // Without a path, null asks for an automatic name; passing c->file_path here could reuse text
  // from an earlier line.
  SOC_UI_Audio_Enc_Recode(found == 1 ? c->file_path : nullptr);
}

void list(const char* line, Soc_Cui* c) {
  // Tried in this order, and the first form that returns 1 ends the chain. Add and delete both
  // write to c->file_path, and the error appears only when none of the three matches.
  if (SOC_CUI_Parse_Path(line, c->playlist_path) != 1 && SOC_CUI_Parse_Add(line, c->file_path) != 1 &&
      SOC_CUI_Parse_Del(line, c->file_path) != 1)
    SOC_CUI_Display_Error_Message(conWrongOption);
}

// Stores the options in the console record; no recorder command follows.
void track_options(const char* line, Soc_Cui* c) {
  SOC_CUI_Parse_File_Path(line, c->file_path);
  SOC_CUI_Parse_Index(line, &c->index);
  SOC_CUI_Parse_Time(line, &c->time_ms);
}

}  // namespace

int SOC_CUI_Audio_Enc_Parser(const char* line) {
  Soc_Cui* c = SOC_CUI_Get();
  soc_audio_enc_ui_info* ui = SOC_UI_Audio_Enc_Get();
  const int32_t code = SOC_CUI_Media_Parse_CMD(line);
  c->last_command = code;
  // Must come before the switch: a word the common handler takes is finished here.
  if (SOC_CUI_Media_Common_Word(code, line)) return 1;
  switch (code) {
    case SOC_MEDIA_CMD_REC: rec(line, c); break;
    case SOC_MEDIA_CMD_STOP: SOC_UI_Audio_Enc_Stop(); break;
    case SOC_MEDIA_CMD_PAUSE: SOC_UI_Audio_Enc_Pause(); break;
    case SOC_MEDIA_CMD_RESUME: SOC_UI_Audio_Enc_Resume(); break;
    case SOC_MEDIA_CMD_CODEC:
      // Changes the UI record only; the recorder gets the codec with the next "rec".
      c->codec = setting(line, "-c");
      SOC_UI_Audio_Enc_Set_Codec(c->codec);
      SOC_CUI_Audio_Enc_Display_Codec(ui->codec);
      menu();
      break;
    case SOC_MEDIA_CMD_INPUT:
      c->input_mode = setting(line, "-i");
      SOC_UI_Audio_Enc_Set_Input_Mode(c->input_mode);
      SOC_CUI_Audio_Enc_Display_Input(ui->input_mode);
      menu();
      break;
    case SOC_MEDIA_CMD_BIT:
      c->bit_rate = setting(line, "-b");
      SOC_UI_Audio_Enc_Set_File_Bitrate(c->bit_rate);
      SOC_CUI_Audio_Enc_Display_Bitrate(ui->codec, ui->file_bitrate);
      menu();
      break;
    case SOC_MEDIA_CMD_INFO:
      // Asked before the information because the information answer has no time field; the block
      // prints the time that this answer stores.
      SOC_UI_Audio_Enc_Current();
      SOC_UI_Audio_Enc_Info();
      break;
    case SOC_MEDIA_CMD_EXIT: SOC_UI_Audio_Enc_Exit(); break;
    case SOC_MEDIA_CMD_HELP: menu(); break;
    case SOC_MEDIA_CMD_PLAY:
    case SOC_MEDIA_CMD_PREV:
    case SOC_MEDIA_CMD_NEXT: track_options(line, c); break;
    case SOC_MEDIA_CMD_LIST: list(line, c); break;
    case SOC_MEDIA_CMD_SPKSET: {
      int32_t output = 0;
      SOC_CUI_Parse_OutputType(line, &output);
      break;
    }
    // A wrong phrase prints the invalid-command message, yet the line still counts as taken and
    // the parser returns 1.
    case SOC_MEDIA_CMD_MUTE: accepted(has(line, "mute on") || has(line, "mute off")); break;
    case SOC_MEDIA_CMD_ZOOM: accepted(has(line, "zoom in") || has(line, "zoom out")); break;
    case SOC_MEDIA_CMD_PAN: accepted(strpbrk(line, "ruld") != nullptr); break;
    case SOC_MEDIA_CMD_SHOW: accepted(has(line, "show on") || has(line, "show off")); break;
    case SOC_MEDIA_CMD_CONFIG: accepted(SOC_CUI_Parse_Config(line) >= 0); break;
    case SOC_MEDIA_CMD_OPEN:
    case SOC_MEDIA_CMD_CLOSE:
    case SOC_MEDIA_CMD_REW:
    case SOC_MEDIA_CMD_FF:
    case SOC_MEDIA_CMD_START:
    case SOC_MEDIA_CMD_SEARCH:
    case SOC_MEDIA_CMD_SET:
    case SOC_MEDIA_CMD_ROT:
    case SOC_MEDIA_CMD_EFFECTOUT:
    case SOC_MEDIA_CMD_HDMI:
    case SOC_MEDIA_CMD_DESTRES:
    // These words are accepted without any action.
    case SOC_MEDIA_CMD_SCAP: break;
    default:  // the closing row, "thumb", "sst", "selst", "chst"
      puts("\n############# check command plz ####################");
      menu();
      return 0;
  }
  return 1;
}
