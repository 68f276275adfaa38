// mkpack FOLDER MAJOR.MINOR OUT: a software pack of FOLDER/app (application files, below "C:\")
// and FOLDER/rom (tcboot.rom, linux.rom, ramdisk.rom).
#include <cstdio>
#include <cstdlib>

#include "pack_build.h"

int main(int argc, char** argv) {
  unsigned major = 0, minor = 0;
  if (argc != 4 || sscanf(argv[2], "%u.%u", &major, &minor) != 2 || major > 0xFFFF || minor > 0xFFFF) {
    fprintf(stderr, "usage: mkpack FOLDER MAJOR.MINOR OUT   (FOLDER holds app/ and rom/)\n");
    return 2;
  }
  std::vector<PackBuildFile> files;
  if (!pack_build_folder(argv[1], &files)) {
    fprintf(stderr, "mkpack: cannot read %s/app or %s/rom\n", argv[1], argv[1]);
    return 1;
  }
  std::string pack = pack_build(files, (uint16_t)major, (uint16_t)minor);
  if (!pack_build_save(argv[3], pack)) {
    fprintf(stderr, "mkpack: cannot write %s\n", argv[3]);
    return 1;
  }
  printf("%s: %zu entries, %zu bytes\n", argv[3], files.size(), pack.size());
  return 0;
}
