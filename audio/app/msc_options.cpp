// The options file "c:\settings\audio.conf" (8-bit text, byte-exact formats) and the two texts
// kept in "D:\AUDIOBOOKMARK.BIN": the browser path (record 0) and the last track (record 1).
#include <cstdio>
#include <cstring>

#include "consel_bookmark.h"
#include "msc_gui.h"
#include "msc_gui_state.h"
#include "soc_log.h"
#include "soc_options.h"

namespace {

constexpr int conPathBytes = 780;
constexpr int conRecordUnits = conBookmarkBytes / 2;
constexpr size_t conFileMax = 4096;

// One item of the file. A null field means a user equaliser band, picked by index; otherwise the
// member pointer selects the value and index is unused.
struct OptionItem {
  const char* format;  // one item of the file's formats, its blank and newline included
  int32_t MSC_MusicInfo::*field;
  int index;  // of a band; -1 for a plain field
};

// The three groups of the file in order (a group ends where the next begins).
constexpr OptionItem conItems[] = {
    {"DspMode=%d \n", &MSC_MusicInfo::display_mode, -1},
    {"EqMode=%d \n", &MSC_MusicInfo::eq_mode, -1},
    {"PlyMode=%d \n", &MSC_MusicInfo::play_mode, -1},
    {"Volume=%d\n", &MSC_MusicInfo::volume, -1},
    {"UserEQ=%d \n", nullptr, 0},
    {"UserEQ=%d \n", nullptr, 1},
    {"UserEQ=%d \n", nullptr, 2},
    {"UserEQ=%d \n", nullptr, 3},
    {"UserEQ=%d \n", nullptr, 4},
    {"savemode=%d \n", &MSC_MusicInfo::browse_mode, -1},
    {"savepath=%d \n", &MSC_MusicInfo::browse_kind, -1},
    {"savesubindex=%d \n", &MSC_MusicInfo::browse_index, -1},
    {"saveindex=%d\n", &MSC_MusicInfo::saved_index, -1},
};
// Items 0 to 3, 4 to 8 and 9 to 12. Moving or adding an item in conItems means adjusting these
// starts and the format in msc_options_format.
constexpr size_t conGroupStart[] = {0, 4, 9};

int32_t& item_value(const OptionItem& item) {
  return item.field ? g_MusicInfo.*item.field : g_MusicInfo.user_eq[item.index];
}

struct Range {
  int32_t MSC_MusicInfo::*field;
  int32_t low, high, fallback;
};
// Both bounds are allowed values. The three browse items and saved_index have no row here, so what
// the file gives for them is kept as read.
constexpr Range conRanges[] = {
    {&MSC_MusicInfo::volume, 0, 100, 90},
    {&MSC_MusicInfo::eq_mode, 0, 5, 0},
    {&MSC_MusicInfo::display_mode, 0, 1, 0},
    {&MSC_MusicInfo::play_mode, 0, 4, 3},
};
constexpr int32_t conBandHigh = 23, conBandDefault = 6;

void set_defaults() {
  for (const Range& r : conRanges) g_MusicInfo.*r.field = r.fallback;
  for (int32_t& band : g_MusicInfo.user_eq) band = conBandDefault;
}

bool group_end(size_t i) {
  for (size_t start : conGroupStart)
    if (start == i) return true;
  return false;
}

ConselBookmark* g_bookmark;

// The field is emptied first, so a failed load leaves an empty text. A record without a 0 unit
// counts in full, and then conRecordUnits + 1 units are written to the field.
void load_text(int index, char16_t* field) {
  char16_t record[conRecordUnits] = {};
  field[0] = 0;
  if (consel_bookmark_loadmark(g_bookmark, index, record) != 0) return;
  int n = 0;
  while (n < conRecordUnits && record[n]) ++n;
  memcpy(field, record, size_t(n) * 2);
  field[n] = 0;
}

// Text past conMarkTextUnits is cut, and the zeroed record supplies the end.
void add_text(const char16_t* text) {
  char16_t record[conRecordUnits] = {};
  for (int n = 0; n < conMarkTextUnits && text[n]; ++n) record[n] = text[n];
  consel_bookmark_addmark(g_bookmark, -2, record);
}

bool read_file(const char* path, char* text, size_t size, bool* opened) {
  FILE* f = fopen(path, "r");
  *opened = f != nullptr;
  if (!f) return false;
  size_t n = fread(text, 1, size - 1, f);
  text[n] = 0;
  fclose(f);
  return true;
}

}  // namespace

void msc_options_parse(const char* text) {
  const char* at = text;
  bool group_failed = false;
  for (size_t i = 0; i < std::size(conItems); ++i) {
    if (group_end(i)) group_failed = false;
    if (group_failed) continue;
    int value = 0, used = -1;
    char format[32];
    snprintf(format, sizeof format, "%s%%n", conItems[i].format);
    // %n stores how many characters the item took. For "DspMode=1 \nEqMode=7 \n" the first item
    // stores 1 and moves at by 11; the second stores 7, which the range check below turns into 0.
    // used stays -1 if the scan stops before %n.
    if (sscanf(at, format, &value, &used) >= 1 && used >= 0) {
      item_value(conItems[i]) = value;
      at += used;
    } else {
      // at stays put, so the next group starts from the text that failed: with the Volume line
      // missing, the UserEQ lines are still found.
      group_failed = true;  // as scanf, the rest of the group keeps its values
    }
  }
  for (const Range& r : conRanges)
    if (g_MusicInfo.*r.field < r.low || g_MusicInfo.*r.field > r.high) g_MusicInfo.*r.field = r.fallback;
  for (int32_t& band : g_MusicInfo.user_eq)
    if (band < 0 || band > conBandHigh) band = conBandDefault;
}

int msc_options_format(char* text, size_t size) {
  const MSC_MusicInfo& m = g_MusicInfo;
  int n = snprintf(text, size,
                   "DspMode=%d \nEqMode=%d \nPlyMode=%d \nVolume=%d\n"
                   "UserEQ=%d \nUserEQ=%d \nUserEQ=%d \nUserEQ=%d \nUserEQ=%d \n"
                   "savemode=%d \nsavepath=%d \nsavesubindex=%d \nsaveindex=%d\n",
                   m.display_mode, m.eq_mode, m.play_mode, m.volume, m.user_eq[0], m.user_eq[1], m.user_eq[2],
                   m.user_eq[3], m.user_eq[4], m.browse_mode, m.browse_kind, m.browse_index, m.saved_index);
  // snprintf returns the length the full text would need; size or more means it was cut, and
  // SaveOptions then writes no file.
  return n < 0 || (size_t)n >= size ? -1 : n;
}

void LoadOptions() {
  char path[conPathBytes] = {};
  static char text[conFileMax];
  bool opened = false;
  if (!PathVirtualToActualA(conOptionsFileName, path, conPathBytes) ||
      !read_file(path, text, sizeof text, &opened)) {
    SOC_ERR("Can't open file: %s \n", path[0] ? path : conOptionsFileName);
    // Without the file the bookmark stays unopened too, and the browse items and both texts are
    // left as they were.
    set_defaults();
    return;
  }
  msc_options_parse(text);
  g_bookmark = consel_bookmark_open(0, conBookmarkFileName);
  load_text(0, g_MusicInfo.browse_path);
  load_text(1, g_MusicInfo.last_track);
}

void SaveOptions() {
  char path[conPathBytes] = {};
  // The fixed parts take 130 characters and the 13 values at most 11 each, 273 in all, so the text
  // fits.
  char text[512];
  int n = msc_options_format(text, sizeof text);
  if (n < 0 || !PathVirtualToActualA(conOptionsFileName, path, conPathBytes) ||
      !soc_options_save(path, text, (size_t)n)) {
    SOC_ERR("Can't open file: %s \n", path[0] ? path : conOptionsFileName);
    if (g_bookmark) consel_bookmark_close(g_bookmark);  // unchanged: nothing is written
    g_bookmark = nullptr;
    return;
  }
  // Without a handle (no options file at start) these only say so.
  consel_bookmark_delmark(g_bookmark, -1);
  // The order matters: LoadOptions reads the browser path as record 0 and the last track as record
  // 1.
  add_text(g_MusicInfo.browse_path);
  add_text(g_MusicInfo.last_track);
  consel_bookmark_close(g_bookmark);
  g_bookmark = nullptr;
}
