// Calls libc from a static library, as the device's libraries do.
#include <cstdio>
#include <fcntl.h>

int board_static_open(const char* path, int flags) { return open(path, flags, 0644); }
FILE* board_static_fopen(const char* path, const char* mode) { return fopen(path, mode); }
