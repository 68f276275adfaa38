// Loading a subtitle file: read it whole and turn it into UTF-16 by its first bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video_subtitle.h"
#include "zarnof/zarnof_codepage.h"
#include "zarnof/zarnof_path.h"

namespace {

constexpr int conPathSize = 780;

// The text after a UTF-16 mark; big-endian pairs are swapped.
char16_t* utf16_text(const unsigned char* data, uint32_t size, bool bigEndian, int32_t* length) {
  // The two bytes of the mark are left out and an odd last byte is dropped: 7 bytes give 2 units.
  // A file that is only the mark gives an empty text, not a failure.
  int32_t units = (int32_t)((size - 2) / 2);
  auto* text = static_cast<char16_t*>(malloc(((size_t)units + 1) * sizeof(char16_t)));
  if (!text) return nullptr;
  for (int32_t i = 0; i < units; ++i) {
    unsigned a = data[2 + 2 * i], b = data[3 + 2 * i];
    text[i] = (char16_t)(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  text[units] = 0;
  *length = units;
  return text;
}

// Converts in two passes: the first only measures, the second fills the buffer. The explicit size
// means the API adds no terminator, so the NUL is written by hand. Returns null for an empty input
// too; otherwise the caller owns the buffer.
char16_t* multibyte_text(UINT codePage, const char* data, uint32_t size, int32_t* length) {
  int units = MultiByteToWideChar(codePage, 0, data, (int)size, nullptr, 0);
  if (units <= 0) return nullptr;
  auto* text = static_cast<char16_t*>(malloc(((size_t)units + 1) * sizeof(char16_t)));
  if (!text) return nullptr;
  if (MultiByteToWideChar(codePage, 0, data, (int)size, text, units) != units) {
    free(text);
    return nullptr;
  }
  text[units] = 0;
  *length = units;
  return text;
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) with at least one
// character beyond ASCII: text without a mark that an 8-bit page would misread.
bool is_utf8_beyond_ascii(const unsigned char* data, uint32_t size) {
  bool beyond = false;
  for (uint32_t i = 0; i < size;) {
    unsigned char c = data[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // n is the number of continuation bytes the lead byte calls for; -1 marks a byte that cannot
    // begin a character.
    int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0 || i + (uint32_t)n >= size) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. E3 81 82 goes
    // 0x3, 0xC1, 0x3042.
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (data[i + k] & 0x3F);
    }
    constexpr uint32_t conLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < conLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    beyond = true;
    i += (uint32_t)n + 1;
  }
  return beyond;
}

// Needs at least two bytes, which SUBTITLE_MIN_FILE ensures in SubtitleLoad. Marks are tested
// first; unmarked text, pure ASCII included, takes the system's ANSI page unless it proves to be
// UTF-8.
char16_t* convert_text(const unsigned char* data, uint32_t size, int32_t* length) {
  if (data[0] == 0xFF && data[1] == 0xFE) return utf16_text(data, size, false, length);
  if (data[0] == 0xFE && data[1] == 0xFF) return utf16_text(data, size, true, length);
  // With nothing after the mark, multibyte_text would report failure, so an empty text is
  // allocated here and the length stays the caller's 0.
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    return size == 3 ? static_cast<char16_t*>(calloc(1, sizeof(char16_t)))
                     : multibyte_text(CP_UTF8, reinterpret_cast<const char*>(data) + 3, size - 3, length);
  UINT page = is_utf8_beyond_ascii(data, size) ? CP_UTF8 : CP_ACP;
  return multibyte_text(page, reinterpret_cast<const char*>(data), size, length);
}

}  // namespace

// Returns 0 only when the path cannot be converted or the file cannot be opened. A file of bad
// size, a failed read or a failed conversion still gives 1, and it is the parser's
// subtitle_scan_begin that then finds no text.
int SubtitleLoad(const char16_t* subtitlePath) {
  SubtitleClass* store = &g_SubtitleClass;
  subtitle_store_clear(store);
  char path[conPathSize];
  if (!PathVirtualToActual2(subtitlePath, path, sizeof path)) {
    printf("Can't open file: %s \n", "(path too long)");
    return 0;
  }
  printf("Load subtitle file: %s \n", path);
  FILE* f = fopen(path, "rb");
  if (!f) {
    printf("Can't open file: %s \n", path);
    return 0;
  }
  // Stays -1 when seeking fails, which lands in the "too small" branch below.
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  fseek(f, 0, SEEK_SET);
  if (size > (long)SUBTITLE_MAX_FILE) {
    printf("file size(%d kb) is too bigger (max is 1MBytes) \n", (int)(size / 1024));
  } else if (size < (long)SUBTITLE_MIN_FILE) {
    printf("file size(%d b) is too small \n", (int)size);
  } else if (auto* data = static_cast<unsigned char*>(malloc((size_t)size)); !data) {
    printf("malloc(%d bytes) failed \n", (int)size);
  } else {
    if (fread(data, 1, (size_t)size, f) != (size_t)size) {
      printf("Can't read file: %s \n", path);
    } else {
      int32_t length = 0;
      char16_t* text = convert_text(data, (uint32_t)size, &length);
      // A failed conversion leaves the store without text: no subtitles, never a crash.
      if (text) subtitle_store_set_text(store, text, length);
    }
    free(data);
  }
  fclose(f);
  return 1;
}
