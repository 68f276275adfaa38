/*
 * Passes blocks from one producer to one consumer through a ring. The producer calls
 * SPDIF_FIFO_GetOneFifo, SPDIF_FIFO_WriteFifo and SPDIF_FIFO_Push in that order, with the same
 * size in the first two; the block becomes visible only with the push. The consumer reads the
 * oldest block with SPDIF_FIFO_GetOneFrame and frees it with SPDIF_FIFO_PopFrame. A reserved block
 * lies in one piece, so the consumer gets a plain pointer into the ring.
 */
#include "spdif_fifo.h"

#include <atomic>
#include <cstring>

#include "soc_log.h"

namespace {

constexpr uint32_t kEmptySize = 32768;  // what a reservation of size 0 counts as

struct SpdifFifo {
  SpdifFifoDesc desc[SPDIF_FIFO_CAPACITY];
  std::atomic<uint8_t*> ring{nullptr};
  uint32_t ringSize = 0;
  // Indexes count every block pushed or popped; the descriptor is the count modulo 1024.
  std::atomic<uint32_t> readIndex{0};
  std::atomic<uint32_t> writeIndex{0};
  std::atomic<uint32_t> readOffset{0};   // behind the oldest block held
  std::atomic<uint32_t> writeOffset{0};  // where the block being written goes
};

SpdifFifo pstFifoHandle;

// Unsigned subtraction stays right when the counts wrap: write 2 and read 0xFFFFFFFF give 3. The
// slot sequence survives the wrap as well, because 1024 divides 2^32.
uint32_t held(uint32_t write, uint32_t read) { return write - read; }

}  // namespace

void SPDIF_FIFO_InitBuffer(uint32_t size, uint8_t* ring) {
  SpdifFifo& f = pstFifoHandle;
  memset(f.desc, 0, sizeof f.desc);
  if (ring) memset(ring, 0, size);
  f.ringSize = ring ? size : 0;
  f.readIndex = 0;
  f.writeIndex = 0;
  f.readOffset = 0;
  f.writeOffset = 0;
  // Stored last, so whoever sees the new ring also sees its size and the cleared indexes. The
  // caller keeps ownership of the memory.
  f.ring.store(ring, std::memory_order_release);
}

int SPDIF_FIFO_GetLength() {
  const SpdifFifo& f = pstFifoHandle;
  return int(held(f.writeIndex.load(std::memory_order_acquire), f.readIndex.load(std::memory_order_acquire)));
}

int SPDIF_FIFO_GetOneFifo(uint32_t size, uint32_t channels, uint32_t sample_rate, uint32_t kind, uint32_t endian,
                          uint32_t codec, uint32_t bits) {
  SpdifFifo& f = pstFifoHandle;
  // The write index does not move here: a second reservation before the push replaces the first.
  const uint32_t w = f.writeIndex.load(std::memory_order_relaxed);
  if (!f.ring.load(std::memory_order_acquire) || size > SPDIF_BLOCK_MAX) return 0;
  if (held(w, f.readIndex.load(std::memory_order_acquire)) >= SPDIF_FIFO_CAPACITY) return 0;
  const uint32_t need = size < 1 ? kEmptySize : size;
  const uint32_t ro = f.readOffset.load(std::memory_order_acquire);
  uint32_t at = f.writeOffset.load(std::memory_order_relaxed);
  // An exact fit is refused, because equal offsets are read as free space up to the ring's end.
  // With the write offset at 100 and the oldest block at 400, 299 bytes fit and 300 do not. When
  // the tail is too short it is left unused and the block goes to offset 0, provided it ends
  // before the oldest block.
  if (ro > at) {
    if (ro - at <= need) return 0;  // the gap up to the oldest block is too small
  } else if (f.ringSize - at <= need) {
    if (ro <= need) return 0;  // neither behind the last block nor at the ring's start
    at = 0;
  }
  f.desc[w % SPDIF_FIFO_CAPACITY] = {at, size, kind, channels, endian, sample_rate, codec, bits};
  f.writeOffset.store(at, std::memory_order_relaxed);
  return 1;
}

int SPDIF_FIFO_WriteFifo(const uint8_t* data, uint32_t size) {
  SpdifFifo& f = pstFifoHandle;
  uint8_t* ring = f.ring.load(std::memory_order_acquire);
  const uint32_t w = f.writeIndex.load(std::memory_order_relaxed);
  if (!ring || held(w, f.readIndex.load(std::memory_order_acquire)) >= SPDIF_FIFO_CAPACITY) return 0;
  const uint32_t at = f.writeOffset.load(std::memory_order_relaxed);
  if (at > f.ringSize) {
    soc_log_error("Buffer OverFlow\n");
    return 0;
  }
  size = size > f.ringSize ? f.ringSize : size;
  // A block that passes the ring's end would continue at its start; after a reservation of the
  // same size the second part is empty.
  const uint32_t first = size < f.ringSize - at ? size : f.ringSize - at;
  memcpy(ring + at, data, first);
  memcpy(ring, data + first, size - first);
  f.writeOffset.store((at + size) % f.ringSize, std::memory_order_relaxed);
  return int(size);
}

int SPDIF_FIFO_Push() {
  SpdifFifo& f = pstFifoHandle;
  const uint32_t w = f.writeIndex.load(std::memory_order_relaxed);
  if (held(w, f.readIndex.load(std::memory_order_acquire)) >= SPDIF_FIFO_CAPACITY) return 0;
  f.writeIndex.store(w + 1, std::memory_order_release);
  return 1;
}

uint8_t* SPDIF_FIFO_GetOneFrame(uint32_t* size, uint32_t* channels, uint32_t* sample_rate, uint32_t* kind,
                                uint32_t* endian, uint32_t* codec, uint32_t* bits) {
  SpdifFifo& f = pstFifoHandle;
  const uint32_t r = f.readIndex.load(std::memory_order_relaxed);
  uint8_t* ring = f.ring.load(std::memory_order_acquire);
  if (!ring || held(f.writeIndex.load(std::memory_order_acquire), r) == 0) {
    *size = 0;
    return nullptr;
  }
  const SpdifFifoDesc& d = f.desc[r % SPDIF_FIFO_CAPACITY];
  *size = d.size;
  *channels = d.channels;
  *sample_rate = d.sample_rate;
  *kind = d.kind;
  *endian = d.endian;
  *codec = d.codec;
  *bits = d.bits_per_sample;
  // Points into the ring, so it is valid only until the block is popped.
  return ring + d.offset;
}

int SPDIF_FIFO_PopFrame() {
  SpdifFifo& f = pstFifoHandle;
  const uint32_t r = f.readIndex.load(std::memory_order_relaxed);
  if (held(f.writeIndex.load(std::memory_order_acquire), r) == 0) return 0;
  const SpdifFifoDesc& d = f.desc[r % SPDIF_FIFO_CAPACITY];
  // The offset is published before the index, so a producer that sees the freed slot also sees the
  // freed space. The descriptor is read before that, as the producer may then reuse it.
  f.readOffset.store((d.offset + d.size) % f.ringSize, std::memory_order_release);
  f.readIndex.store(r + 1, std::memory_order_release);
  return 1;
}
