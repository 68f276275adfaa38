// SAMI subtitles: a sync with text, ended by a sync whose content is the &nbsp; entity.
#include "video_subtitle_scan.h"

namespace {

enum SmiState { SMI_BEFORE_SYNC, SMI_AFTER_SYNC, SMI_IN_TEXT, SMI_AFTER_TEXT, SMI_AFTER_END };

struct SmiTag {
  bool sync = false;
  bool hasStart = false;
  uint32_t start = 0;
};

// Reads a tag at '<' up to its closing '>' (or the end); notes a SYNC and its Start attribute.
SmiTag read_tag(SubtitleScan& s) {
  SmiTag tag;
  ++s.p;
  subtitle_skip_blanks(s);
  char16_t* tagStart = s.p;
  while (!subtitle_at_end(s) && *s.p != u'>') ++s.p;
  char16_t* tagEnd = s.p;
  if (!subtitle_at_end(s)) ++s.p;
  tag.sync = subtitle_equal_nocase(tagStart, tagEnd, "SYNC", 4) &&
             (tagStart + 4 >= tagEnd || !((tagStart[4] | 0x20) >= u'a' && (tagStart[4] | 0x20) <= u'z'));
  if (!tag.sync) return tag;
  for (char16_t* p = tagStart + 4; p + 5 <= tagEnd; ++p) {
    if (!subtitle_equal_nocase(p, tagEnd, "Start", 5)) continue;
    SubtitleScan a{p + 5, tagEnd};
    subtitle_skip_blanks(a);
    if (subtitle_at_end(a) || *a.p != u'=') continue;
    ++a.p;
    subtitle_skip_blanks(a);
    tag.hasStart = subtitle_read_number(a, &tag.start);
    if (tag.hasStart) break;
  }
  return tag;
}

// "&nbsp" with an optional ';'; moves past it when found.
bool read_nbsp(SubtitleScan& s) {
  if (!subtitle_equal_nocase(s.p + 1, s.end, "nbsp", 4)) return false;
  s.p += 5;
  if (!subtitle_at_end(s) && *s.p == u';') ++s.p;
  return true;
}

bool parse_smi_entry(SubtitleClass* store, SubtitleScan& s) {
  SmiState state = SMI_BEFORE_SYNC;
  uint32_t start = 0, end = 0;
  char16_t* text = nullptr;
  int32_t length = 0;
  while (!subtitle_at_end(s)) {
    char16_t c = *s.p;
    if (c == u'<') {
      char16_t* lt = s.p;
      SmiTag tag = read_tag(s);
      if (tag.sync && !tag.hasStart) return false;
      switch (state) {
        case SMI_BEFORE_SYNC:
        case SMI_AFTER_SYNC:
          if (tag.sync) {
            start = tag.start;
            state = SMI_AFTER_SYNC;
          }
          break;
        case SMI_IN_TEXT:
          length = (int32_t)(lt - text);
          subtitle_trim_right(text, &length);
          state = SMI_AFTER_TEXT;
          if (tag.sync) {
            end = tag.start;
            state = SMI_AFTER_END;
          }
          break;
        case SMI_AFTER_TEXT:
          if (tag.sync) {
            end = tag.start;
            state = SMI_AFTER_END;
          }
          break;
        case SMI_AFTER_END:
          break;
      }
      continue;
    }
    if (c == u'&' && read_nbsp(s)) {
      if (state != SMI_AFTER_END) return false;
      return subtitle_store_append(store, start, end, text, length) != nullptr;
    }
    if (state == SMI_AFTER_SYNC && c > u' ') {
      text = s.p;
      state = SMI_IN_TEXT;
    }
    ++s.p;
  }
  return false;
}

}  // namespace

int SubtitleSMI_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  return subtitle_parse_entries(store, s, parse_smi_entry, subtitle_recover_next_line);
}
