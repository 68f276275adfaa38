// The simulated board: the device root, routing of the device's paths, device models,
// the device shell and the processes the device started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The environment variable that names the device root of this run.
inline constexpr const char* BOARD_ROOT_ENV = "SOC_DEVICE_ROOT";

// The device root ("" when no root is set: every path then passes to the host, no model opens).
const char* board_root();
// Lays out a device root in dir (nand1, nand2, mnt/SD, mnt/OTG, dev/shm, proc/soc, sys, board)
// and makes it this process's root (sets BOARD_ROOT_ENV). 0 on success, -1 with errno.
int board_root_create(const char* dir);

enum BoardRoute : int {
  BOARD_ROUTE_HOST = 0,     // not a device path: out holds the path unchanged
  BOARD_ROUTE_ROOT = 1,     // a device path: out holds its host path inside the root
  BOARD_ROUTE_MODEL = 2,    // a device node claimed by a model (*model set)
  BOARD_ROUTE_REFUSED = 3,  // a device path that leaves the root or names no model (ENOENT)
};

struct board_model;
// Routes a path as the system's code gave it; out receives the host path for HOST and ROOT.
BoardRoute board_route(const char* path, char* out, size_t out_len, const board_model** model);
// The host path of a file inside the device root, e.g. board_root_path("board/shell.log").
int board_root_path(const char* rel, char* out, size_t out_len);

// A device model claims one device path (or, with a trailing '*', every path below a prefix),
// hands out a real descriptor so poll and select work natively, and takes the ioctl calls on it.
struct board_model {
  const char* path;
  int (*open)(const char* path, int flags);                 // a real fd, or -1 with errno
  int (*ioctl)(int fd, unsigned long request, void* arg);   // optional; -1 with errno
  void (*close)(int fd);                                    // optional, before the fd closes
};
void board_model_register(const board_model* model);
// One file per model: BOARD_MODEL(ckc_model) registers the constant record at start-up.
#define BOARD_MODEL(rec)                                                        \
  __attribute__((constructor)) static void board_model_register_##rec() {      \
    board_model_register(&(rec));                                               \
  }

// Names that processes meet by (shared memory, semaphores, System V keys, sockets) as host
// paths inside the root; names with ".." are refused (-1, errno EINVAL).
int board_ipc_path(const char* name, char* out, size_t out_len);

// The device shell: runs one command line of the device inside the root, never a host shell.
// Returns the exit status (127 for a refused command); output (may be null) receives stdout.
int board_shell_run(const char* command, char* output, size_t output_len);

// Processes started by the device; only these may be signalled.
pid_t board_spawn(const char* device_path, char* const argv[]);
int board_kill(pid_t pid, int sig);
