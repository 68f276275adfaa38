// Inside the video builders: queuing a command or a reply of the current module.
#pragma once

#include <cstdint>
#include <cstring>

#include "soc_cmd.h"
#include "sys/soc_mem.h"

enum class soc_wait : bool { no = false, yes = true };

// Queues a command on the process queue; a synchronous one then waits until its reply was
// queued. 0, or -1 when refused (the payload is freed, nobody waits).
int soc_video_send_command(int32_t type, int32_t owns, int32_t length, void* payload, SOC_Message_Callback done,
                           soc_wait wait);

// Queues payload (owned, may be null) as a reply or indication on the UI queue, then raises
// raise when given. -1 when refused (the payload is freed).
int soc_video_send_reply(int32_t type, int32_t direction, void* payload, int32_t length, tsem_t* raise);

template <typename T>
T* soc_video_new_payload() {
  return static_cast<T*>(SOC_calloc(1, sizeof(T)));
}

// Copies a path into a record field; false (nothing copied) when it does not fit.
template <size_t N>
bool soc_video_copy_path(char (&field)[N], const char* path) {
  size_t n = strnlen(path, N);
  if (n >= N) return false;
  memset(field, 0, N);
  memcpy(field, path, n);
  return true;
}
