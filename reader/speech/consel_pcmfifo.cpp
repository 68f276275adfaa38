// The block FIFO: the producer owns the write block, the writer reads only full blocks, so
// bytes are copied outside the mutex; `full` is atomic for the lock-free looks.
#include <cstdlib>
#include <cstring>
#include <new>

#include "consel_debug.h"
#include "consel_pcm.h"

namespace {

// Carries sound bytes from a producer to the writer thread through a ring of equal blocks. Writes
// gather in the write block, and a block becomes visible to getblock once it is filled to the end;
// popblock then gives it back to the producer. This lock guards the changes of the indexes and
// counts, and leaving the scope releases it on each return path.
struct FifoLock {
  explicit FifoLock(consel_pcmfifo_t* f) : m(&f->mutex) { pthread_mutex_lock(m); }
  ~FifoLock() { pthread_mutex_unlock(m); }
  FifoLock(const FifoLock&) = delete;
  FifoLock& operator=(const FifoLock&) = delete;
  pthread_mutex_t* m;
};

}  // namespace

consel_pcmfifo_t* consel_pcmfifo_open(int blockcount, int blocksize) {
  if (blockcount <= 0 || blocksize <= 0) {
    xobj_debug_linux_tryerr("pcmfifo:block size && block number can not be zero\n");
    return nullptr;
  }
  auto* f = new (std::nothrow) consel_pcmfifo_t{};
  if (!f) return nullptr;
  f->data = static_cast<uint8_t*>(calloc((size_t)blockcount, (size_t)blocksize));
  if (!f->data) {
    delete f;
    return nullptr;
  }
  pthread_mutex_init(&f->mutex, nullptr);
  f->blockcount = blockcount;
  f->blocksize = blocksize;
  return f;
}

int consel_pcmfifo_write(consel_pcmfifo_t* f, const void* bytes, int length) {
  if (!f || !bytes || length <= 0 || f->full.load() >= f->blockcount) return 0;
  auto* in = static_cast<const uint8_t*>(bytes);
  int taken = 0;
  while (taken < length) {
    int room = f->blocksize - f->fill;
    int rest = length - taken;
    uint8_t* at = f->data + (size_t)f->writeblock * (size_t)f->blocksize + (size_t)f->fill;
    // A rest that exactly fits takes the path below, so fill stays under blocksize. With 16-byte
    // blocks, 20 bytes fill one block and leave fill at 4.
    if (rest < room) {
      memcpy(at, in + taken, (size_t)rest);
      FifoLock g(f);
      f->fill += rest;
      return length;
    }
    memcpy(at, in + taken, (size_t)room);
    taken += room;
    FifoLock g(f);
    f->fill = 0;
    f->writeblock = (f->writeblock + 1) % f->blockcount;
    // With every block full, the write index has come round to the oldest unread block, so copying
    // must end here.
    if (f->full.fetch_add(1) + 1 >= f->blockcount) break;
  }
  return taken;
}

// Hands out a pointer into the ring, not a copy; the block stays the reader's until popblock.
uint8_t* consel_pcmfifo_getblock(consel_pcmfifo_t* f, int* size) {
  if (!f || f->full.load() <= 0) return nullptr;
  if (size) *size = f->blocksize;
  return f->data + (size_t)f->readblock * (size_t)f->blocksize;
}

void consel_pcmfifo_popblock(consel_pcmfifo_t* f) {
  if (!f) return;
  FifoLock g(f);
  // Tested under the lock, so popping an empty FIFO moves nothing.
  if (f->full.load() <= 0) return;
  f->full.fetch_sub(1);
  f->readblock = (f->readblock + 1) % f->blockcount;
}

int consel_pcmfifo_isempty(consel_pcmfifo_t* f) { return f && f->full.load() > 0 ? 0 : 1; }

void consel_pcmfifo_reset(consel_pcmfifo_t* f) {
  if (!f) return;
  FifoLock g(f);
  f->fill = f->writeblock = f->readblock = 0;
  f->full.store(0);
}

void consel_pcmfifo_close(consel_pcmfifo_t* f) {
  if (!f) return;
  pthread_mutex_destroy(&f->mutex);
  free(f->data);
  delete f;
}
