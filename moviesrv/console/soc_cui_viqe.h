// The console's VIQE tuning words: each takes the whole typed line, finds its options anywhere
// in it and writes the tuning record (moviesrv/display/soc_viqe_cui.h) that the renderer reads
// per frame. Words are written with relaxed atomic accesses: a change counts from the next frame.
#pragma once

void SOC_CUI_VIQE_ConfRandomMode(const char* line);
void SOC_CUI_VIQE_ConfHalfProcessing(const char* line);
void SOC_CUI_VIQE_StepOn(const char* line);
void SOC_CUI_VIQE_Turn(const char* line);
void SOC_CUI_VIQE_ConfDeintl(const char* line);
void SOC_CUI_VIQE_ConfDnts(const char* line);
void SOC_CUI_VIQE_ConfDnsp(const char* line);
void SOC_CUI_VIQE_ConfHpf(const char* line);
void SOC_CUI_VIQE_ConfHiseq(const char* line);
void SOC_CUI_VIQE_ConfHuff(const char* line);
void SOC_CUI_VIQE_ConfGamut(const char* line);
void SOC_CUI_VIQE_Menu_Display();
void SOC_CUI_VIQE_ShowState(const char* line);

// The record's words of this module beyond the shared names.
enum : int {
  CUI_DEBLOCK = 6,
  CUI_BRIGHTNESS = 44,
  CUI_CONTRAST = 45,
  CUI_HUE = 46,
  CUI_SATURATION = 47,
  CUI_HUFF = 96,
  CUI_HUFF_STRENGTH = 97,
};
