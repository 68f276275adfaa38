// A device program for the board's tests: writes its pid to the device path it is given, then
// waits to be killed when the second argument is "wait".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = fopen(argv[1], "w");
  if (!f) return 3;
  fprintf(f, "%d\n", (int)getpid());
  if (fclose(f) != 0) return 4;
  if (argc > 2 && strcmp(argv[2], "wait") == 0) {
    for (;;) pause();
  }
  return system("sync") == 0 ? 0 : 5;
}
