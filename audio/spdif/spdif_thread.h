// The S/PDIF output: a thread started with each track that takes the blocks the engine pushes
// into the S/PDIF FIFO, plays decoded PCM on "plug:soc_spdif" and sends AC-3 and DTS frames as
// IEC 61937 bursts to "hw:0,1", reopening or reconfiguring the device when a block differs.
// The engine's thread calls init and stop; its event handler is the FIFO's only producer.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "omx/omx_tsem.h"
#include "spdif_alsa.h"
#include "spdif_fifo.h"

struct Spdif_Thread_S {
  uint8_t* ring;  // the FIFO's ring (SPDIF_RING_SIZE bytes)
  spdif_alsa_t alsa;  // mode, format, device and the reopen and reconfigure flags
  uint32_t codec;
  int create_result;  // -1 after the thread ended
  pthread_t thread_id;
  std::atomic<int> running;
  tsem_t* sema;  // counts the blocks pushed
  uint8_t* block;  // each block is copied out of the ring into this (SPDIF_BLOCK_MAX bytes)
};

// Starts the thread (stopping one that still runs): 1, or -1 when it cannot be started.
int spdif_thread_init();
// Asks the thread to end, wakes it and waits for it; it frees everything.
void spdif_thread_stop_request();
// Wakes the thread for a block pushed.
void spdif_thread_sema_up();

// The thread's body and its end (for tests that run it by hand).
void* spdif_thread(void* state);
void spdif_thread_deinit(Spdif_Thread_S* s);
// One block from the FIFO, as the thread handles it.
void spdif_thread_play(Spdif_Thread_S* s, const uint8_t* data, uint32_t size, const SpdifFifoDesc& d);
