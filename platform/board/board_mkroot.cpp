// board_mkroot DIR: lays out a fresh device root (with every model's files) for a run.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/board.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: board_mkroot DIR\n");
    return 2;
  }
  if (board_root_create(argv[1]) != 0) {
    fprintf(stderr, "board_mkroot: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  return 0;
}
