/*
 * Runs the thread that takes blocks from the S/PDIF FIFO and plays them, PCM as it is and
 * compressed frames as IEC 61937 bursts. spdif_thread_init allocates the state, hands its ring to
 * the FIFO and starts the thread; each semaphore up lets the loop take at most one block. The play
 * functions compare a block with the current device settings and raise reopen or reconfigure only
 * on a change. spdif_thread_stop_request ends and joins the thread before anything it uses is
 * freed.
 */
#include "spdif_thread.h"

#include <cstring>
#include <new>

#include "soc_log.h"
#include "spdif_parse.h"
#include "sys/soc_mem.h"

namespace {

// kPcm and kBurst serve both as the kind of a block and as the mode of the device.
constexpr uint32_t kPcm = 1;
constexpr uint32_t kBurst = 2;
constexpr uint32_t kAc3 = 3;

// The running thread's record: the engine's thread alone starts and stops it; its event
// handler reads it to wake the thread.
std::atomic<Spdif_Thread_S*> g_spdifThread{nullptr};

// Returns a partly filled state when an allocation fails: the pointers concerned are null, which
// spdif_thread_init checks and spdif_thread_deinit tolerates.
Spdif_Thread_S* state_new() {
  auto* s = new (std::nothrow) Spdif_Thread_S{};
  if (!s) return nullptr;
  s->alsa.channels = 2;
  s->alsa.endian = 1;
  s->alsa.sample_rate = 44100;
  s->alsa.bits = 16;
  s->create_result = -1;
  s->ring = static_cast<uint8_t*>(SOC_calloc(1, SPDIF_RING_SIZE));
  s->block = static_cast<uint8_t*>(SOC_malloc(SPDIF_BLOCK_MAX));
  s->sema = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  // A semaphore that failed to initialise is freed here, so that spdif_thread_deinit does not call
  // tsem_deinit on it.
  if (s->sema && tsem_init(s->sema, 0) != 0) {
    SOC_free(s->sema);
    s->sema = nullptr;
  }
  return s;
}

void play_pcm(Spdif_Thread_S* s, const uint8_t* data, uint32_t size, const SpdifFifoDesc& d) {
  spdif_alsa_t& a = s->alsa;
  if (d.sample_rate != a.sample_rate || d.channels != a.channels || d.bits_per_sample != a.bits ||
      d.endian != a.endian || a.mode != kPcm) {
    soc_log_info("Alsa Config Setting \n");
    // Only the change from another mode needs a different device; a new rate, width or channel
    // count is applied to the open one.
    if (a.mode != kPcm) {
      a.reopen = true;
      soc_log_info("Spdif_Thread_S->alsa_open src!!!\n");
    }
    a.bits = d.bits_per_sample;
    a.channels = d.channels;
    a.sample_rate = d.sample_rate;
    a.endian = d.endian;
    s->codec = d.codec;
    a.mode = kPcm;
    a.reconfigure = true;
  }
  spdif_alsa_write(&a, data, size);
}

// IEC 61937 is carried as two channels of 16 bits, whatever the block says.
void play_burst(Spdif_Thread_S* s, const uint8_t* data, uint32_t size, const SpdifFifoDesc& d) {
  spdif_alsa_t& a = s->alsa;
  const int kind = d.codec == kAc3 ? SPDIF_KIND_AC3 : SPDIF_KIND_DTS;
  // Built before the settings are touched: a frame that cannot be sent leaves device and mode as
  // they were.
  if (!spdif_parser_frame(data, int(size), kind, 0, 0)) {
    soc_log_error("spdif parse error!!!\n");
    return;
  }
  const bool fresh = a.mode != kBurst;
  if (fresh) {
    a.reopen = true;
    soc_log_info("Spdif_Thread_S->alsa_open non src!!!\n");
  }
  const uint32_t endian = uint32_t(spdif_parse_get_endian());
  // Compared with the fixed burst layout, not with the block's channels and bits, which would
  // otherwise force a new configuration for each burst.
  if (fresh || d.sample_rate != a.sample_rate || a.channels != 2 || a.bits != 16 || endian != a.endian) {
    soc_log_info("SPDIF_FIFO_GetLength %d\n", SPDIF_FIFO_GetLength());
    a.channels = 2;
    a.bits = 16;
    a.sample_rate = d.sample_rate;
    a.endian = endian;
    s->codec = d.codec;
    a.mode = kBurst;
    a.reconfigure = true;
  }
  // The whole burst is written, zero padding included, so 6144 bytes for an AC-3 frame however
  // short it is.
  spdif_alsa_write(&a, spdif_parse_get_buf(), uint32_t(spdif_parse_get_frame_size()));
}

}  // namespace

void spdif_thread_play(Spdif_Thread_S* s, const uint8_t* data, uint32_t size, const SpdifFifoDesc& d) {
  if (d.kind == kPcm)
    play_pcm(s, data, size, d);
  else if (d.kind == kBurst)
    play_burst(s, data, size, d);
}

void* spdif_thread(void* arg) {
  auto* s = static_cast<Spdif_Thread_S*>(arg);
  // A failed init does not end the thread: PCM still plays, while compressed frames are dropped by
  // the parser.
  if (spdif_parse_init() != 0) soc_log_error("spdif parser init fail!!!\n");
  s->alsa.reopen = true;
  while (s->running.load(std::memory_order_acquire)) {
    tsem_down(s->sema);
    // A stop wakes the thread through the same semaphore, so the flag is tested again before a
    // block is taken.
    if (!s->running.load(std::memory_order_acquire)) break;
    SpdifFifoDesc d{};
    uint32_t size = 0;
    const uint8_t* data = SPDIF_FIFO_GetOneFrame(&size, &d.channels, &d.sample_rate, &d.kind, &d.endian, &d.codec,
                                                 &d.bits_per_sample);
    if (!data) continue;
    // The copy lets the block be popped before the device write, which may take long; the producer
    // gets its ring space back at once.
    memcpy(s->block, data, size);  // blocks are at most SPDIF_BLOCK_MAX: the FIFO refuses larger
    SPDIF_FIFO_PopFrame();
    spdif_thread_play(s, s->block, size, d);
  }
  soc_log_info("pthread_join spdif thread\n");
  spdif_parse_deinit();
  spdif_alsa_close(&s->alsa);
  return nullptr;
}

// Accepts null and partly built states. No thread may still be running on s, since it is deleted
// here.
void spdif_thread_deinit(Spdif_Thread_S* s) {
  if (!s) return;
  spdif_alsa_close(&s->alsa);
  if (s->sema) {
    tsem_deinit(s->sema);
    SOC_free(s->sema);
  }
  SOC_free(s->block);
  SOC_free(s->ring);
  delete s;
}

int spdif_thread_init() {
  // At most one thread exists: a running one is stopped and joined first.
  spdif_thread_stop_request();
  Spdif_Thread_S* s = state_new();
  if (!s || !s->ring || !s->block || !s->sema) {
    soc_log_error("spdif thread create fail!!! \n");
    spdif_thread_deinit(s);
    return -1;
  }
  SPDIF_FIFO_InitBuffer(SPDIF_RING_SIZE, s->ring);
  // Set before the thread starts, because its loop tests the flag at once.
  s->running = 1;
  s->create_result = pthread_create(&s->thread_id, nullptr, spdif_thread, s);
  if (s->create_result != 0) {
    soc_log_error("spdif thread create fail!!! \n");
    // Detaches the FIFO from the ring before the ring is freed.
    SPDIF_FIFO_InitBuffer(0, nullptr);
    spdif_thread_deinit(s);
    return -1;
  }
  g_spdifThread = s;
  soc_log_info("spdif thread init OK!!!!\n");
  return 1;
}

void spdif_thread_stop_request() {
  // The exchange takes the record out first, so a repeated call finds null and returns.
  Spdif_Thread_S* s = g_spdifThread.exchange(nullptr);
  if (!s) return;
  // The flag must fall before the semaphore rises; otherwise the woken thread could see it still
  // set and wait again, and the join would not return.
  s->running.store(0, std::memory_order_release);
  tsem_up(s->sema);
  pthread_join(s->thread_id, nullptr);
  s->create_result = -1;
  SPDIF_FIFO_InitBuffer(0, nullptr);  // the ring goes with the thread
  spdif_thread_deinit(s);
}

void spdif_thread_sema_up() {
  Spdif_Thread_S* s = g_spdifThread.load();
  if (s) tsem_up(s->sema);
}
