// System V shared memory by the key of a path (ftok (path, 0)); attached, never created.
#pragma once

#include <cstddef>
#include <cstdint>

// The audio output block that a component outside the system writes: seven 32-bit words, of
// which only word 6, the audio output mode, is read (2 and 3 the two S/PDIF modes).
struct ConselScreenCtl {
  uint32_t words[6];
  uint32_t audio_output;
};
static_assert(sizeof(ConselScreenCtl) == 28 && offsetof(ConselScreenCtl, audio_output) == 24);
inline constexpr const char* conConselScreenCtlPath = "/dev/shm/shmhdmi";

// The address of the segment of that key, attached, with its id in *id; 0 when the key or the
// segment cannot be had (a missing segment is not created: its writer makes it).
void* consel_os_sharemem_access(const char* path, int size, int* id);
void consel_os_sharemem_diaccess(void* address);
void consel_os_sharemem_destroy(int id);
