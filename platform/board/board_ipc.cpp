// Names that the processes of one device meet by, taken inside its root so that parallel runs
// never meet: files in the root's /dev/shm (a name given as a /dev/shm path keeps it, any other
// name becomes "ipc.<name>" there), POSIX shared memory and semaphores as Linux names them in
// /dev/shm, System V keys from the routed path, AF_UNIX sockets of device paths in the root.
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/un.h>
#include <unistd.h>

#include "board_internal.h"

extern "C" {
key_t __real_ftok(const char* path, int id);
int __real_bind(int fd, const struct sockaddr* addr, socklen_t len);
int __real_connect(int fd, const struct sockaddr* addr, socklen_t len);
}

namespace {

constexpr char conShmDir[] = "/dev/shm/";

int set_errno(int e) {
  errno = e;
  return -1;
}

// POSIX names as Linux keeps them: shm_open("/x") is /dev/shm/x, sem_open("x") /dev/shm/sem.x.
int posix_path(const char* prefix, const char* name, std::string& out) {
  if (!name) return set_errno(EINVAL);
  while (*name == '/') ++name;
  char path[4096];
  if (board_ipc_path((std::string(conShmDir) + prefix + name).c_str(), path, sizeof path) != 0) return -1;
  out = path;
  return 0;
}

sem_t* map_sem(int fd) {
  void* p = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  __real_close(fd);
  return p == MAP_FAILED ? SEM_FAILED : static_cast<sem_t*>(p);
}

// A new semaphore file appears whole: written under a temporary name, then linked in place.
int create_sem(const std::string& path, mode_t mode, unsigned value) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return -1;
  sem_t sem;
  int rc = sem_init(&sem, 1, value);
  if (rc == 0 && (fchmod(fd, mode) != 0 || write(fd, &sem, sizeof sem) != (ssize_t)sizeof sem)) rc = -1;
  if (rc == 0) rc = link(tmp.c_str(), path.c_str());
  int e = errno;
  __real_unlink(tmp.c_str());
  __real_close(fd);
  errno = e;
  return rc;
}

// An AF_UNIX address whose device path routes into the root, rewritten into out; a host path
// longer than sun_path is reached through the folder's descriptor. dirfd (>= 0) is closed by
// the caller after the call. 0: use out; 1: use the caller's address; -1: refused.
int route_unix(const struct sockaddr* addr, socklen_t len, struct sockaddr_un& out, socklen_t& out_len, int& dirfd) {
  dirfd = -1;
  constexpr size_t off = offsetof(struct sockaddr_un, sun_path);
  if (!addr || addr->sa_family != AF_UNIX || len <= off) return 1;
  const auto* un = reinterpret_cast<const struct sockaddr_un*>(addr);
  if (un->sun_path[0] == '\0') return 1;  // abstract names do not name files
  std::string name(un->sun_path, strnlen(un->sun_path, std::min<size_t>(len - off, sizeof un->sun_path)));
  std::string host;
  switch (board_route_call(name.c_str(), BOARD_NOFOLLOW, host, nullptr)) {
    case BOARD_ROUTE_HOST: return 1;
    case BOARD_ROUTE_ROOT: break;
    case BOARD_ROUTE_MODEL: return set_errno(ECONNREFUSED);
    default: return -1;
  }
  memset(&out, 0, sizeof out);
  out.sun_family = AF_UNIX;
  std::string path = host;
  if (path.size() >= sizeof out.sun_path) {
    size_t slash = host.rfind('/');
    dirfd = __real_open(host.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    path = "/proc/self/fd/" + std::to_string(dirfd) + host.substr(slash);
    if (path.size() >= sizeof out.sun_path) {
      __real_close(dirfd);
      dirfd = -1;
      return set_errno(ENAMETOOLONG);
    }
  }
  memcpy(out.sun_path, path.c_str(), path.size() + 1);
  out_len = socklen_t(off + path.size() + 1);
  return 0;
}

int unix_call(int fd, const struct sockaddr* addr, socklen_t len,
              int (*real)(int, const struct sockaddr*, socklen_t)) {
  struct sockaddr_un routed;
  socklen_t routed_len = 0;
  int dirfd;
  int how = route_unix(addr, len, routed, routed_len, dirfd);
  if (how < 0) return -1;
  if (how == 1) return real(fd, addr, len);
  int rc = real(fd, reinterpret_cast<struct sockaddr*>(&routed), routed_len);
  int e = errno;
  if (dirfd >= 0) __real_close(dirfd);
  errno = e;
  return rc;
}

}  // namespace

int board_ipc_path(const char* name, char* out, size_t out_len) {
  if (!name || !*name || !*board_root() || strstr(name, "..")) {
    errno = EINVAL;
    return -1;
  }
  bool shm_path = strncmp(name, conShmDir, sizeof conShmDir - 1) == 0;
  const char* rest = shm_path ? name + sizeof conShmDir - 1 : name;
  if (!*rest || (shm_path && strchr(rest, '/'))) {
    errno = EINVAL;
    return -1;
  }
  int n = snprintf(out, out_len, "%s/dev/shm/%s", board_root(), shm_path ? "" : "ipc.");
  if (n < 0 || (size_t)n >= out_len) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Other names are flat: a '/' inside them is kept out of the directory tree.
  for (const char* p = rest; *p; ++p) {
    if ((size_t)n + 1 >= out_len) {
      errno = ENAMETOOLONG;
      return -1;
    }
    out[n++] = *p == '/' ? '%' : *p;
  }
  out[n] = '\0';
  return 0;
}

extern "C" {

int __wrap_shm_open(const char* name, int flags, mode_t mode) {
  std::string path;
  if (posix_path("", name, path) != 0) return -1;
  return __real_open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

int __wrap_shm_unlink(const char* name) {
  std::string path;
  if (posix_path("", name, path) != 0) return -1;
  return __real_unlink(path.c_str());
}

// A named semaphore is a process-shared sem_t in a file of the root, mapped shared.
sem_t* __wrap_sem_open(const char* name, int flags, ...) {
  mode_t mode = 0;
  unsigned value = 0;
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = (mode_t)va_arg(ap, int);
    value = va_arg(ap, unsigned);
    va_end(ap);
  }
  std::string path;
  if (posix_path("sem.", name, path) != 0) return SEM_FAILED;
  for (int tries = 0; tries < 100; ++tries) {
    if (!(flags & O_EXCL)) {
      int fd = __real_open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) return map_sem(fd);
      if (errno != ENOENT || !(flags & O_CREAT)) return SEM_FAILED;
    }
    if (create_sem(path, mode, value) == 0) {
      int fd = __real_open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      return fd < 0 ? SEM_FAILED : map_sem(fd);
    }
    if (errno != EEXIST || (flags & O_EXCL)) return SEM_FAILED;
  }
  errno = EAGAIN;
  return SEM_FAILED;
}

int __wrap_sem_close(sem_t* sem) { return munmap(sem, sizeof(sem_t)); }

int __wrap_sem_unlink(const char* name) {
  std::string path;
  if (posix_path("sem.", name, path) != 0) return -1;
  return __real_unlink(path.c_str());
}

key_t __wrap_ftok(const char* path, int id) {
  return board_on_path<key_t>(path, BOARD_FOLLOW, -1, ENOENT, [&](const char* p) { return __real_ftok(p, id); });
}

int __wrap_bind(int fd, const struct sockaddr* addr, socklen_t len) {
  bool uevent;
  int rc = board_uevent_bind_hook(fd, addr, len, &uevent);
  return uevent ? rc : unix_call(fd, addr, len, __real_bind);
}

int __wrap_connect(int fd, const struct sockaddr* addr, socklen_t len) { return unix_call(fd, addr, len, __real_connect); }

}  // extern "C"
