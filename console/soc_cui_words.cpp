/*
 * Maps the start of a console line to a number, using ordered tables of fixed text.
 * SOC_CUI_Match_Word is the shared search: it walks a table from the top and returns the first row
 * that fits, and SOC_CUI_Parse_CMD runs it over the main table. SOC_CUI_Parse_Config is a separate
 * second step for "config" lines, whose result is a position in the phrase list and not a command
 * code. Nothing here keeps state between calls.
 */
#include "soc_cui_words.h"

#include <cstring>
#include <iterator>

namespace {

// Order matters where words share a beginning: "show" compares only "sho", so "show_state" has to
// stand above it or it would give SOC_CUI_CMD_SHOW. The closing row must stay last, since its
// count of 0 ends the search.
constexpr SOC_CUI_Word conWords[] = {
    {"open", 4, SOC_CUI_CMD_OPEN},
    {"close", 5, SOC_CUI_CMD_CLOSE},
    {"play", 4, SOC_CUI_CMD_PLAY},
    {"prev", 4, SOC_CUI_CMD_PREV},
    {"next", 4, SOC_CUI_CMD_NEXT},
    {"stop", 4, SOC_CUI_CMD_STOP},
    {"pause", 5, SOC_CUI_CMD_PAUSE},
    {"resume", 5, SOC_CUI_CMD_RESUME},
    {"rew", 3, SOC_CUI_CMD_REW},
    {"ff", 2, SOC_CUI_CMD_FF},
    {"seek", 4, SOC_CUI_CMD_SEEK},
    {"vol", 3, SOC_CUI_CMD_VOL},
    {"mode", 4, SOC_CUI_CMD_MODE},
    {"list", 4, SOC_CUI_CMD_LIST},
    {"ab", 2, SOC_CUI_CMD_AB},
    {"rec", 3, SOC_CUI_CMD_REC},
    {"codec", 5, SOC_CUI_CMD_CODEC},
    {"input", 5, SOC_CUI_CMD_INPUT},
    {"bit", 3, SOC_CUI_CMD_BIT},
    {"info", 4, SOC_CUI_CMD_INFO},
    {"exit", 4, SOC_CUI_CMD_EXIT},
    {"help", 4, SOC_CUI_CMD_HELP},
    {"deq", 3, SOC_CUI_CMD_DEQ},
    {"start", 5, SOC_CUI_CMD_START},
    {"search", 6, SOC_CUI_CMD_SEARCH},
    {"set", 3, SOC_CUI_CMD_SET},
    {"zoom", 4, SOC_CUI_CMD_ZOOM},
    {"rot", 3, SOC_CUI_CMD_ROT},
    {"pan", 3, SOC_CUI_CMD_PAN},
    {"effectout", 9, SOC_CUI_CMD_EFFECTOUT},
    {"config", 6, SOC_CUI_CMD_CONFIG},
    {"show_state", 10, SOC_CUI_CMD_SHOW_STATE},
    {"turn", 4, SOC_CUI_CMD_TURN},
    {"conf_deintl", 11, SOC_CUI_CMD_CONF_DEINTL},
    {"conf_dnts", 9, SOC_CUI_CMD_CONF_DNTS},
    {"conf_dnsp", 9, SOC_CUI_CMD_CONF_DNSP},
    {"conf_hpf", 8, SOC_CUI_CMD_CONF_HPF},
    {"conf_hiseq", 10, SOC_CUI_CMD_CONF_HISEQ},
    {"conf_gamut", 10, SOC_CUI_CMD_CONF_GAMUT},
    {"conf_random", 11, SOC_CUI_CMD_CONF_RANDOM},
    {"half_mode", 9, SOC_CUI_CMD_HALF_MODE},
    {"viqe_help", 9, SOC_CUI_CMD_VIQE_HELP},
    {"viqe_step", 9, SOC_CUI_CMD_VIQE_STEP},
    {"conf_huff", 9, SOC_CUI_CMD_CONF_HUFF},
    {"show", 3, SOC_CUI_CMD_SHOW},
    {"mute", 4, SOC_CUI_CMD_MUTE},
    {"measure", 7, SOC_CUI_CMD_MEASURE},
    {"scr", 3, SOC_CUI_CMD_SCR},
    {"tvout", 5, SOC_CUI_CMD_TVOUT},
    {"scan", 4, SOC_CUI_CMD_SCAN},
    {"spkset", 6, SOC_CUI_CMD_SPKSET},
    {"step", 4, SOC_CUI_CMD_STEP},
    {"slow", 4, SOC_CUI_CMD_SLOW},
    {"speed", 5, SOC_CUI_CMD_SPEED},
    {"hdmi", 4, SOC_CUI_CMD_HDMI},
    {"dynrng", 6, SOC_CUI_CMD_DYNRNG},
    {"thumb", 5, SOC_CUI_CMD_THUMB},
    {"lcdset", 6, SOC_CUI_CMD_LCDSET},
    {"cclk", 4, SOC_CUI_CMD_CCLK},
    {"mclk", 4, SOC_CUI_CMD_MCLK},
    {"fgio", 4, SOC_CUI_CMD_FGIO},
    {"fvbus", 5, SOC_CUI_CMD_FVBUS},
    {"fcodec", 6, SOC_CUI_CMD_FCODEC},
    {"fddi", 4, SOC_CUI_CMD_FDDI},
    {"fsmu", 4, SOC_CUI_CMD_FSMU},
    {"fgrp", 4, SOC_CUI_CMD_FGRP},
    {"extra", 5, SOC_CUI_CMD_EXTRA},
    {"destres", 7, SOC_CUI_CMD_DESTRES},
    {"lang", 4, SOC_CUI_CMD_LANG},
    {"hapath", 6, SOC_CUI_CMD_HAPATH},
    {"sst", 3, SOC_CUI_CMD_SST},
    {"selst", 5, SOC_CUI_CMD_SELST},
    {"chst", 4, SOC_CUI_CMD_CHST},
    {"scap", 4, SOC_CUI_CMD_SCAP},
    {nullptr, 0, SOC_CUI_CMD_NONE},
};
static_assert(std::size(conWords) == 75, "74 words and the closing row");

// The position is the returned value, so reordering changes the results. Each "+" phrase has an
// even index and its "-" partner the next odd one: "config effect type-" is 5.
constexpr const char* conConfigPhrases[] = {
    "config show+",         "config show-",         "config effect tran+", "config effect tran-",
    "config effect type+",  "config effect type-",  "config track random+", "config track random-",
    "config track repeat+", "config track repeat-", "config frame mode+",   "config frame mode-",
};

}  // namespace

const SOC_CUI_Word* SOC_CUI_Get_Words(int* count) {
  *count = static_cast<int>(std::size(conWords));
  return conWords;
}

int32_t SOC_CUI_Match_Word(const SOC_CUI_Word* table, size_t count, const char* line) {
  for (size_t i = 0; i < count; ++i) {
    const SOC_CUI_Word& row = table[i];
    // The zero count is tested first because the closing row's word is null and must not reach
    // strncmp. Leading blanks are not skipped, so " play" falls through to the closing row.
    if (row.compared == 0 || strncmp(line, row.word, static_cast<size_t>(row.compared)) == 0) return row.code;
  }
  return SOC_CUI_CMD_NONE;
}

int32_t SOC_CUI_Parse_CMD(const char* line) { return SOC_CUI_Match_Word(conWords, std::size(conWords), line); }

// Only blanks before the phrase are skipped; those inside must match exactly. "  config track
// repeat+" gives 8, while two blanks after "config" give -1. Text after a matched phrase is
// ignored.
int32_t SOC_CUI_Parse_Config(const char* line) {
  line += strspn(line, " \t");
  for (size_t i = 0; i < std::size(conConfigPhrases); ++i) {
    if (strncmp(line, conConfigPhrases[i], strlen(conConfigPhrases[i])) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}
