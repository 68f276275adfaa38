// The engine instance (laid in the caller's heap) and the backends that speak UTF-8 text.
#pragma once

#include <atomic>
#include <string>

#include "ivtts/ivTTS.h"

struct IvttsInstance {
  uint32_t magic;
  std::atomic<bool> exit;
  ivPointer userparam;
  ivCBOutputData output;
  uint32_t voice;  // the resource's default voice
  std::atomic<uintptr_t> params[9];  // by ivtts_param_slot; set while another thread speaks
  int32_t blocks;       // blocks delivered by the running synthesis
  int32_t failafter;    // knob tts.synth_fail_after (-1 off)
  ivStatus failcode;
};
static_assert(sizeof(IvttsInstance) <= ivTTS_HEAP_SIZE);

// Slot of a stored parameter, -1 for one not stored.
int ivtts_param_slot(ivUInt32 id);
long ivtts_param(const IvttsInstance* in, ivUInt32 id);

// Delivers samples in blocks of at most blocksamples; non-zero when the synthesis must end
// (the callback's answer, ivTTS_Exit or the failure knob).
ivStatus ivtts_emit(IvttsInstance* in, const int16_t* samples, size_t count, size_t blocksamples);

// The text in UTF-8 by code page: invalid sequences become U+FFFD, an odd last byte of UTF-16
// is dropped, nothing past size is read.
std::string ivtts_to_utf8(const void* text, size_t size, uint32_t codepage);

struct IvttsBackend {
  const char* name;
  ivStatus (*speak)(IvttsInstance* in, const std::string& utf8);
};
extern const IvttsBackend con_ivtts_tone;
extern const IvttsBackend con_ivtts_espeak;
