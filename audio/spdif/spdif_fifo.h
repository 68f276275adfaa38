// The S/PDIF FIFO: blocks for the S/PDIF thread, copied into a ring with one descriptor each.
// One producer (the engine's event handler) and one consumer (the S/PDIF thread) share it
// without a lock: the producer owns the write index and offset, the consumer the read index
// and offset; each publishes its own with a release store and reads the other's with an
// acquire load. Empty, full and partly filled follow from the four at every call.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t SPDIF_RING_SIZE = 0x100000;
inline constexpr uint32_t SPDIF_FIFO_CAPACITY = 1024;
inline constexpr uint32_t SPDIF_BLOCK_MAX = 0x40000;  // the largest block: a decoder's output buffer

// One block in the ring.
struct SpdifFifoDesc {
  uint32_t offset;
  uint32_t size;
  uint32_t kind;  // 1 decoded PCM, 2 compressed frame
  uint32_t channels;
  uint32_t endian;  // 1 little-endian samples
  uint32_t sample_rate;
  uint32_t codec;  // 3 AC-3, other values DTS
  uint32_t bits_per_sample;
};
static_assert(sizeof(SpdifFifoDesc) == 32);

// Empties the FIFO over a ring of `size` bytes (zeroed); no thread may use it meanwhile.
void SPDIF_FIFO_InitBuffer(uint32_t size, uint8_t* ring);
// Blocks held: 0 to 1024.
int SPDIF_FIFO_GetLength();

// Producer: reserves a descriptor and ring space (1, or 0 when full or the block is larger
// than SPDIF_BLOCK_MAX), copies the block, publishes it.
int SPDIF_FIFO_GetOneFifo(uint32_t size, uint32_t channels, uint32_t sample_rate, uint32_t kind, uint32_t endian,
                          uint32_t codec, uint32_t bits);
int SPDIF_FIFO_WriteFifo(const uint8_t* data, uint32_t size);
int SPDIF_FIFO_Push();

// Consumer: the block at the read index (null and size 0 when empty), then its release.
uint8_t* SPDIF_FIFO_GetOneFrame(uint32_t* size, uint32_t* channels, uint32_t* sample_rate, uint32_t* kind,
                                uint32_t* endian, uint32_t* codec, uint32_t* bits);
int SPDIF_FIFO_PopFrame();
