// The text console "/dev/console": a FIFO of the root ("board/console.fifo") that a test or a
// person writes lines to. Opened for reading and writing, a read never sees an end of file when
// a writer leaves, and poll for POLLIN works on the descriptor as on a terminal.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "../board_internal.h"
#include "board/board.h"

extern "C" int __real_mkfifo(const char* path, mode_t mode);

namespace {

constexpr const char* conFifo = "board/console.fifo";

int console_open(const char*, int flags) {
  char path[4096];
  if (board_root_path(conFifo, path, sizeof path) != 0) return -1;
  // Read and write always: the FIFO stays open for writing, so a reader never blocks on open.
  return __real_open(path, O_RDWR | O_CLOEXEC | (flags & O_NONBLOCK));
}

void console_setup(const char* root) {
  __real_mkdir((std::string(root) + "/board").c_str(), 0755);
  __real_mkfifo((std::string(root) + "/" + conFifo).c_str(), 0600);
}

constexpr board_model conConsoleModel = {"/dev/console", console_open, nullptr, nullptr, nullptr, console_setup};
BOARD_MODEL(conConsoleModel)

}  // namespace
