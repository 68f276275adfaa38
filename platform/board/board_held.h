// Inside the board: files a process keeps open (board_state.cpp).
#pragma once

#include <mutex>
#include <string>

struct board_held_file {
  std::string path;  // host path
  int flags = 0;
  int fd = -1;
  std::mutex use;    // orders this process's threads around fd and text
  std::string text;  // what a reader last read of a file that is replaced, never written in place
};

// The process's held file for a path under the root, opened with flags (O_CLOEXEC added) by
// board_held_fresh; null when there is no root. Entries live as long as the process.
board_held_file* board_held(const char* rel, int flags);
// With h->use held: opens the file when it is not open or its file was removed. True when it
// (re)opened (h->fd may then be -1 with errno set).
bool board_held_fresh(board_held_file* h);
// Appends one record to a log under the root, kept open (one write: records of the device's
// processes never interleave). 0 or -1.
int board_log_append(const char* rel, const void* data, size_t len);
