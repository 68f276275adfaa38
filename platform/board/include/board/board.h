// The simulated board: the device root, routing of the device's paths, device models,
// the device shell and the processes the device started.
//
// The device's code never calls these to reach a file: it calls libc ("/nand1/...", "/dev/mem",
// system("sync")) and the board, linked with GNU ld --wrap, routes the call. These functions are
// for the stand-ins (zarnof, models) and for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The environment variable that names the device root of this run.
inline constexpr const char* BOARD_ROOT_ENV = "SOC_DEVICE_ROOT";

// The device root ("" when no root is set: device paths then fail with ENOENT, no model opens,
// host paths pass unchanged).
const char* board_root();
// Lays out a device root in dir (nand1, nand2, mnt/SD, mnt/OTG, dev/shm, proc/soc, sys, board),
// runs every model's setup on it and makes it this process's root (sets BOARD_ROOT_ENV).
// 0 on success, -1 with errno.
int board_root_create(const char* dir);

enum BoardRoute : int {
  BOARD_ROUTE_HOST = 0,     // not a device path (or a host node such as /dev/null): out holds it
  BOARD_ROUTE_ROOT = 1,     // a device path: out holds its host path inside the root
  BOARD_ROUTE_MODEL = 2,    // a device node claimed by a model (*model set, out the device path)
  BOARD_ROUTE_REFUSED = 3,  // a device path that leaves the device tree or names no model (ENOENT)
};

struct board_model;
// Routes a path as the system's code gave it. out receives the path for HOST (unchanged), the
// host path inside the root for ROOT (symbolic links resolved inside the root, the last one
// too), the normalised device path for MODEL. REFUSED sets errno (ENOENT, ENAMETOOLONG).
BoardRoute board_route(const char* path, char* out, size_t out_len, const board_model** model);
// The host path of a file inside the device root, e.g. board_root_path("board/shell.log").
// 0, or -1 with errno (ENOENT without a root, ENAMETOOLONG).
int board_root_path(const char* rel, char* out, size_t out_len);

// A device model claims one device path (or, with a trailing '*', every path below a prefix),
// hands out a real descriptor so poll and select work natively, and takes the ioctl calls on it.
// Only open is required. Models live one per file in platform/board/models/ (see
// docs/architecture.md, "How to add a device model").
struct board_model {
  const char* path;
  int (*open)(const char* path, int flags);                 // a real fd, or -1 with errno
  int (*ioctl)(int fd, unsigned long request, void* arg);   // optional; -1 with errno
  void (*close)(int fd);                                    // optional, before the fd closes
  int (*present)(const char* path);   // optional: 0 while the node is absent (stat/access fail)
  void (*setup)(const char* root);    // optional: lays out the model's files in a new root
};
void board_model_register(const board_model* model);
// A model whose descriptors are mapped (frame-buffer memory): mmap of them asks check first,
// which returns 0 to let the mapping of the descriptor's file go ahead, or -1 with errno.
void board_model_set_map_check(const board_model* model, int (*check)(int fd, size_t len, off_t offset));
// A model whose descriptors stand for a range of "/dev/mem" (layer memory at a physical
// address): its descriptors are the root's "/dev/mem" file and base(fd) is added to the
// caller's offset, so the mapping is entered as physical memory like any other.
void board_model_set_map_base(const board_model* model, off_t (*base)(int fd));
// False when the model that handed out fd refuses this mapping (errno set); the board's one
// wrap of mmap asks it before anything else. *offset becomes the file offset to map.
bool board_model_map_allowed(int fd, size_t len, off_t* offset);
// A model that serves read itself (a device that answers each read with the next record of a
// script, or reads with faults: short reads, a failing block, through __real_read): read of its
// descriptors goes to read instead of the descriptor's file.
void board_model_set_read(const board_model* model, ssize_t (*read)(int fd, void* buf, size_t len));
// One file per model: BOARD_MODEL(ckc_model) registers the constant record at start-up.
#define BOARD_MODEL(rec)                                                        \
  __attribute__((constructor)) static void board_model_register_##rec() {      \
    board_model_register(&(rec));                                               \
  }

// Device state shared between the processes of one device: <root>/board/<name>, opened (made
// when missing) and locked exclusively. Returns the locked fd (read and write it), -1 with errno.
int board_state_lock(const char* name);
void board_state_unlock(int fd);

// Names that processes meet by (shared memory, semaphores, sockets) as host paths inside the
// root: "/dev/shm/x" gives <root>/dev/shm/x, any other name "x" gives <root>/dev/shm/ipc.x (an
// inner '/' kept flat as '%'). Names with ".." are refused (-1, errno EINVAL). The wrap routes
// shm_open("/x") to <root>/dev/shm/x and sem_open("x") to <root>/dev/shm/sem.x as Linux names
// them, ftok on device paths, and bind/connect of AF_UNIX device paths the same way.
int board_ipc_path(const char* name, char* out, size_t out_len);

// The device shell: runs one command line of the device inside the root, never a host shell.
// Returns the exit status (127 for a refused command); output (may be null) receives stdout.
// Every command is logged to <root>/board/shell.log as "[status] command" (+ " # note").
// A command whose name is a word of the knob shell.fail (board/board_knob.h) fails with status 1.
int board_shell_run(const char* command, char* output, size_t output_len);

// Processes started by the device (recorded in <root>/board/procs with their start time, so
// every process of the device sees them); only these may be signalled. board_spawn takes a
// device path ("/nand1/programs/moviesrv"); it returns the child's pid or -1 with errno.
pid_t board_spawn(const char* device_path, char* const argv[]);
// Signals a process this device started and that is still that process; anything else
// (pid <= 1 too) is refused with -1 and errno EPERM.
int board_kill(pid_t pid, int sig);
