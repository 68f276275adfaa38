// The reader's process entry: the shared entry with its arguments printed first.
#include <cstdio>

#include "entry.h"

int main(int argc, char** argv) {
  printf("%s(%d) :", "main", __LINE__);
  printf("argc = %d \n", argc);
  for (int i = 0; i < argc; ++i) {
    printf("%s(%d) :", "main", __LINE__);
    printf("argv[%d]=%s*\n", i, argv[i]);
  }
  return entry_main(argc, argv);
}
