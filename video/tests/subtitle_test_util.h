// Loads a UTF-8 literal as the store's text, as the loader would after conversion.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video_subtitle.h"

// Carries test text into the global g_SubtitleClass and its entries back out. Setting a text
// decodes UTF-8 to UTF-16 and hands the store a heap buffer; reading walks the entry list and
// copies each entry into a row with UTF-8 text. A separate helper builds file bytes in either byte
// order. Input must be complete, well-formed UTF-8, since the lead byte alone decides how many
// bytes are read.
inline std::u16string subtitle_utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (int k = 1; k < n; ++k) cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += (char16_t)(0xD800 + (cp >> 10));
      out += (char16_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out += (char16_t)cp;
    }
  }
  return out;
}

// A UTF-16 file's bytes: the byte-order mark, then the units in that order.
inline std::string subtitle_utf16_bytes(const std::u16string& s, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    char hi = (char)(c >> 8), lo = (char)(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

inline void subtitle_set_text(const std::string& utf8) {
  SubtitleInit();
  std::u16string t = subtitle_utf16(utf8);
  // One unit extra for the closing zero, which the length passed on leaves out.
  auto* buf = static_cast<char16_t*>(malloc((t.size() + 1) * sizeof(char16_t)));
  memcpy(buf, t.data(), t.size() * sizeof(char16_t));
  buf[t.size()] = 0;
  subtitle_store_set_text(&g_SubtitleClass, buf, (int32_t)t.size());
}

struct SubtitleRow {
  uint32_t start, end;
  std::string text;
};

inline std::string subtitle_entry_text(const SubtitleEntry* e) {
  std::string out;
  for (int i = 0; i < e->length; ++i) {
    char16_t c = e->text[i];
    if (c < 0x80) out += (char)c;
    else if (c < 0x800) { out += (char)(0xC0 | (c >> 6)); out += (char)(0x80 | (c & 0x3F)); }
    else { out += (char)(0xE0 | (c >> 12)); out += (char)(0x80 | ((c >> 6) & 0x3F)); out += (char)(0x80 | (c & 0x3F)); }
  }
  return out;
}

inline std::vector<SubtitleRow> subtitle_entries() {
  std::vector<SubtitleRow> rows;
  SubtitleEntry* end = subtitle_list_end(&g_SubtitleClass);
  // The end entry is a stop mark, not a row; a null first entry gives no rows.
  for (SubtitleEntry* e = g_SubtitleClass.head.first; e && e != end; e = e->next)
    rows.push_back({e->start, e->end, subtitle_entry_text(e)});
  return rows;
}
