// A scripted kit audio decoder for tests: put fake_adec_entry into a slot of gspfADecList; it
// answers each decode with the next step of its script and records what it was given.
#pragma once

#include <cstdint>
#include <vector>

#include "cdk/cdk_audio.h"

struct fake_adec_step_t {
  int result;               // what the decode returns
  int32_t consume = -1;     // bytes taken (-1: all given)
  int32_t samples = 0;      // result 0: samples per channel written
  int32_t channels = 2;
  int32_t rate = 0;         // nonzero: the output's sample rate from this step on
};

struct fake_adec_t {
  std::vector<fake_adec_step_t> script;  // then `fallback` forever
  fake_adec_step_t fallback{KIT_AUDIO_MORE_DATA, 0};
  size_t next = 0;
  int init_result = 0;
  int32_t rate = 44100, channels = 2, bits = 16, frame_samples = 1152;  // reported at init
  std::vector<int> ops;                 // every operation seen
  std::vector<uint32_t> lengths;        // input length at every decode
  cdk_adec_init_t init{};               // the init record as given
  std::vector<intptr_t> params;         // its codec parameters
  std::vector<uint8_t> extra;           // its extra data
  int16_t base = 0;                     // sample i of a frame is base + i
};
extern fake_adec_t g_fake_adec;

int fake_adec_entry(int op, void** handle, void* input, void* output);
