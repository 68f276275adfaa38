// The speech engine: text in a code page to 16-bit mono samples at 16000 Hz through the
// caller's output callback, its resource image read through the caller's read callback.
// Backends: espeak-ng (the device's voice) and a deterministic tone per word (knob tts.backend
// "tone") for tests.
#pragma once

#include <cstddef>
#include <cstdint>

using ivHTTS = void*;
using ivPointer = void*;
using ivUInt32 = uint32_t;
using ivStatus = uint32_t;

enum : ivStatus {
  ivTTS_ERR_OK = 0,
  ivTTS_ERR_FAILED = 0xFFFF,
  ivTTS_ERR_EXIT = 0x8001,
  ivTTS_ERR_INVARG = 0x8002,
  ivTTS_ERR_INSUFFICIENT_HEAP = 0x8003,
  ivTTS_ERR_RESOURCE = 0x8004,
  ivTTS_ERR_UNSUPPORTED = 0x8005,
};

constexpr ivUInt32 ivTTS_HEAP_SIZE = 58000;

// Parameter numbers.
enum : ivUInt32 {
  ivTTS_PARAM_PARAMCH_CALLBACK = 0x100,
  ivTTS_PARAM_INPUT_CODEPAGE = 0x101,
  ivTTS_PARAM_LANGUAGE = 0x102,
  ivTTS_PARAM_OUTPUT_CALLBACK = 0x401,
  ivTTS_PARAM_ROLE = 0x500,
  ivTTS_PARAM_SPEAK_STYLE = 0x501,
  ivTTS_PARAM_VOICE_SPEED = 0x502,
  ivTTS_PARAM_VOICE_PITCH = 0x503,
  ivTTS_PARAM_VOLUME = 0x504,
  ivTTS_PARAM_VEMODE = 0x600,
};

enum : ivUInt32 {
  ivTTS_CODEPAGE_GBK = 936,
  ivTTS_CODEPAGE_UTF16LE = 1200,
  ivTTS_CODEPAGE_UTF16BE = 1201,
  ivTTS_CODEPAGE_UTF8 = 65001,
};

// Copies size bytes of the resource image at offset into dest; 0 when it cannot.
using ivCBReadResExt = int (*)(ivPointer param, void* dest, ivUInt32 offset, ivUInt32 size);
// A block of samples (size in bytes); 0 to go on, anything else stops the synthesis.
using ivCBOutputData = ivStatus (*)(ivPointer param, uint16_t code, const void* samples,
                                    ivUInt32 size);

struct ivTResPackDescExt {
  ivPointer pCBParam;
  ivCBReadResExt pfnRead;
  ivPointer pfnMap;
  ivUInt32 nSize;
  ivUInt32 pCacheBlockIndex;
  ivPointer pCacheBuffer;
  ivUInt32 nCacheBlockSize;
  ivUInt32 nCacheBlockCount;
  ivUInt32 nCacheBlockExt;
};
static_assert(sizeof(ivTResPackDescExt) == 56 && sizeof(ivPointer) == sizeof(uintptr_t));

// The resource image's header: "IRF1", format version 1, the default voice (0 Mandarin,
// 1 English), reserved 0. All little-endian.
struct ivTResHeader {
  char magic[4];
  uint32_t version;
  uint32_t voice;
  uint32_t reserved;
};
static_assert(sizeof(ivTResHeader) == 16);
constexpr char ivTTS_RES_MAGIC[4] = {'I', 'R', 'F', '1'};

// Writes a non-zero instance into *instance only when heapsize is enough and the resource's
// header reads and matches.
ivStatus ivTTS_Create(ivHTTS* instance, void* heap, ivUInt32 heapsize, ivPointer userparam,
                      const ivTResPackDescExt* res, ivUInt32 rescount);
ivStatus ivTTS_SetParam(ivHTTS instance, ivUInt32 id, uintptr_t value);
// Speaks the text on the calling thread; 0 at its end, non-zero when the callback stopped it,
// ivTTS_Exit was called or it failed.
ivStatus ivTTS_SynthText(ivHTTS instance, const void* text, ivUInt32 size);
// From inside the output callback: the running ivTTS_SynthText returns.
ivStatus ivTTS_Exit(ivHTTS instance);
ivStatus ivTTS_Destroy(ivHTTS instance);
