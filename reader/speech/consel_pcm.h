// PCM output for read-aloud: a FIFO of fixed-size blocks filled by the producer without
// waiting, and a writer thread that plays whole blocks through ALSA ("plug:soc").
#pragma once

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

struct consel_pcmfifo_t {
  pthread_mutex_t mutex;
  int32_t blockcount;
  int32_t blocksize;
  int32_t fill;               // bytes in the write block
  std::atomic<int32_t> full;  // full blocks waiting
  int32_t writeblock;
  int32_t readblock;
  uint8_t* data;
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(consel_pcmfifo_t) == 72);

enum : int32_t { PCM_STATE_IDLE = 0, PCM_STATE_PLAYING = 1, PCM_STATE_PAUSED = 2 };

struct consel_pcm_t {
  snd_pcm_t* pcm;
  snd_pcm_hw_params_t* hwparams;
  pthread_t thread;
  int32_t framebytes;
  std::atomic<int32_t> state;
  consel_pcmfifo_t* hfifo;
};
static_assert(sizeof(consel_pcm_t) == 40);

consel_pcmfifo_t* consel_pcmfifo_open(int blockcount, int blocksize);
// Bytes taken (0 when length is 0 or every block is full); never waits.
int consel_pcmfifo_write(consel_pcmfifo_t* fifo, const void* bytes, int length);
// The oldest full block and its size, or null when none is full.
uint8_t* consel_pcmfifo_getblock(consel_pcmfifo_t* fifo, int* size);
void consel_pcmfifo_popblock(consel_pcmfifo_t* fifo);
int consel_pcmfifo_isempty(consel_pcmfifo_t* fifo);
void consel_pcmfifo_reset(consel_pcmfifo_t* fifo);
void consel_pcmfifo_close(consel_pcmfifo_t* fifo);

consel_pcm_t* consel_pcm_open(uint32_t unused, int blockcount, int blocksize);
// 1 started; 0 when it failed (device closed again, state 0) or the control is not idle.
int consel_pcm_play(consel_pcm_t* pcm, int channels, int bits, int rate);
// Ends the writer, closes the device and drops what is queued.
void consel_pcm_stop(consel_pcm_t* pcm);
void consel_pcm_close(consel_pcm_t* pcm);
void consel_pcm_pause(consel_pcm_t* pcm);
void consel_pcm_continue(consel_pcm_t* pcm);
int consel_pcm_getstatus(consel_pcm_t* pcm);
int consel_pcm_getbuffempty(consel_pcm_t* pcm);
int consel_pcm_write(consel_pcm_t* pcm, const void* bytes, int length);

// The writer thread and its block write.
int consel_pcm_tast_create(consel_pcm_t* pcm);
void* consel_pcm_tast_process(void* pcm);
void consel_pcm_tast_destory(consel_pcm_t* pcm);
int consel_pcm_alsasinkwrite(consel_pcm_t* pcm, const uint8_t* bytes, int length);

// Seams for tests: the frame write and the thread start.
using ConselPcmWritei = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
using ConselPcmThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
extern ConselPcmWritei g_consel_pcm_writei;
extern ConselPcmThreadCreate g_consel_pcm_threadcreate;
