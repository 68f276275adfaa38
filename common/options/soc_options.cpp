// Plain stdio and POSIX calls only: the board routes them at link time, streams would bypass it.
#include "soc_options.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

int soc_options_save(const char* path, const char* text, size_t size) {
  char temp[PATH_MAX];
  int n = snprintf(temp, sizeof temp, "%s.new", path);
  if (n < 0 || n >= (int)sizeof temp) return 0;
  FILE* f = fopen(temp, "w");
  if (!f) f = fopen(temp, "w+");
  if (!f) return 0;
  bool ok = fwrite(text, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp, path) != 0) {
    remove(temp);
    return 0;
  }
  return 1;
}
