// The fuzz targets' device root and input files.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

#include "board/board.h"

namespace {

// Stays empty unless this process made the root itself, so remove_root never deletes a root that
// somebody else set up.
std::string g_fuzz_root;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// FTW_DEPTH visits a folder's contents before the folder, which remove needs to find empty.
// FTW_PHYS keeps the walk from following symbolic links out of the root.
void remove_root() {
  if (!g_fuzz_root.empty()) nftw(g_fuzz_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes the folders of a device path; the board routes each mkdir.
void make_parents(const char* device_path) {
  std::string p(device_path);
  // The search starts at 1 to skip the leading slash: "/nand1/settings/video.conf" makes "/nand1",
  // then "/nand1/settings". Results are ignored since the folders usually exist; a real failure
  // shows when the file is opened.
  for (size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1))
    mkdir(p.substr(0, at).c_str(), 0755);
}

}  // namespace

void fuzz_root_ensure() {
  if (*board_root() || !g_fuzz_root.empty()) return;
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/socfuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so from here tmpl holds the real folder name.
  if (!mkdtemp(tmpl.data()) || board_root_create(tmpl.c_str()) != 0) {
    fprintf(stderr, "fuzz: cannot make a device root in %s\n", tmpl.c_str());
    abort();
  }
  g_fuzz_root = tmpl;
  atexit(remove_root);
}

namespace {

bool write_bytes(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  // An empty input skips fwrite and leaves an empty file, which counts as success.
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  // fclose comes first in the test so that the file is closed even after a short write; its own
  // failure to flush also counts.
  return fclose(f) == 0 && ok;
}

}  // namespace

bool fuzz_put_file(const char* device_path, const uint8_t* data, size_t size) {
  make_parents(device_path);
  return write_bytes(device_path, data, size);
}

bool fuzz_put_board_file(const char* rel, const uint8_t* data, size_t size) {
  char path[4096];
  return board_root_path(rel, path, sizeof path) == 0 && write_bytes(path, data, size);
}
