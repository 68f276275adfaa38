// Text-to-speech binding: one engine instance, a synthesis thread per text, its mono output
// widened to stereo into the PCM output (2 channels, 16 bits, 16000 Hz).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "consel_pcm.h"
#include "ivtts/ivTTS.h"

// A one-shot signal from the synthesis thread to a stop.
struct ttssem_t {
  pthread_cond_t cond;
  pthread_mutex_t mutex;
  int32_t signalled;
};

void ttssem_init(ttssem_t* s);
void ttssem_deinit(ttssem_t* s);
void ttssem_signal(ttssem_t* s);
// Waits until signalled (at once when it already is) and clears the flag.
void ttssem_wait(ttssem_t* s);
void ttssem_clear(ttssem_t* s);

constexpr int MAX_TTS_OUTPUTDATASIZE = 8192;  // bytes of mono data converted at once
constexpr int WTTS_STEREO_FRAMES = MAX_TTS_OUTPUTDATASIZE / 2;
constexpr uint32_t WTTS_RESOURCE_MAX = 64u << 20;

using WttsEndCallback = void (*)();

struct wtts_handle_t {
  ivHTTS engine;
  alignas(16) uint8_t heap[ivTTS_HEAP_SIZE];
  std::atomic<int32_t> bforceexit;
  int32_t textsize;
  char* text;
  uint8_t* resource;
  uint32_t resourcesize;
  int16_t stereo[WTTS_STEREO_FRAMES * 2];
  consel_pcm_t* pcm;
  WttsEndCallback syncendcb;
  pthread_t thread;
  bool threadexists;  // a synthesis thread started and not yet joined
  ttssem_t signal;
};
static_assert(sizeof(int16_t[WTTS_STEREO_FRAMES * 2]) == 16384 && sizeof(ivHTTS) == 8);

// Creates the handle over the resource file at the device path; null on failure.
wtts_handle_t* wtts_InitHandle(const char* respath);
void wtts_ExitHandle(wtts_handle_t* h);
// 1 started; 0 refused or failed.
int wtts_SynthText(wtts_handle_t* h, const char* text, int size, WttsEndCallback endcb);
void wtts_SynthStop(wtts_handle_t* h);
void wtts_SynthPause(wtts_handle_t* h);
int wtts_SynthPlay(wtts_handle_t* h);
int wtts_GetSynthState(wtts_handle_t* h);

int wtts_SetSpeaker(wtts_handle_t* h, int value);
int wtts_SetSpeakStyle(wtts_handle_t* h, int value);
int wtts_SetSpeakSpeed(wtts_handle_t* h, int value);
int wtts_SetSpeakTone(wtts_handle_t* h, int value);
int wtts_SetSpeakEffect(wtts_handle_t* h, int value);
int wtts_SetTextMode(wtts_handle_t* h, int value);

// The engine's callbacks (exposed for tests).
int ReadResCB(ivPointer param, void* dest, ivUInt32 offset, ivUInt32 size);
ivStatus OutputCB(ivPointer param, uint16_t code, const void* samples, ivUInt32 size);
