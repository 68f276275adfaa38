// The console's command words: each row compares the line's first characters with its word
// over its own count, the first match wins, and the closing empty row matches every line.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
  SOC_CUI_CMD_NONE = 0,
  SOC_CUI_CMD_OPEN = 1,
  SOC_CUI_CMD_CLOSE = 2,
  SOC_CUI_CMD_PLAY = 3,
  SOC_CUI_CMD_PREV = 4,
  SOC_CUI_CMD_NEXT = 5,
  SOC_CUI_CMD_STOP = 6,
  SOC_CUI_CMD_PAUSE = 7,
  SOC_CUI_CMD_RESUME = 8,
  SOC_CUI_CMD_REW = 9,
  SOC_CUI_CMD_FF = 10,
  SOC_CUI_CMD_SEEK = 11,
  SOC_CUI_CMD_VOL = 14,
  SOC_CUI_CMD_MODE = 15,
  SOC_CUI_CMD_LIST = 16,
  SOC_CUI_CMD_AB = 17,
  SOC_CUI_CMD_REC = 18,
  SOC_CUI_CMD_CODEC = 19,
  SOC_CUI_CMD_INPUT = 20,
  SOC_CUI_CMD_BIT = 21,
  SOC_CUI_CMD_INFO = 23,
  SOC_CUI_CMD_EXIT = 24,
  SOC_CUI_CMD_HELP = 25,
  SOC_CUI_CMD_DEQ = 26,
  SOC_CUI_CMD_START = 27,
  SOC_CUI_CMD_SEARCH = 28,
  SOC_CUI_CMD_SET = 29,
  SOC_CUI_CMD_ZOOM = 30,
  SOC_CUI_CMD_ROT = 31,
  SOC_CUI_CMD_PAN = 32,
  SOC_CUI_CMD_EFFECTOUT = 33,
  SOC_CUI_CMD_SHOW = 34,
  SOC_CUI_CMD_MUTE = 35,
  SOC_CUI_CMD_CONFIG = 36,
  SOC_CUI_CMD_SHOW_STATE = 37,
  SOC_CUI_CMD_TURN = 38,
  SOC_CUI_CMD_CONF_DEINTL = 39,
  SOC_CUI_CMD_CONF_DNTS = 40,
  SOC_CUI_CMD_CONF_DNSP = 41,
  SOC_CUI_CMD_CONF_HPF = 42,
  SOC_CUI_CMD_CONF_HISEQ = 43,
  SOC_CUI_CMD_CONF_GAMUT = 44,
  SOC_CUI_CMD_CONF_RANDOM = 45,
  SOC_CUI_CMD_HALF_MODE = 46,
  SOC_CUI_CMD_VIQE_HELP = 47,
  SOC_CUI_CMD_VIQE_STEP = 48,
  SOC_CUI_CMD_CONF_HUFF = 49,
  SOC_CUI_CMD_MEASURE = 50,
  SOC_CUI_CMD_SCR = 51,
  SOC_CUI_CMD_TVOUT = 52,
  SOC_CUI_CMD_SCAN = 53,
  SOC_CUI_CMD_SPKSET = 54,
  SOC_CUI_CMD_STEP = 55,
  SOC_CUI_CMD_SLOW = 56,
  SOC_CUI_CMD_SPEED = 57,
  SOC_CUI_CMD_THUMB = 58,
  SOC_CUI_CMD_HDMI = 59,
  SOC_CUI_CMD_DYNRNG = 60,
  SOC_CUI_CMD_SPDIF = 61,
  SOC_CUI_CMD_LCDSET = 62,
  SOC_CUI_CMD_CCLK = 63,
  SOC_CUI_CMD_MCLK = 64,
  SOC_CUI_CMD_FGIO = 65,
  SOC_CUI_CMD_FVBUS = 66,
  SOC_CUI_CMD_FCODEC = 67,
  SOC_CUI_CMD_FDDI = 68,
  SOC_CUI_CMD_FSMU = 69,
  SOC_CUI_CMD_FGRP = 70,
  SOC_CUI_CMD_EXTRA = 71,
  SOC_CUI_CMD_DESTRES = 72,
  SOC_CUI_CMD_LANG = 73,
  SOC_CUI_CMD_HAPATH = 74,
  SOC_CUI_CMD_SST = 75,
  SOC_CUI_CMD_SELST = 76,
  SOC_CUI_CMD_CHST = 77,
  SOC_CUI_CMD_SCAP = 78,
};

struct SOC_CUI_Word {
  const char* word;  // null in the closing row
  int32_t compared;  // characters compared from the line's start
  int32_t code;
};

// The table, closing row included.
const SOC_CUI_Word* SOC_CUI_Get_Words(int* count);
// The code of the first matching row (0 from the closing row).
int32_t SOC_CUI_Parse_CMD(const char* line);
// The same rule over another console's table of count rows (0 when none matches).
int32_t SOC_CUI_Match_Word(const SOC_CUI_Word* table, size_t count, const char* line);
// The "config" phrase's value 0-11 (compared from the first non-blank character), else -1.
int32_t SOC_CUI_Parse_Config(const char* line);
