// Named shared memory: one file per block inside the device root, mapped shared by every
// process that opens it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zarnof/zarnof_ipc.h"
#include "zarnof_handle.h"
#include "zarnof_state.h"

namespace {

struct shm_object {
  void* address;
  size_t size;
};

void shm_destroy(void* object) {
  shm_object* shm = static_cast<shm_object*>(object);
  munmap(shm->address, shm->size);
  delete shm;
}

constexpr zar_handle_ops conShmOps = {"shared memory", nullptr, shm_destroy};

// Maps the open file: the whole requested size, which the file must hold (a mapping past the
// end of the file would fault on first touch).
HANDLE shm_map(int fd, DWORD size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || (uint64_t)st.st_size < size) {
    close(fd);
    return 0;
  }
  size_t len = size ? size : (size_t)st.st_size;
  void* address = len ? mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (address == MAP_FAILED) return 0;
  return zar_handle_new(&conShmOps, new shm_object{address, len});
}

}  // namespace

HANDLE CreateShareMemory(LPCWSTR name, DWORD size) {
  char path[PATH_MAX];
  if (zar_knob("shm_fail", 0)) return 0;  // the test tool's failure knob
  if (size == 0 || !zar_name_path(name, path, sizeof path)) return 0;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  fchmod(fd, 0600);  // owner-only, also when an earlier run made it otherwise
  struct stat st;
  if (fstat(fd, &st) != 0 || ((uint64_t)st.st_size < size && ftruncate(fd, size) != 0)) {
    close(fd);
    return 0;
  }
  return shm_map(fd, size);
}

HANDLE OpenShareMemory(LPCWSTR name, DWORD size) {
  char path[PATH_MAX];
  if (!zar_name_path(name, path, sizeof path)) return 0;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  return shm_map(fd, size);
}

LPVOID GetShareMemoryAddress(HANDLE handle) {
  std::shared_ptr<void> object = zar_handle_ref(handle, &conShmOps);
  return object ? static_cast<shm_object*>(object.get())->address : nullptr;
}
