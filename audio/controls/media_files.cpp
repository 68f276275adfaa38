// The media browser's small pieces over files: the tag callback, the drives present, bounded
// folder paths and list rows.
#include <algorithm>
#include <cstring>

#include "ctl_text.h"
#include "media_state.h"

namespace {

constexpr int conTagUnits = conId3TextBytes / 2;  // 63 units and the terminator fill a field
constexpr int conTagFields[] = {CONSEL_ID3_TITLE, CONSEL_ID3_ARTIST, CONSEL_ID3_ALBUM};

// One text of the file's tags as UTF-16, at most 63 units, into the same field of out.
void take_text(const ConselId3Info& in, int f, ConselId3Info* out) {
  char16_t units[conTagUnits + 1] = {};
  int n = 0;
  if (in.length[f] > 0 && in.wide[f]) {
    n = std::min(in.length[f] / 2, conTagUnits);
    memcpy(units, in.text[f], (size_t)n * 2);
    if (n == conTagUnits && units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00) --n;  // half a pair
  } else if (in.length[f] > 0) {
    n = ctl_text_from_8bit(reinterpret_cast<const char*>(in.text[f]), std::min(in.length[f], conId3TextBytes), units,
                           conTagUnits);
  }
  while (n > 0 && units[n - 1] == 0) --n;
  memcpy(out->text[f], units, (size_t)n * 2);
  out->length[f] = n * 2;
  out->wide[f] = 1;
}

}  // namespace

int MediaID3load(const char16_t* path, ConselId3Info* info, int, int) {
  if (!info) return 2;
  memset(info, 0, sizeof *info);
  static thread_local ConselId3Info tags;
  // A file without tags is still a song: only one that does not open is refused.
  if (consel_id3_load(path, &tags, 7, -1) == 1) return 1;
  for (int f : conTagFields) take_text(tags, f, info);
  return 0;
}

int dlgGetFileNameIsExistCard() { return GetSystemMetrics(94) != 0; }
int dlgGetFileNameIsExistOTGDevice() { return GetSystemMetrics(93) != 0; }
int dlgGetFileDelete(const char16_t* path) { return path && DeleteFileW(path) ? 1 : 0; }

bool media_append_folder(char16_t* folder, const char16_t* name) {
  size_t len = (size_t)lstrlenW(folder), add = (size_t)lstrlenW(name);
  bool separator = len > 0 && folder[len - 1] == u'\\';
  if (len + (separator ? 0 : 1) + add + 1 + 1 > (size_t)conMediaFolderUnits) return false;
  if (!separator && len) folder[len++] = u'\\';
  memcpy(folder + len, name, add * 2);
  folder[len + add] = u'\\';
  folder[len + add + 1] = 0;
  return true;
}

int media_insert_row(HWND list, int row, const char16_t* text, UINT image, LPARAM param) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = row;
  it.pszText = const_cast<char16_t*>(text);
  it.iImage = (int)image;
  it.lParam = param;
  return (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it);
}

const char16_t* media_filter(const MediaState* s) {
  return s->ofn && s->ofn->lpstrFilter ? s->ofn->lpstrFilter : u"*.*";
}

namespace {

bool copy_path(const char16_t* p, int bytes, char16_t* out) {
  if (bytes <= 0 || !p) return false;
  int units = std::min(bytes / 2, conMediaTextUnits);
  memcpy(out, p, (size_t)units * 2);
  out[units] = 0;
  return true;
}

}  // namespace

bool media_song_path(ConselMedia* media, int kind, int index, int row, char16_t* out) {
  const char16_t* p = nullptr;
  if (!media) return false;
  int bytes = consel_media_enumfileex(media, kind, index, row, &p);
  return copy_path(p, bytes, out);
}

bool media_favo_path(ConselFavo* favo, int row, char16_t* out) {
  const char16_t* p = nullptr;
  if (!favo) return false;
  int bytes = consel_favo_enumfileex(favo, row, &p);
  return copy_path(p, bytes, out);
}
