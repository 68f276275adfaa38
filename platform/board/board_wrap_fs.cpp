// The wrap of the libc file calls of the device's code (GNU ld --wrap, see CMakeLists.txt):
// every path is routed at the call (board_route_call); the caller's memory is never rewritten.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mntent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include "board_internal.h"

using DirFilter = int (*)(const struct dirent*);
using DirCompare = int (*)(const struct dirent**, const struct dirent**);
using DirFilter64 = int (*)(const struct dirent64*);
using DirCompare64 = int (*)(const struct dirent64**, const struct dirent64**);

extern "C" {
// The linker binds each __real_ name to the libc function that the matching __wrap_ function
// replaces. C linkage carries no parameter types, so a signature that differs from libc's still
// links and then passes wrong arguments; keep these declarations exact.
int __real_open64(const char* path, int flags, ...);
int __real_openat(int dirfd, const char* path, int flags, ...);
int __real_openat64(int dirfd, const char* path, int flags, ...);
FILE* __real_fopen64(const char* path, const char* mode);
FILE* __real_freopen(const char* path, const char* mode, FILE* f);
FILE* __real_freopen64(const char* path, const char* mode, FILE* f);
int __real_stat64(const char* path, struct stat64* st);
int __real_lstat64(const char* path, struct stat64* st);
int __real_fstatat(int dirfd, const char* path, struct stat* st, int flags);
int __real_fstatat64(int dirfd, const char* path, struct stat64* st, int flags);
int __real___xstat(int ver, const char* path, struct stat* st);
int __real___lxstat(int ver, const char* path, struct stat* st);
int __real___xstat64(int ver, const char* path, struct stat64* st);
int __real___lxstat64(int ver, const char* path, struct stat64* st);
int __real___fxstatat(int ver, int dirfd, const char* path, struct stat* st, int flags);
int __real___fxstatat64(int ver, int dirfd, const char* path, struct stat64* st, int flags);
int __real_statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st);
int __real_access(const char* path, int mode);
int __real_faccessat(int dirfd, const char* path, int mode, int flags);
DIR* __real_opendir(const char* path);
int __real_scandir(const char* dir, struct dirent*** list, DirFilter filter, DirCompare compare);
int __real_scandir64(const char* dir, struct dirent64*** list, DirFilter64 filter, DirCompare64 compare);
int __real_rename(const char* from, const char* to);
int __real_truncate(const char* path, off_t len);
int __real_truncate64(const char* path, off64_t len);
int __real_statvfs(const char* path, struct statvfs* st);
int __real_statvfs64(const char* path, struct statvfs64* st);
int __real_statfs(const char* path, struct statfs* st);
int __real_statfs64(const char* path, struct statfs64* st);
char* __real_realpath(const char* path, char* resolved);
int __real_chmod(const char* path, mode_t mode);
int __real_chdir(const char* path);
int __real_mkfifo(const char* path, mode_t mode);
int __real_utime(const char* path, const struct utimbuf* times);
int __real_utimes(const char* path, const struct timeval times[2]);
FILE* __real_setmntent(const char* path, const char* mode);
int __real_ioctl(int fd, unsigned long request, ...);
}

namespace {

// The present callback is optional, and a model without one counts as present at all times. When
// the callback returns 0 this sets ENOENT itself, so callers only have to return their own failure
// value.
bool model_present(const board_model* m, const std::string& dev) {
  if (m->present && !m->present(dev.c_str())) {
    errno = ENOENT;
    return false;
  }
  return true;
}

// A model's node looks like a character device to stat.
template <typename S>
int model_stat(const board_model* m, const std::string& dev, S* st) {
  if (!model_present(m, dev)) return -1;
  // Zeroing first gives every field not set below a defined value, so size, times, owner and
  // device numbers read as 0. The mode comes out as octal 020660: a character device, readable and
  // writable by owner and group.
  memset(st, 0, sizeof *st);
  st->st_mode = S_IFCHR | 0660;
  st->st_nlink = 1;
  // The inode number is derived from the device path, so repeated calls in one process agree on
  // it. The mask keeps 31 bits, which fits even a 32-bit ino_t.
  st->st_ino = std::hash<std::string>{}(dev) & 0x7fffffff;
  st->st_blksize = 4096;
  return 0;
}

// stat, lstat, fstatat and their 64-bit twins: follow decides lstat or stat.
template <typename S>
int stat_any(const char* path, BoardFollow follow, S* st, const std::function<int(const char*, S*)>& real) {
  // S cannot be deduced through the std::function parameter from a lambda or a plain function,
  // which is why callers spell out stat_any<struct stat> or stat_any<struct stat64>.
  std::string host;
  const board_model* model;
  switch (board_route_call(path, follow, host, &model)) {
    case BOARD_ROUTE_HOST: return real(path, st);
    case BOARD_ROUTE_ROOT: return real(host.c_str(), st);
    // For a model, host holds the normalised device path and not a host path, so it goes to the
    // model and must never be handed to libc.
    case BOARD_ROUTE_MODEL: return model_stat(model, host, st);
    // A refused route has already set errno, so the failure value is all that is left to return.
    // The other routing switches here rely on the same rule.
    default: return -1;
  }
}

// Opens a node through its model and records the descriptor, which is how the close, ioctl and
// read wraps later find the model again. A failed open adds no entry and leaves the model's errno
// for the caller.
int open_model(const board_model* m, const std::string& dev, int flags) {
  if (!model_present(m, dev)) return -1;
  int fd = m->open(dev.c_str(), flags);
  if (fd >= 0) board_model_fd_add(fd, m);
  return fd;
}

// open, open64, openat, openat64, creat: host paths go to the real call unchanged.
int open_any(int dirfd, const char* path, int flags, mode_t mode, bool at, bool large) {
  // A relative path belongs to dirfd, so it skips routing and goes to libc as it came, and so does
  // a null path. The test applies to the openat family only: plain open routes relative paths too.
  if (at && (!path || path[0] != '/')) {
    return large ? __real_openat64(dirfd, path, flags, mode) : __real_openat(dirfd, path, flags, mode);
  }
  // An exclusive create must fail when the last component is a link, even a dangling one.
  // Following that link here would hide it and create its target, so O_CREAT with O_EXCL is routed
  // like O_NOFOLLOW.
  BoardFollow follow = (flags & O_NOFOLLOW) || ((flags & O_CREAT) && (flags & O_EXCL)) ? BOARD_NOFOLLOW : BOARD_FOLLOW;
  std::string host;
  const board_model* model;
  switch (board_route_call(path, follow, host, &model)) {
    case BOARD_ROUTE_HOST:
      if (at) return large ? __real_openat64(dirfd, path, flags, mode) : __real_openat(dirfd, path, flags, mode);
      return large ? __real_open64(path, flags, mode) : __real_open(path, flags, mode);
    case BOARD_ROUTE_ROOT:
      // The walk resolved every link; O_NOFOLLOW keeps a link made since from leading out.
      if (!(flags & O_PATH)) flags |= O_NOFOLLOW;
      // The routed path replaces the caller's, and dirfd is not needed because only absolute paths
      // of the openat family get this far. O_PATH is left out of the step above because O_PATH
      // with O_NOFOLLOW opens a link itself instead of failing on it.
      return __real_open(host.c_str(), flags, mode);
    case BOARD_ROUTE_MODEL: return open_model(model, host, flags);
    default: return -1;
  }
}

// Reads the optional mode argument only when the flags promise one, since reading an argument that
// was not passed is undefined. O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is
// compared: plain O_DIRECTORY gives a nonzero AND but not O_TMPFILE, and yields mode 0. After this
// call the caller may only va_end its list.
mode_t open_mode(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

// Turns an fopen mode into open flags for a model, which has no stream call of its own. "r" gives
// O_RDONLY, "w" gives O_WRONLY with O_CREAT and O_TRUNC, and "a+" gives O_RDWR with O_CREAT and
// O_APPEND. Expects a non-null mode.
int fopen_flags(const char* mode) {
  int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
  // The access mode is a small number and not a set of bits: O_WRONLY is 1 and O_RDWR is 2 on
  // Linux, so O_WRONLY has to be cleared first or "w+" would end up as 3.
  if (strchr(mode, '+')) flags = (flags & ~O_WRONLY) | O_RDWR;
  return flags;
}

// Host and root paths go through the libc call the caller supplies; a model's path is opened by
// the model and its descriptor then wrapped in a stream. On success the stream owns that
// descriptor, and fclose releases both.
FILE* fopen_any(const char* path, const char* mode, const std::function<FILE*(const char*)>& real) {
  std::string host;
  const board_model* model;
  switch (board_route_call(path, BOARD_FOLLOW, host, &model)) {
    case BOARD_ROUTE_HOST: return real(path);
    case BOARD_ROUTE_ROOT: return real(host.c_str());
    case BOARD_ROUTE_MODEL: {
      int fd = open_model(model, host, fopen_flags(mode));
      if (fd < 0) return nullptr;
      FILE* f = fdopen(fd, mode);
      if (!f) {
        // Without a stream nobody else would release the descriptor, so it is undone here. The
        // cleanup calls may change errno, so the reason fdopen gave is saved and put back.
        // __real_close is used because the table entry and the model's close have been dealt with
        // by then.
        int e = errno;
        board_model_fd_drop(fd);
        if (model->close) model->close(fd);
        __real_close(fd);
        errno = e;
      }
      return f;
    }
    default: return nullptr;
  }
}

// Maps the flags of the *at calls to a routing choice. It returns int, hence the casts to
// BoardFollow at the calls. The flags still go to the real call as well, so a last link that was
// left unresolved is treated there as the caller asked.
int follow_of(int at_flags) { return at_flags & AT_SYMLINK_NOFOLLOW ? BOARD_NOFOLLOW : BOARD_FOLLOW; }

}  // namespace

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  // The mode has to be read here, because a variadic function can pass its extra arguments on only
  // through a va_list or as values already taken out.
  mode_t mode = open_mode(flags, ap);
  va_end(ap);
  return open_any(AT_FDCWD, path, flags, mode, false, false);
}

int __wrap_open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = open_mode(flags, ap);
  va_end(ap);
  return open_any(AT_FDCWD, path, flags, mode, false, true);
}

int __wrap_openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = open_mode(flags, ap);
  va_end(ap);
  return open_any(dirfd, path, flags, mode, true, false);
}

int __wrap_openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = open_mode(flags, ap);
  va_end(ap);
  return open_any(dirfd, path, flags, mode, true, true);
}

// The fortified entry points, for a library built with _FORTIFY_SOURCE all the same.
int __wrap___open_2(const char* path, int flags) { return open_any(AT_FDCWD, path, flags, 0, false, false); }
// The two-argument form carries no mode, so 0 is passed on.
int __wrap___open64_2(const char* path, int flags) { return open_any(AT_FDCWD, path, flags, 0, false, true); }
int __wrap___openat_2(int dirfd, const char* path, int flags) { return open_any(dirfd, path, flags, 0, true, false); }
int __wrap___openat64_2(int dirfd, const char* path, int flags) { return open_any(dirfd, path, flags, 0, true, true); }

int __wrap_creat(const char* path, mode_t mode) {
  // These flags are the standard definition of creat. The mode is a fixed parameter here, so
  // open_mode is not involved.
  return open_any(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, false, false);
}

int __wrap_creat64(const char* path, mode_t mode) {
  return open_any(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, false, true);
}

FILE* __wrap_fopen(const char* path, const char* mode) {
  // The lambda captures by reference, which is fine because fopen_any calls it before returning
  // and does not keep it.
  return fopen_any(path, mode, [&](const char* p) { return __real_fopen(p, mode); });
}

FILE* __wrap_fopen64(const char* path, const char* mode) {
  return fopen_any(path, mode, [&](const char* p) { return __real_fopen64(p, mode); });
}

FILE* __wrap_freopen(const char* path, const char* mode, FILE* f) {
  // A null path asks libc to change the mode of the stream's current file, so there is nothing to
  // route.
  if (!path) return __real_freopen(path, mode, f);
  return board_on_path<FILE*>(path, BOARD_FOLLOW, nullptr, EACCES, [&](const char* p) { return __real_freopen(p, mode, f); });
}

FILE* __wrap_freopen64(const char* path, const char* mode, FILE* f) {
  if (!path) return __real_freopen64(path, mode, f);
  return board_on_path<FILE*>(path, BOARD_FOLLOW, nullptr, EACCES, [&](const char* p) { return __real_freopen64(p, mode, f); });
}

int __wrap_close(int fd) {
  if (const board_model* m = board_model_fd_find(fd)) {
    // The entry is dropped before the descriptor is closed. Once closed, the number can be handed
    // to an open in another thread, and a late drop would remove that new descriptor's entry. The
    // model's close also needs the descriptor still open.
    board_model_fd_drop(fd);
    if (m->close) m->close(fd);
  }
  return __real_close(fd);
}

int __wrap_fclose(FILE* f) {
  // fclose closes the descriptor inside libc, where the close wrap does not reach, so the model is
  // released here. A null stream, or one without a descriptor such as a memory stream, gives -1
  // and skips the lookup.
  int fd = f ? fileno(f) : -1;
  if (const board_model* m = fd >= 0 ? board_model_fd_find(fd) : nullptr) {
    board_model_fd_drop(fd);
    if (m->close) m->close(fd);
  }
  return __real_fclose(f);
}

int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  // The argument is taken as a pointer whatever the request means; a request that passes a plain
  // value, such as the backlight's brightness, carries it in the same slot.
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (const board_model* m = board_model_fd_find(fd)) {
    if (m->ioctl) return m->ioctl(fd, request, arg);
    // A model without an ioctl handler answers ENOTTY, as Linux does for a descriptor that has no
    // such request. The request does not fall through to the file behind the descriptor.
    errno = ENOTTY;
    return -1;
  }
  return __real_ioctl(fd, request, arg);
}

ssize_t __wrap_read(int fd, void* buf, size_t len) {
  // A model's read hook takes over completely, including the return value and errno. A hook that
  // wants the descriptor's own data has to call __real_read, since a wrapped read on the same
  // descriptor would come back here and recurse.
  if (auto hook = board_model_fd_read_hook(fd)) return hook(fd, buf, len);
  return __real_read(fd, buf, len);
}

int __wrap_stat(const char* path, struct stat* st) {
  return stat_any<struct stat>(path, BOARD_FOLLOW, st, __real_stat);
}
int __wrap_lstat(const char* path, struct stat* st) {
  return stat_any<struct stat>(path, BOARD_NOFOLLOW, st, __real_lstat);
}
int __wrap_stat64(const char* path, struct stat64* st) {
  return stat_any<struct stat64>(path, BOARD_FOLLOW, st, __real_stat64);
}
int __wrap_lstat64(const char* path, struct stat64* st) {
  return stat_any<struct stat64>(path, BOARD_NOFOLLOW, st, __real_lstat64);
}

int __wrap_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  // An empty path also takes this exit, which keeps AT_EMPTY_PATH working on dirfd. Past this
  // point the path is absolute, so the lambda can pass AT_FDCWD.
  if (!path || path[0] != '/') return __real_fstatat(dirfd, path, st, flags);
  return stat_any<struct stat>(path, (BoardFollow)follow_of(flags), st,
                               [&](const char* p, struct stat* s) { return __real_fstatat(AT_FDCWD, p, s, flags); });
}

int __wrap_fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  if (!path || path[0] != '/') return __real_fstatat64(dirfd, path, st, flags);
  return stat_any<struct stat64>(path, (BoardFollow)follow_of(flags), st,
                                 [&](const char* p, struct stat64* s) { return __real_fstatat64(AT_FDCWD, p, s, flags); });
}

// The versioned entry points of objects built against older headers.
int __wrap___xstat(int ver, const char* path, struct stat* st) {
  // The lambda carries ver along, so stat_any needs to know nothing about the versioned interface.
  return stat_any<struct stat>(path, BOARD_FOLLOW, st, [&](const char* p, struct stat* s) { return __real___xstat(ver, p, s); });
}
int __wrap___lxstat(int ver, const char* path, struct stat* st) {
  return stat_any<struct stat>(path, BOARD_NOFOLLOW, st, [&](const char* p, struct stat* s) { return __real___lxstat(ver, p, s); });
}
int __wrap___xstat64(int ver, const char* path, struct stat64* st) {
  return stat_any<struct stat64>(path, BOARD_FOLLOW, st, [&](const char* p, struct stat64* s) { return __real___xstat64(ver, p, s); });
}
int __wrap___lxstat64(int ver, const char* path, struct stat64* st) {
  return stat_any<struct stat64>(path, BOARD_NOFOLLOW, st, [&](const char* p, struct stat64* s) { return __real___lxstat64(ver, p, s); });
}
int __wrap___fxstatat(int ver, int dirfd, const char* path, struct stat* st, int flags) {
  if (!path || path[0] != '/') return __real___fxstatat(ver, dirfd, path, st, flags);
  return stat_any<struct stat>(path, (BoardFollow)follow_of(flags), st,
                               [&](const char* p, struct stat* s) { return __real___fxstatat(ver, AT_FDCWD, p, s, flags); });
}
int __wrap___fxstatat64(int ver, int dirfd, const char* path, struct stat64* st, int flags) {
  if (!path || path[0] != '/') return __real___fxstatat64(ver, dirfd, path, st, flags);
  return stat_any<struct stat64>(path, (BoardFollow)follow_of(flags), st,
                                 [&](const char* p, struct stat64* s) { return __real___fxstatat64(ver, AT_FDCWD, p, s, flags); });
}

int __wrap_statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) {
  if (!path || path[0] != '/') return __real_statx(dirfd, path, flags, mask, st);
  std::string host;
  const board_model* model;
  switch (board_route_call(path, (BoardFollow)follow_of(flags), host, &model)) {
    case BOARD_ROUTE_HOST: return __real_statx(dirfd, path, flags, mask, st);
    case BOARD_ROUTE_ROOT: return __real_statx(AT_FDCWD, host.c_str(), flags, mask, st);
    case BOARD_ROUTE_MODEL:
      if (!model_present(model, host)) return -1;
      memset(st, 0, sizeof *st);
      // stx_mask tells the caller which fields are filled in, whatever the mask argument asked
      // for. Only type, mode and link count are claimed for a model; the rest stays zero.
      st->stx_mask = STATX_TYPE | STATX_MODE | STATX_NLINK;
      st->stx_mode = S_IFCHR | 0660;
      st->stx_nlink = 1;
      return 0;
    default: return -1;
  }
}

int __wrap_access(const char* path, int mode) {
  std::string host;
  const board_model* model;
  switch (board_route_call(path, BOARD_FOLLOW, host, &model)) {
    case BOARD_ROUTE_HOST: return __real_access(path, mode);
    case BOARD_ROUTE_ROOT: return __real_access(host.c_str(), mode);
    // For a model only presence is checked. The requested mode is not consulted, so R_OK and W_OK
    // get the same answer as F_OK.
    case BOARD_ROUTE_MODEL: return model_present(model, host) ? 0 : -1;
    default: return -1;
  }
}

int __wrap_faccessat(int dirfd, const char* path, int mode, int flags) {
  if (!path || path[0] != '/') return __real_faccessat(dirfd, path, mode, flags);
  std::string host;
  const board_model* model;
  switch (board_route_call(path, (BoardFollow)follow_of(flags), host, &model)) {
    case BOARD_ROUTE_HOST: return __real_faccessat(dirfd, path, mode, flags);
    case BOARD_ROUTE_ROOT: return __real_faccessat(AT_FDCWD, host.c_str(), mode, flags);
    case BOARD_ROUTE_MODEL: return model_present(model, host) ? 0 : -1;
    default: return -1;
  }
}

DIR* __wrap_opendir(const char* path) {
  return board_on_path<DIR*>(path, BOARD_FOLLOW, nullptr, ENOTDIR, __real_opendir);
}

int __wrap_scandir(const char* dir, struct dirent*** list, DirFilter filter, DirCompare compare) {
  // Only the directory path is changed. The list is allocated by libc and belongs to the caller,
  // who frees each entry and the array as after a plain scandir.
  return board_on_path<int>(dir, BOARD_FOLLOW, -1, ENOTDIR, [&](const char* p) { return __real_scandir(p, list, filter, compare); });
}

int __wrap_scandir64(const char* dir, struct dirent64*** list, DirFilter64 filter, DirCompare64 compare) {
  return board_on_path<int>(dir, BOARD_FOLLOW, -1, ENOTDIR, [&](const char* p) { return __real_scandir64(p, list, filter, compare); });
}

int __wrap_mkdir(const char* path, mode_t mode) {
  // The last component is not followed, because mkdir on an existing link has to report EEXIST and
  // not create the link's target.
  return board_on_path<int>(path, BOARD_NOFOLLOW, -1, EEXIST, [&](const char* p) { return __real_mkdir(p, mode); });
}

int __wrap_mkfifo(const char* path, mode_t mode) {
  return board_on_path<int>(path, BOARD_NOFOLLOW, -1, EEXIST, [&](const char* p) { return __real_mkfifo(p, mode); });
}

int __wrap_rmdir(const char* path) { return board_on_path<int>(path, BOARD_NOFOLLOW, -1, ENOTDIR, __real_rmdir); }
// Removal acts on the link itself; following it here would delete the target and leave the link
// behind.
int __wrap_unlink(const char* path) { return board_on_path<int>(path, BOARD_NOFOLLOW, -1, EACCES, __real_unlink); }
int __wrap_remove(const char* path) { return board_on_path<int>(path, BOARD_NOFOLLOW, -1, EACCES, __real_remove); }

// The device's sync() flushes the device root's file system only, never the whole host.
void __wrap_sync(void) {
  // Without a root there is nothing to flush, and the call returns without falling back to the
  // host's sync.
  const char* root = board_root();
  if (!root || !*root) return;
  // The root is a host path, so it is opened with the real call and not routed again. sync returns
  // nothing, so a failed open ends quietly. syncfs needs only a descriptor on the file system, and
  // a read-only directory provides one.
  int fd = __real_open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncfs(fd);
  __real_close(fd);
}
int __wrap_chdir(const char* path) { return board_on_path<int>(path, BOARD_FOLLOW, -1, ENOTDIR, __real_chdir); }

int __wrap_rename(const char* from, const char* to) {
  // The routing of the second path is nested in the callback of the first, so both host paths are
  // alive when the real rename runs, and nothing is renamed unless both were routed. Neither last
  // link is followed, since rename moves or replaces links themselves.
  return board_on_path<int>(from, BOARD_NOFOLLOW, -1, EACCES, [&](const char* f) {
    return board_on_path<int>(to, BOARD_NOFOLLOW, -1, EACCES, [&](const char* t) { return __real_rename(f, t); });
  });
}

int __wrap_truncate(const char* path, off_t len) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EACCES, [&](const char* p) { return __real_truncate(p, len); });
}

int __wrap_truncate64(const char* path, off64_t len) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EACCES, [&](const char* p) { return __real_truncate64(p, len); });
}

int __wrap_statvfs(const char* path, struct statvfs* st) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, ENOSYS, [&](const char* p) { return __real_statvfs(p, st); });
}

int __wrap_statvfs64(const char* path, struct statvfs64* st) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, ENOSYS, [&](const char* p) { return __real_statvfs64(p, st); });
}

int __wrap_statfs(const char* path, struct statfs* st) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, ENOSYS, [&](const char* p) { return __real_statfs(p, st); });
}

int __wrap_statfs64(const char* path, struct statfs64* st) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, ENOSYS, [&](const char* p) { return __real_statfs64(p, st); });
}

int __wrap_chmod(const char* path, mode_t mode) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EPERM, [&](const char* p) { return __real_chmod(p, mode); });
}

int __wrap_utime(const char* path, const struct utimbuf* times) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EPERM, [&](const char* p) { return __real_utime(p, times); });
}

int __wrap_utimes(const char* path, const struct timeval times[2]) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EPERM, [&](const char* p) { return __real_utimes(p, times); });
}

ssize_t __wrap_readlink(const char* path, char* buf, size_t len) {
  // The last link must stay unresolved or there would be nothing left to read. EINVAL is what
  // readlink reports for something that is not a link.
  return board_on_path<ssize_t>(path, BOARD_NOFOLLOW, -1, EINVAL, [&](const char* p) { return __real_readlink(p, buf, len); });
}

// A device path resolves to a device path: the root's prefix never reaches the caller.
char* __wrap_realpath(const char* path, char* resolved) {
  std::string host;
  const board_model* model;
  std::string dev;
  switch (board_route_call(path, BOARD_FOLLOW, host, &model)) {
    case BOARD_ROUTE_HOST: return __real_realpath(path, resolved);
    case BOARD_ROUTE_MODEL:
      if (!model_present(model, host)) return nullptr;
      dev = host;
      break;
    case BOARD_ROUTE_ROOT: {
      char full[PATH_MAX], root[PATH_MAX];
      // Both paths are resolved because the root may itself lie behind a link; comparing a
      // resolved path with an unresolved root would then fail to match.
      if (!__real_realpath(host.c_str(), full) || !__real_realpath(board_root(), root)) return nullptr;
      size_t n = strlen(root);
      // The character after the prefix must end a component. With root "/tmp/dev", n is 8:
      // "/tmp/dev/nand1/a" passes, while "/tmp/dev2/a" shares the 8 characters but has '2' next
      // and gets ENOENT.
      if (strncmp(full, root, n) != 0 || (full[n] != '/' && full[n] != '\0')) {
        errno = ENOENT;
        return nullptr;
      }
      // Cutting the prefix from "/tmp/dev/nand1/a" leaves "/nand1/a". The root itself leaves an
      // empty string, which becomes "/".
      dev = full[n] ? full + n : "/";
      break;
    }
    default: return nullptr;
  }
  // The terminating zero must fit into PATH_MAX bytes too, so a length equal to PATH_MAX is
  // already too long. The check comes before the allocation, so this failure has nothing to free.
  if (dev.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // With a null buffer the result is allocated and the caller frees it, as with libc's realpath. A
  // buffer the caller supplies must hold PATH_MAX bytes.
  if (!resolved && !(resolved = (char*)malloc(PATH_MAX))) return nullptr;
  memcpy(resolved, dev.c_str(), dev.size() + 1);
  return resolved;
}

// setmntent opens its file itself (inside libc): route the path here.
FILE* __wrap_setmntent(const char* path, const char* mode) {
  // For a model's path the stream comes from fdopen instead of setmntent, and the same mode string
  // decides the open flags.
  return fopen_any(path, mode, [&](const char* p) { return __real_setmntent(p, mode); });
}

}  // extern "C"
