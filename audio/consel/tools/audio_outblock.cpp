// Makes or removes the audio output block of the device root in SOC_DEVICE_ROOT, as the outside
// component that owns it would:
//   audio_outblock create MODE   the 28-byte block under the key of "/dev/shm/shmhdmi" (the file
//                                made when missing), word 6 = MODE; an existing block is reused
//   audio_outblock remove        removes the segment (a segment outlives the device root)
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "consel_sharemem.h"

namespace {

int usage() {
  fprintf(stderr, "usage: audio_outblock create MODE | remove\n");
  return 2;
}

key_t block_key(bool make_file) {
  if (make_file) {
    int fd = open(conConselScreenCtlPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  return ftok(conConselScreenCtlPath, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  bool create = strcmp(argv[1], "create") == 0;
  if ((create && argc != 3) || (!create && (strcmp(argv[1], "remove") != 0 || argc != 2))) return usage();
  key_t key = block_key(create);
  if (key == -1) {
    perror("audio_outblock: ftok");
    return 1;
  }
  int id = shmget(key, sizeof(ConselScreenCtl), create ? IPC_CREAT | 0600 : 0);
  if (id == -1) {
    perror("audio_outblock: shmget");
    return 1;
  }
  if (!create) {
    if (shmctl(id, IPC_RMID, nullptr) != 0) {
      perror("audio_outblock: shmctl");
      return 1;
    }
    return 0;
  }
  void* at = shmat(id, nullptr, 0);
  if (at == (void*)-1) {
    perror("audio_outblock: shmat");
    return 1;
  }
  auto* block = static_cast<ConselScreenCtl*>(at);
  block->audio_output = (uint32_t)strtoul(argv[2], nullptr, 0);
  shmdt(at);
  printf("key=0x%08x id=%d mode=%s\n", (unsigned)key, id, argv[2]);
  return 0;
}
