// The command words of the picture and recorder consoles: one table of 49 words and the
// closing row, matched by the rule of soc_cui_words.h. Both consoles give the same words the
// same codes; what a code does is each console's own.
#pragma once

#include <cstdint>

#include "soc_cui_words.h"

enum : int32_t {
  SOC_MEDIA_CMD_NONE = 0,
  SOC_MEDIA_CMD_OPEN = 1,
  SOC_MEDIA_CMD_CLOSE = 2,
  SOC_MEDIA_CMD_PLAY = 3,
  SOC_MEDIA_CMD_PREV = 4,
  SOC_MEDIA_CMD_NEXT = 5,
  SOC_MEDIA_CMD_STOP = 6,
  SOC_MEDIA_CMD_PAUSE = 7,
  SOC_MEDIA_CMD_RESUME = 8,
  SOC_MEDIA_CMD_REW = 9,
  SOC_MEDIA_CMD_FF = 10,
  SOC_MEDIA_CMD_SEEK = 11,
  SOC_MEDIA_CMD_VOL = 14,
  SOC_MEDIA_CMD_MODE = 15,
  SOC_MEDIA_CMD_LIST = 16,
  SOC_MEDIA_CMD_AB = 17,
  SOC_MEDIA_CMD_REC = 18,
  SOC_MEDIA_CMD_CODEC = 19,
  SOC_MEDIA_CMD_INPUT = 20,
  SOC_MEDIA_CMD_BIT = 21,
  SOC_MEDIA_CMD_INFO = 23,
  SOC_MEDIA_CMD_EXIT = 24,
  SOC_MEDIA_CMD_HELP = 25,
  SOC_MEDIA_CMD_DEQ = 26,
  SOC_MEDIA_CMD_START = 27,
  SOC_MEDIA_CMD_SEARCH = 28,
  SOC_MEDIA_CMD_SET = 29,
  SOC_MEDIA_CMD_ZOOM = 30,
  SOC_MEDIA_CMD_ROT = 31,
  SOC_MEDIA_CMD_PAN = 32,
  SOC_MEDIA_CMD_EFFECTOUT = 33,
  SOC_MEDIA_CMD_SHOW = 34,
  SOC_MEDIA_CMD_MUTE = 35,
  SOC_MEDIA_CMD_CONFIG = 36,
  SOC_MEDIA_CMD_SPKSET = 37,
  SOC_MEDIA_CMD_STEP = 38,
  SOC_MEDIA_CMD_SLOW = 39,
  SOC_MEDIA_CMD_SPEED = 40,
  SOC_MEDIA_CMD_THUMB = 41,
  SOC_MEDIA_CMD_HDMI = 42,
  SOC_MEDIA_CMD_DYNRNG = 43,
  SOC_MEDIA_CMD_SPDIF = 44,
  SOC_MEDIA_CMD_LCDSET = 45,
  SOC_MEDIA_CMD_CCLK = 46,  // 46-53: the clock settings, which no word reaches
  SOC_MEDIA_CMD_EXTRA = 54,
  SOC_MEDIA_CMD_DESTRES = 55,
  SOC_MEDIA_CMD_LANG = 56,
  SOC_MEDIA_CMD_HAPATH = 57,
  SOC_MEDIA_CMD_SST = 58,
  SOC_MEDIA_CMD_SELST = 59,
  SOC_MEDIA_CMD_CHST = 60,
  SOC_MEDIA_CMD_SCAP = 61,
};

// The table, closing row included.
const SOC_CUI_Word* SOC_CUI_Media_Get_Words(int* count);
int32_t SOC_CUI_Media_Parse_CMD(const char* line);
// The words both consoles treat alike: the setting lines they only print ("dynrng", "lcdset",
// "extra", "lang", "hapath") and the options they only store in the console record ("seek",
// "vol", "mode", "deq", "ab", "step", "slow", "speed"). true when code was one of them.
bool SOC_CUI_Media_Common_Word(int32_t code, const char* line);
