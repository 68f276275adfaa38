// The handle table of this process: a 32-bit handle names one object of one kind. Each area of
// the library (shared memory, semaphores, threads ...) registers its objects with its own ops.
#pragma once

#include <memory>

#include "zarnof/zarnof_types.h"

struct zar_handle_ops {
  const char* kind;
  // Waits on the object; null when the kind cannot be waited on (WAIT_FAILED).
  DWORD (*wait)(void* object, DWORD milliseconds);
  // Frees the object once its handle is closed and no call is still using it.
  void (*destroy)(void* object);
};

// A new handle for object (owned by the table from here on); 0 when the table is full, in
// which case the object is destroyed.
HANDLE zar_handle_new(const zar_handle_ops* ops, void* object);
// The object of handle when it is of that kind, kept alive while the result is held; null
// otherwise. ops null accepts any kind.
std::shared_ptr<void> zar_handle_ref(HANDLE handle, const zar_handle_ops* ops);
// The ops of a handle's object, null for an unknown handle.
const zar_handle_ops* zar_handle_kind(HANDLE handle);

// A wide name of the platform as UTF-8 in out (bounded); false for an empty or too long name.
bool zar_name_utf8(LPCWSTR name, char* out, size_t out_len);
// The host path of a named object inside the device root; false when the name is refused.
bool zar_name_path(LPCWSTR name, char* out, size_t out_len);
