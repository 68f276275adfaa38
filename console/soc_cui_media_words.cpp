/*
 * Turns a typed line into a media command code by matching its first characters against one table,
 * then handles the words both consoles treat alike. SOC_CUI_Media_Common_Word needs the code and
 * the same line again, because it reads the options from the text. Setting words only print their
 * value, while playback options are stored in the record from SOC_CUI_Get and not acted on here.
 */
#include "soc_cui_media_words.h"

#include "soc_cui.h"

#include <cstdio>
#include <iterator>

namespace {

// Rows match by prefix, so "volume" gives the code of "vol". A new word that starts with the
// compared part of an earlier row is reached only if it stands above that row.
constexpr SOC_CUI_Word conMediaWords[] = {
    {"open", 4, SOC_MEDIA_CMD_OPEN},       {"close", 5, SOC_MEDIA_CMD_CLOSE},
    {"play", 4, SOC_MEDIA_CMD_PLAY},       {"prev", 4, SOC_MEDIA_CMD_PREV},
    {"next", 4, SOC_MEDIA_CMD_NEXT},       {"stop", 4, SOC_MEDIA_CMD_STOP},
    {"pause", 5, SOC_MEDIA_CMD_PAUSE},     {"resume", 5, SOC_MEDIA_CMD_RESUME},
    {"rew", 3, SOC_MEDIA_CMD_REW},         {"ff", 2, SOC_MEDIA_CMD_FF},
    {"seek", 4, SOC_MEDIA_CMD_SEEK},       {"vol", 3, SOC_MEDIA_CMD_VOL},
    {"mode", 4, SOC_MEDIA_CMD_MODE},       {"list", 4, SOC_MEDIA_CMD_LIST},
    {"ab", 2, SOC_MEDIA_CMD_AB},           {"rec", 3, SOC_MEDIA_CMD_REC},
    {"codec", 5, SOC_MEDIA_CMD_CODEC},     {"input", 5, SOC_MEDIA_CMD_INPUT},
    {"bit", 3, SOC_MEDIA_CMD_BIT},         {"info", 4, SOC_MEDIA_CMD_INFO},
    {"exit", 4, SOC_MEDIA_CMD_EXIT},       {"help", 4, SOC_MEDIA_CMD_HELP},
    {"deq", 3, SOC_MEDIA_CMD_DEQ},         {"start", 5, SOC_MEDIA_CMD_START},
    {"search", 6, SOC_MEDIA_CMD_SEARCH},   {"set", 3, SOC_MEDIA_CMD_SET},
    {"zoom", 4, SOC_MEDIA_CMD_ZOOM},       {"rot", 3, SOC_MEDIA_CMD_ROT},
    {"pan", 3, SOC_MEDIA_CMD_PAN},         {"effectout", 9, SOC_MEDIA_CMD_EFFECTOUT},
    {"config", 6, SOC_MEDIA_CMD_CONFIG},   {"show", 3, SOC_MEDIA_CMD_SHOW},
    {"mute", 4, SOC_MEDIA_CMD_MUTE},       {"spkset", 6, SOC_MEDIA_CMD_SPKSET},
    {"step", 4, SOC_MEDIA_CMD_STEP},       {"slow", 4, SOC_MEDIA_CMD_SLOW},
    {"speed", 5, SOC_MEDIA_CMD_SPEED},     {"hdmi", 4, SOC_MEDIA_CMD_HDMI},
    {"dynrng", 6, SOC_MEDIA_CMD_DYNRNG},   {"thumb", 5, SOC_MEDIA_CMD_THUMB},
    {"lcdset", 6, SOC_MEDIA_CMD_LCDSET},   {"extra", 5, SOC_MEDIA_CMD_EXTRA},
    {"destres", 7, SOC_MEDIA_CMD_DESTRES}, {"lang", 4, SOC_MEDIA_CMD_LANG},
    {"hapath", 6, SOC_MEDIA_CMD_HAPATH},   {"sst", 3, SOC_MEDIA_CMD_SST},
    {"selst", 5, SOC_MEDIA_CMD_SELST},     {"chst", 4, SOC_MEDIA_CMD_CHST},
    {"scap", 4, SOC_MEDIA_CMD_SCAP},       {nullptr, 0, SOC_MEDIA_CMD_NONE},
};
static_assert(std::size(conMediaWords) == 50);

}  // namespace

const SOC_CUI_Word* SOC_CUI_Media_Get_Words(int* count) {
  if (count) *count = static_cast<int>(std::size(conMediaWords));
  return conMediaWords;
}

// These codes belong to the media table alone: "step" is 38 here but 55 in the main console's
// table.
int32_t SOC_CUI_Media_Parse_CMD(const char* line) {
  return SOC_CUI_Match_Word(conMediaWords, std::size(conMediaWords), line);
}

namespace {

// The text is used as the printf format, so it must hold exactly one %d. Without the option the
// parser sets 0 and 0 is printed; "lcdset -s3" prints 3.
void print_value(const char* shown, int (*parse)(const char*, int32_t*), const char* line) {
  int32_t value = 0;
  parse(line, &value);
  printf(shown, value);
}

}  // namespace

bool SOC_CUI_Media_Common_Word(int32_t code, const char* line) {
  Soc_Cui* c = SOC_CUI_Get();
  switch (code) {
    case SOC_MEDIA_CMD_DYNRNG: print_value("SOC_CUI_Set_Dynamic_Range %d \n", SOC_CUI_Parse_Dynamic_Range, line); break;
    case SOC_MEDIA_CMD_LCDSET: print_value("SOC_CUI_Set_LCD %d \n", SOC_CUI_Parse_LCD, line); break;
    case SOC_MEDIA_CMD_EXTRA: print_value("SOC_CUI_Set_EXTRA %d \n", SOC_CUI_Parse_EXTRA, line); break;
    case SOC_MEDIA_CMD_LANG: print_value("SOC_CUI_Set_Audio_Lang %d \n", SOC_CUI_Parse_Audio_Lang, line); break;
    case SOC_MEDIA_CMD_HAPATH: print_value("SOC_CUI_Set_HDMI_Audio_Path %d \n", SOC_CUI_Parse_HDMI_Audio_Path, line); break;
    // Parser results are ignored from here on, so a missing option stores 0: "vol" without -l sets
    // the level to 0.
    case SOC_MEDIA_CMD_SEEK: SOC_CUI_Parse_Time(line, &c->time_ms); break;
    case SOC_MEDIA_CMD_VOL: SOC_CUI_Parse_Level(line, &c->volume_level); break;
    case SOC_MEDIA_CMD_MODE:
    case SOC_MEDIA_CMD_DEQ: SOC_CUI_Parse_Mode(line, &c->mode); break;
    // The path runs to the line end, so -m belongs before -f: "ab -f/a -m1" gives mode 1 but the
    // path "/a -m1".
    case SOC_MEDIA_CMD_AB:
      SOC_CUI_Parse_Mode(line, &c->mode);
      SOC_CUI_Parse_File_Path(line, c->file_path);
      break;
    case SOC_MEDIA_CMD_STEP: c->step_flag = 1; break;
    case SOC_MEDIA_CMD_SLOW: SOC_CUI_Parse_Slow(line, &c->slow_factor); break;
    case SOC_MEDIA_CMD_SPEED: SOC_CUI_Parse_PlaySpeed(line, &c->play_speed); break;
    default: return false;
  }
  return true;
}
