// System V shared memory access.
#include "consel_sharemem.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "consel_debug.h"

void* consel_os_sharemem_access(const char* path, int size, int* id) {
  key_t key = ftok(path, 0);
  if (key == -1) {
    xobj_debug_linux_tryerr("os support function:ftok return -1\n");
    return nullptr;
  }
  // Flag 0 opens an existing segment without creating one, and shmget also fails when size exceeds
  // that segment's size.
  int shm = shmget(key, (size_t)size, 0);
  if (shm == -1) {
    xobj_debug_linux_tryerr("os support function:shmget return -1\n");
    return nullptr;
  }
  // Stored before attaching, so *id is already set when shmat fails and null is returned.
  if (id) *id = shm;
  void* at = shmat(shm, nullptr, 0);
  if (at == (void*)-1) {
    xobj_debug_linux_tryerr("os support function:shmat return -1\n");
    return nullptr;
  }
  return at;
}

void consel_os_sharemem_diaccess(void* address) {
  if (shmdt(address) == -1) xobj_debug_linux_tryerr("os support function:shmdt return -1\n");
}

void consel_os_sharemem_destroy(int id) {
  // IPC_RMID marks the segment, which goes away after the last process detaches.
  if (shmctl(id, IPC_RMID, nullptr) == -1) xobj_debug_linux_tryerr("os support function:shmctl return -1\n");
}
