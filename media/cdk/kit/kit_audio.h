// What the kit's plain-audio entries share: one constant record per file kind, one dispatcher.
#pragma once

#include "cdk/kit/cdk_kit.h"

struct kit_audio_format_t {
  const char* lavf_format;  // libavformat input format name
  int32_t kind;             // kit_audio_kind_t
};

int kit_audio_entry(const kit_audio_format_t* format, int op, void** handle, void* input, void* output);
