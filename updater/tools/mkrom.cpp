// mkrom OUT SIZE [SEED]: a ROM image of SIZE bytes (a pattern from SEED) whose header carries
// its length and the right CRC, for the updater's tests and a person's packs.
#include <cstdio>
#include <cstdlib>

#include "pack_build.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  unsigned long size = argc >= 3 ? strtoul(argv[2], &end, 0) : 0;
  if (argc < 3 || argc > 4 || *end || size < 32 || size > 0xFFFFFFFFul) {
    fprintf(stderr, "usage: mkrom OUT SIZE [SEED]   (SIZE at least 32 bytes)\n");
    return 2;
  }
  std::string image = rom_build((uint32_t)size, argc == 4 ? (uint32_t)strtoul(argv[3], nullptr, 0) : 1);
  if (!pack_build_save(argv[1], image)) {
    fprintf(stderr, "mkrom: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
