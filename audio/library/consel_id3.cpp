// The tag reader of a file's type.
#include "consel_id3.h"

#include <cstring>

#include "consel_debug.h"
#include "consel_file.h"
#include "consel_filetype.h"

namespace {

using ReaderFn = int (*)(HANDLE, ConselId3Info*, int);

struct Reader {
  int type;
  ReaderFn read;
};
// Types of the file-type table: 0 MP3, 1 MP2, 4 WMA, 6 APE, 7 FLAC.
constexpr Reader conReaders[] = {
    {0, consel_id3_load_mp3}, {1, consel_id3_load_mp3}, {4, consel_id3_load_asf},
    {6, consel_id3_load_ape}, {7, consel_id3_load_flac},
};

// Closes the file however the reading ends.
struct OpenFile {
  HANDLE h;
  ~OpenFile() { consel_fclose(h); }
};

}  // namespace

int consel_id3_load(const char16_t* path, ConselId3Info* info, int mask, int type) {
  if (!info) return 2;
  memset(info, 0, sizeof *info);
  if (type < 0) type = consel_filetype_gettype(path, 0, 1);
  if (type > 256) {
    xobj_debug_linux_trylog("consel_id3_load:ftype>=FILETYPE_UNKNOWN\n");
    return 2;
  }
  ReaderFn read = nullptr;
  for (const Reader& r : conReaders)
    if (r.type == type) read = r.read;
  if (!read) {
    xobj_debug_linux_trylog("consel_id3_load:not support file ext type\n");
    return 2;
  }
  OpenFile f{consel_fopen(path, CONSEL_FILE_READ, CONSEL_OPEN_EXISTING)};
  if (!f.h) {
    xobj_debug_linux_trylog("consel_id3_load:open file error\n");
    return 1;
  }
  return read(f.h, info, mask);
}
