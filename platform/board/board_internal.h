// Inside the board: the unwrapped libc calls (GNU ld --wrap gives every wrapped X a __real_X)
// and the helpers the wrap, the shell and the process table share. The board's own files call
// only __real_ functions for files and processes, never the wrapped names.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "board/board.h"

extern "C" {
int __real_open(const char* path, int flags, ...);
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* f);
int __real_close(int fd);
int __real_stat(const char* path, struct stat* st);
int __real_lstat(const char* path, struct stat* st);
int __real_mkdir(const char* path, mode_t mode);
int __real_unlink(const char* path);
int __real_rmdir(const char* path);
int __real_remove(const char* path);
int __real_rename(const char* from, const char* to);
int __real_kill(pid_t pid, int sig);
int __real_execv(const char* path, char* const argv[]);
int __real_access(const char* path, int mode);
ssize_t __real_read(int fd, void* buf, size_t len);
ssize_t __real_readlink(const char* path, char* buf, size_t len);
}

// How the last component of a path is taken when a symbolic link: followed (stat, open) or the
// link itself (lstat, unlink, rename, mkdir).
enum BoardFollow : int { BOARD_FOLLOW = 1, BOARD_NOFOLLOW = 0 };

// Normalises an absolute device path lexically ("//", ".", ".."). Returns 1 for a device path
// (out set), 0 for a host path, -1 for a device path that leaves the device tree.
int board_normalise(const char* path, std::string& out);
// Resolves a device path (normalised) inside the root: symbolic links are taken as if the root
// were "/", so no link leads out of it. out is the host path. 0 or -1 with errno.
int board_resolve(const std::string& device_path, BoardFollow follow, std::string& out);
// board_route with the follow rule of the call; "/dev/mem" is made (sparse) on the way.
BoardRoute board_route_call(const char* path, BoardFollow follow, std::string& out, const board_model** model);

// Runs call with the path the real function is to see: host paths unchanged, device paths as
// their host path inside the root. Model nodes answer fail with errno model_errno; refused
// paths answer fail (errno from the routing).
template <typename R>
R board_on_path(const char* path, BoardFollow follow, R fail, int model_errno, const std::function<R(const char*)>& call) {
  std::string host;
  const board_model* model;
  switch (board_route_call(path, follow, host, &model)) {
    case BOARD_ROUTE_HOST: return call(path);
    case BOARD_ROUTE_ROOT: return call(host.c_str());
    case BOARD_ROUTE_MODEL: errno = model_errno; return fail;
    default: return fail;
  }
}

// Models: the claim of a normalised device path, and the table of descriptors they handed out.
const board_model* board_model_find(const std::string& device_path);
void board_model_fd_add(int fd, const board_model* model);
const board_model* board_model_fd_find(int fd);
void board_model_fd_drop(int fd);
// The read hook of the model that handed out fd, or null (fast while no hooked fd is open).
ssize_t (*board_model_fd_read_hook(int fd))(int, void*, size_t);
void board_models_setup(const char* root);

// Helpers for files the board keeps under the root.
int board_mkdirs(const std::string& host_dir);
std::string board_read_text(const std::string& host_path);
int board_append_text(const std::string& host_path, const std::string& text);
int board_unlink_tree(const std::string& host_path);

// Processes: the pids this device started and that still are those processes.
std::string board_proc_start_time(pid_t pid);
bool board_proc_is_device(pid_t pid);
void board_proc_end_all();
