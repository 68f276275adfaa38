// SAMI subtitles: a sync with text, ended by the next sync (the one whose content is the &nbsp;
// entity that clears the screen, or the next cue's).
#include "video_subtitle_scan.h"

namespace {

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

// A tag whose first word is BR (<BR>, <br/>, <br />).
bool is_break(const char16_t* lt, const char16_t* end) {
  SubtitleScan t{const_cast<char16_t*>(lt) + 1, const_cast<char16_t*>(end)};
  subtitle_skip_blanks(t);
  if (!subtitle_equal_nocase(t.p, t.end, "BR", 2)) return false;
  char16_t c = t.p + 2 < t.end ? t.p[2] : u'>';
  return c == u'>' || c == u'/' || subtitle_is_blank(c);
}

// One entry: a sync, its content up to the next sync, that sync's start as the end. The content
// is the drawn text in place: <BR> a line break, other tags skipped, &nbsp a blank, every line
// end one LF. A sync whose content is blank (the &nbsp that clears the screen) gives no entry,
// and the next sync begins the next one, so cues that follow each other are all kept.
bool parse_smi_entry(SubtitleClass* store, SubtitleScan& s) {
  bool inSync = false;
  uint32_t start = 0;
  char16_t* text = nullptr;
  char16_t* out = nullptr;
  while (!subtitle_at_end(s)) {
    char16_t c = *s.p;
    if (c == u'<') {
      char16_t* lt = s.p;
      SmiTag tag = read_tag(s);
      if (tag.sync && !tag.hasStart) return false;
      if (tag.sync) {
        int32_t length = inSync ? (int32_t)(out - text) : 0;
        if (inSync) subtitle_trim_right(text, &length);
        // A cue that would end before it starts is dropped; the sync begins the next.
        if (length > 0 && tag.start >= start) {
          s.p = lt;  // the next entry begins at this sync
          return subtitle_store_append(store, start, tag.start, text, length) != nullptr;
        }
        inSync = true;
        start = tag.start;
        text = out = s.p;
      } else if (inSync && is_break(lt, s.p) && out != text) {
        *out++ = u'\n';
      }
      continue;
    }
    if (!inSync) {
      ++s.p;
      continue;
    }
    if (c == u'&' && read_nbsp(s)) {
      c = u' ';
    } else if (c == u'\r') {
      ++s.p;
      if (!subtitle_at_end(s) && *s.p == u'\n') ++s.p;
      c = u'\n';
    } else {
      ++s.p;
    }
    // Leading blanks and line ends are no text.
    if (out == text && (subtitle_is_blank(c) || c == u'\n')) continue;
    *out++ = c;
  }
  return false;
}

}  // namespace

int SubtitleSMI_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  return subtitle_parse_entries(store, s, parse_smi_entry, subtitle_recover_next_line);
}
