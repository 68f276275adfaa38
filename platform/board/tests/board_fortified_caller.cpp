// Built with _FORTIFY_SOURCE: its open is the checked entry point __open_2.
#include <fcntl.h>

int board_fortified_open(const char* path, int flags) { return open(path, flags); }
