// Inside the kit's audio encoders: one open encoder, the backend a library provides and the
// constant record each encoder entry is made of. Only kit files include this.
#pragma once

#include <cstdint>
#include <vector>

#include "cdk/cdk_audio.h"

struct kit_aenc_desc_t;

struct kit_aenc_t {
  const kit_aenc_desc_t* desc;
  cdk_aenc_input_t* input;
  cdk_aenc_output_t* output;
  uint32_t stream_capacity;  // bytes one encode may hand out
  int32_t sample_rate;
  int32_t channels;
  int32_t bitrate;
  int32_t samples_per_channel;  // per block; the backend may change it at open
  int32_t aac_option;
  std::vector<uint8_t> queue;   // coded bytes not handed out yet
  std::vector<uint8_t> header;  // WMA: the 512-byte header of the finish operation
  void* lib;
};

struct kit_aenc_backend_t {
  int (*open)(kit_aenc_t* e);
  // Encodes samples per channel of interleaved 16-bit PCM, appending to the queue.
  int (*encode)(kit_aenc_t* e, const int16_t* pcm, int samples);
  void (*finish)(kit_aenc_t* e, int32_t value);  // may be null
  void (*close)(kit_aenc_t* e);
};

struct kit_aenc_desc_t {
  const char* name;
  const kit_aenc_backend_t* backend;  // null: no library on this system encodes it
  const char* lavc_encoder;
};

int kit_aenc_entry(const kit_aenc_desc_t* desc, int op, void** handle, void* input, void* output);

extern const kit_aenc_backend_t conLameEncBackend;
extern const kit_aenc_backend_t conLavcEncBackend;
