// The VIQE tuning record: 98 32-bit words, all zero in normal play, written by the console's
// tuning commands and read by the VIQE on every frame. Word 48 holds a float, words 50-95
// 23 doubles (from byte 200). Words 3 (step trigger) and 43 (gamut table ready) pass between
// the console's thread and the renderer's: they are read and written atomically only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

inline constexpr int VIQE_CUI_WORDS = 98;
enum : int {
  CUI_RANDOM = 0, CUI_REGION = 1, CUI_STEP = 2, CUI_STEP_TRIGGER = 3, CUI_MONITOR = 4, CUI_SCALE_OFF = 5,
  CUI_DEINTL = 7, CUI_DEINTL_SECOND = 8, CUI_ODD_FIRST = 9, CUI_MANUAL = 10, CUI_DNTS = 11,
  CUI_DNTS_KEYS = 12, CUI_DNSP = 16, CUI_DNSP_KEY = 17, CUI_HPF = 18, CUI_HPF_KEYS = 19, CUI_HISEQ = 21,
  CUI_HISEQ_STRENGTHS = 22, CUI_HISEQ_PARAM = 38, CUI_GAMUT = 40, CUI_GAMUT_ALG = 41, CUI_GAMUT_PLANE = 42,
  CUI_GAMUT_READY = 43, CUI_GAMUT_ALG2 = 44, CUI_GAMUT_STRENGTH = 48, CUI_GAMUT_DOUBLES = 50,
};
inline constexpr int VIQE_CUI_DOUBLES = 23;
static_assert(CUI_GAMUT_DOUBLES * 4 == 200 && (CUI_GAMUT_DOUBLES + 2 * VIQE_CUI_DOUBLES) * 4 == 384);
static_assert(VIQE_CUI_WORDS * 4 == 392);

// The record's words (8-aligned, so that the doubles sit on their own boundary).
uint32_t* Get_Soc_Cui_VIQE();

inline uint32_t cui_load(uint32_t* t, int word) {
  return std::atomic_ref<uint32_t>(t[word]).load(std::memory_order_acquire);
}
inline void cui_store(uint32_t* t, int word, uint32_t value) {
  std::atomic_ref<uint32_t>(t[word]).store(value, std::memory_order_release);
}
inline float cui_float(const uint32_t* t, int word) {
  float f;
  memcpy(&f, &t[word], sizeof f);
  return f;
}
inline void cui_set_float(uint32_t* t, int word, float f) { memcpy(&t[word], &f, sizeof f); }
inline double cui_double(const uint32_t* t, int index) {
  double d;
  memcpy(&d, &t[CUI_GAMUT_DOUBLES + 2 * index], sizeof d);
  return d;
}
inline void cui_set_double(uint32_t* t, int index, double d) { memcpy(&t[CUI_GAMUT_DOUBLES + 2 * index], &d, sizeof d); }
