// Inside the board: files a process keeps open (board_state.cpp).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "board/board.h"

struct board_held_file {
  std::string rel;   // path under the root (the lookup key)
  std::string path;  // host path
  int flags = 0;
  int fd = -1;
  std::mutex use;    // orders this process's threads around fd, map and text
  std::string text;  // what a reader last read of a file that is replaced, never written in place
  // A state file's record, with use held and the file locked (board_state_read/write):
  void* map = nullptr;  // MAP_SHARED over the record's pages, made at the first use after an open
  size_t map_len = 0;
  off_t size = 0;       // the file's length when it was locked
};

// The process's held file for a path under the root, opened with flags (O_CLOEXEC added) by
// board_held_fresh; null when there is no root. Entries live as long as the process; a process
// that moves to another root closes the ones of the old root.
board_held_file* board_held(const char* rel, int flags);
// With h->use held: opens the file when it is not open or its file was removed. True when it
// (re)opened (h->fd may then be -1 with errno set).
bool board_held_fresh(board_held_file* h);
// Appends one record to a log under the root, kept open (one write: records of the device's
// processes never interleave). 0 or -1.
int board_log_append(const char* rel, const void* data, size_t len);

// The record at the start of a state file locked by board_state_lock, answered from a shared
// mapping of the file (every process maps the same pages, so a write is seen by the next read
// of any process). Reads as pread(fd, record, size, 0) would: the bytes the file has, up to size.
ssize_t board_state_read(int fd, void* record, size_t size);
// Writes the record at the start of the file (a shorter file becomes as long as the record).
// 0 or -1 with errno.
int board_state_write(int fd, const void* record, size_t size);

// Runs f on the record T of <root>/board/<name> under the file's lock: a file shorter than the
// record gives T{}; f returns true to write the record back. 0, or -1 (no root, a failed write).
template <typename T, typename F>
int board_state_with(const char* name, F f) {
  int fd = board_state_lock(name);
  if (fd < 0) return -1;
  T s{};
  if (board_state_read(fd, &s, sizeof s) != (ssize_t)sizeof s) s = T{};
  bool write_back = f(s);
  int r = !write_back || board_state_write(fd, &s, sizeof s) == 0 ? 0 : -1;
  board_state_unlock(fd);
  return r;
}
