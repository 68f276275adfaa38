// Inside the kit's audio decoders: one open decoder, the backend operations a library provides
// and the constant record each decoder entry is made of. Only kit files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cdk/cdk_audio.h"

struct kit_adec_desc_t;
struct kit_pcm_convert_t;

// Grows a byte buffer without zeroing it: its users write every byte before reading it.
struct kit_uninit_alloc : std::allocator<uint8_t> {
  template <typename U>
  struct rebind {
    using other = std::allocator<U>;
  };
  void construct(uint8_t* p) noexcept { (void)p; }
  void construct(uint8_t* p, uint8_t v) noexcept { *p = v; }
};

// One open decoder (the kit handle).
struct kit_adec_t {
  const kit_adec_desc_t* desc;
  cdk_adec_input_t* input;
  cdk_adec_output_t* output;
  // Stream facts, checked at init.
  int32_t sample_rate;
  int32_t channels;
  int32_t bits_per_sample;
  int32_t block_align;
  int32_t bitrate;
  int32_t tag;
  std::vector<uint8_t> extra;  // a copy, so the container's buffer may go away
  intptr_t params[32];
  // Decoded PCM not handed out yet: interleaved frames of out_channels x out_bits.
  std::vector<uint8_t, kit_uninit_alloc> pending;
  size_t pending_pos;
  int32_t out_rate;
  int32_t out_channels;
  int32_t out_bits;
  kit_pcm_convert_t* convert;  // sample conversion and downmix
  void* lib;                   // the backend's own state
};

// What a library does for a decoder entry.
struct kit_adec_backend_t {
  int (*open)(kit_adec_t* d);  // 0 or a negative result
  // Decodes from data (len bytes); *consumed = bytes taken. PCM goes through kit_pcm_put.
  // Returns 0 (PCM given or more input wanted) or a negative result.
  int (*decode)(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed);
  void (*flush)(kit_adec_t* d);
  void (*close)(kit_adec_t* d);
};

inline constexpr uint32_t KIT_ADEC_PARSE = 1u << 0;        // split the input with the stream's parser
inline constexpr uint32_t KIT_ADEC_BLOCKS = 1u << 1;       // packets of whole block-alignment units
inline constexpr uint32_t KIT_ADEC_KEEP_LAYOUT = 1u << 2;  // no downmix (the WAV family)
inline constexpr uint32_t KIT_ADEC_NEEDS_BLOCK = 1u << 3;  // block alignment must be given
inline constexpr uint32_t KIT_ADEC_TAG_FIRST = 1u << 4;    // parameters: tag, then alignment
inline constexpr uint32_t KIT_ADEC_RAW24 = 1u << 5;        // 24-bit PCM is handed out unchanged

// The constant record of one decoder entry.
struct kit_adec_desc_t {
  const char* name;
  const kit_adec_backend_t* backend;  // null: no library on this system decodes it
  const char* lavc_decoder;           // libavcodec backend: the decoder's name, or
  const char* (*lavc_pick)(const kit_adec_t* d);  // the name chosen by the stream (null: none)
  int (*prepare)(kit_adec_t* d);      // per-codec checks and extra data before the open
  int32_t frame_samples;              // samples per channel announced before the first frame
  int32_t fixed_rate;                 // rate of a fixed-rate codec when the stream gives none
  int32_t fixed_channels;
  uint32_t flags;
};

// The entry every decoder file forwards to.
int kit_adec_entry(const kit_adec_desc_t* desc, int op, void** handle, void* input, void* output);

// Hands decoded samples to the decoder: planes (planar formats) or one interleaved plane, in the
// library sample format av_format (libavutil numbering), converted to 16-bit (downmixed to at
// most 2 channels unless the entry keeps the layout). Channels are in the native order of the
// default layout for their count. Returns 0 or a negative result.
int kit_pcm_put(kit_adec_t* d, const uint8_t* const* planes, int av_format, int channels, int samples, int rate);
// Hands raw interleaved frames over unchanged (24-bit PCM).
void kit_pcm_put_raw(kit_adec_t* d, const uint8_t* data, size_t frames, int channels, int bits, int rate);
void kit_pcm_free(kit_adec_t* d);

// Decoders of self-delimiting sync frames (AC-3, DTS): finds the next frame (bytes before it
// are dropped), answers "more data" without consuming when the frame is not all there yet, and
// decodes it. sync returns the frame's bytes (0: no frame starts here) and its sample rate.
struct kit_sync_frame_ops_t {
  uint32_t header_bytes;
  int (*sync)(kit_adec_t* d, uint8_t* at, int* rate);
  int (*frame)(kit_adec_t* d, uint8_t* at, int rate);  // 0 or a negative result
};
int kit_decode_sync_frame(kit_adec_t* d, const kit_sync_frame_ops_t& ops, const uint8_t* data, uint32_t len,
                          uint32_t* consumed);
// One block of 256 float samples per channel, the channels one after the other (1 or 2).
int kit_pcm_put_float_block(kit_adec_t* d, const float* samples, int channels, int rate);

// Backends.
extern const kit_adec_backend_t conLavcDecBackend;
extern const kit_adec_backend_t conA52DecBackend;
extern const kit_adec_backend_t conDcaDecBackend;
extern const kit_adec_backend_t conFlacDecBackend;
extern const kit_adec_backend_t conVorbisDecBackend;
extern const kit_adec_backend_t conG722DecBackend;
