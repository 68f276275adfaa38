// The handle table: slots with a generation count, so that a closed handle never names the
// object that later takes its slot.
#include "zarnof_handle.h"

#include <cstdio>
#include <mutex>

#include "board/board.h"
#include "zarnof/zarnof_ipc.h"

namespace {

// The low 10 bits of a handle are the slot and the upper 22 the generation: slot 3 in generation 2
// gives 2 * 1024 + 3 = 2051.
constexpr unsigned conSlotBits = 10;
constexpr unsigned conSlots = 1u << conSlotBits;

// A slot is free when ops is null. The generation outlives the object, so that the next user of
// the slot gets a different handle.
struct handle_slot {
  const zar_handle_ops* ops = nullptr;
  std::shared_ptr<void> object;
  uint32_t generation = 0;
};

std::mutex g_handle_lock;
handle_slot g_handle_slots[conSlots];

// Slot 0 is never used, so no handle is 0.
bool handle_split(HANDLE h, unsigned* slot, uint32_t* generation) {
  *slot = h & (conSlots - 1);
  *generation = h >> conSlotBits;
  return *slot != 0 && *slot < conSlots;
}

}  // namespace

HANDLE zar_handle_new(const zar_handle_ops* ops, void* object) {
  // Ownership is taken before the search, so a full table destroys the object on return. Being
  // declared before the lock, it is released after the mutex is.
  std::shared_ptr<void> owned(object, ops->destroy);
  std::lock_guard<std::mutex> lock(g_handle_lock);
  for (unsigned i = 1; i < conSlots; ++i) {
    handle_slot& s = g_handle_slots[i];
    if (s.ops) continue;
    // The generation wraps within 22 bits and skips 0, so 4194303 is followed by 1.
    s.generation = (s.generation + 1) & ((1u << (32 - conSlotBits)) - 1);
    if (s.generation == 0) s.generation = 1;
    s.ops = ops;
    s.object = std::move(owned);
    return (s.generation << conSlotBits) | i;
  }
  printf("%s(%d) : error : handle table full \n", __func__, __LINE__);
  return 0;
}

std::shared_ptr<void> zar_handle_ref(HANDLE handle, const zar_handle_ops* ops) {
  unsigned slot;
  uint32_t generation;
  if (!handle_split(handle, &slot, &generation)) return nullptr;
  std::lock_guard<std::mutex> lock(g_handle_lock);
  const handle_slot& s = g_handle_slots[slot];
  if (!s.ops || s.generation != generation || (ops && s.ops != ops)) return nullptr;
  // The copied reference keeps the object alive after the lock is dropped, even if the handle is
  // closed meanwhile.
  return s.object;
}

const zar_handle_ops* zar_handle_kind(HANDLE handle) {
  unsigned slot;
  uint32_t generation;
  if (!handle_split(handle, &slot, &generation)) return nullptr;
  std::lock_guard<std::mutex> lock(g_handle_lock);
  const handle_slot& s = g_handle_slots[slot];
  return s.generation == generation ? s.ops : nullptr;
}

BOOL CloseHandle(HANDLE handle) {
  unsigned slot;
  uint32_t generation;
  if (!handle_split(handle, &slot, &generation)) return FALSE;
  // Declared outside the locked block, so destroy runs with the mutex free and may itself use the
  // handle table.
  std::shared_ptr<void> last;
  {
    std::lock_guard<std::mutex> lock(g_handle_lock);
    handle_slot& s = g_handle_slots[slot];
    // A second close of the same handle ends here, as the first one cleared ops.
    if (!s.ops || s.generation != generation) return FALSE;
    last = std::move(s.object);
    s.ops = nullptr;
  }
  return TRUE;  // the object goes when the last call that uses it returns
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const zar_handle_ops* ops = zar_handle_kind(handle);
  // The wait runs without the table lock, and this reference keeps its object alive if another
  // thread closes the handle.
  std::shared_ptr<void> object = zar_handle_ref(handle, ops);
  if (!object || !ops->wait) return WAIT_FAILED;
  return ops->wait(object.get(), milliseconds);
}

bool zar_name_utf8(LPCWSTR name, char* out, size_t out_len) {
  if (!name || !name[0] || out_len == 0) return false;
  size_t n = 0;
  for (const WCHAR* p = name; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;  // a lone surrogate names nothing
    }
    char buf[4];
    size_t len;
    if (c < 0x80) {
      buf[0] = (char)c;
      len = 1;
    } else if (c < 0x800) {
      buf[0] = (char)(0xC0 | (c >> 6));
      buf[1] = (char)(0x80 | (c & 0x3F));
      len = 2;
    } else if (c < 0x10000) {
      buf[0] = (char)(0xE0 | (c >> 12));
      buf[1] = (char)(0x80 | ((c >> 6) & 0x3F));
      buf[2] = (char)(0x80 | (c & 0x3F));
      len = 3;
    } else {
      buf[0] = (char)(0xF0 | (c >> 18));
      buf[1] = (char)(0x80 | ((c >> 12) & 0x3F));
      buf[2] = (char)(0x80 | ((c >> 6) & 0x3F));
      buf[3] = (char)(0x80 | (c & 0x3F));
      len = 4;
    }
    // One byte is kept for the terminator. A name that does not fit is refused, not cut, and out
    // is then left without a terminator.
    if (n + len >= out_len) return false;
    for (size_t i = 0; i < len; ++i) out[n++] = buf[i];
  }
  out[n] = '\0';
  return true;
}

bool zar_name_path(LPCWSTR name, char* out, size_t out_len) {
  char utf8[1024];
  if (!zar_name_utf8(name, utf8, sizeof utf8)) return false;
  return board_ipc_path(utf8, out, out_len) == 0;
}
