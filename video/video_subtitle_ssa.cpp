// SSA subtitles: the [Events] section, its format line naming the fields, one line per entry.
#include "video_subtitle_scan.h"

namespace {

// Counted from 0, so the text must be the tenth field. "Layer, Start, End, Style, Name, MarginL,
// MarginR, MarginV, Effect, Text" gives start 1, end 2 and text 9.
constexpr int conSsaTextField = 9;

struct SsaFields {
  int start = -1;
  int end = -1;
  int text = -1;
};

// Shared state, because a SubtitleEntryParser has no parameter for it: SubtitleSSA_Init fills it
// before parse_ssa_entry runs.
SsaFields g_SsaFields;

// Finds the [Events] section and moves to the line after it; false when the file fails.
bool find_events(SubtitleScan& s) {
  for (; !subtitle_at_end(s); ++s.p) {
    if (*s.p != u'[') continue;
    char16_t* w = s.p + 1;
    // A section name beginning with v must go on with 4, as in "[V4 Styles]"; any other ends the
    // search and fails the file.
    if (w < s.end && (*w == u'v' || *w == u'V') && !(w + 1 < s.end && w[1] == u'4')) return false;
    if (subtitle_equal_nocase(w, s.end, "Events", 6)) {
      subtitle_skip_line(s);
      return true;
    }
  }
  return false;
}

bool read_format(SubtitleScan& s, SsaFields* f) {
  subtitle_skip_blanks_and_line_ends(s);
  char16_t* lineEnd = subtitle_line_end(s);
  int field = 0;
  char16_t* p = s.p;
  // Field 0 carries the "Format:" key before its name.
  for (char16_t* q = p; q < lineEnd; ++q) {
    // Only a colon before the first comma ends the key; without one, field 0 is read from the
    // start of the line.
    if (*q == u':') {
      p = q + 1;
      break;
    }
    if (*q == u',') break;
  }
  while (p <= lineEnd) {
    while (p < lineEnd && subtitle_is_blank(*p)) ++p;
    if (subtitle_equal_nocase(p, lineEnd, "Start", 5)) f->start = field;
    else if (subtitle_equal_nocase(p, lineEnd, "End", 3)) f->end = field;
    else if (subtitle_equal_nocase(p, lineEnd, "Text", 4)) f->text = field;
    while (p < lineEnd && *p != u',') ++p;
    if (p >= lineEnd) break;
    ++p;
    ++field;
  }
  subtitle_skip_line(s);
  return f->start >= 0 && f->end >= 0 && f->text == conSsaTextField;
}

// Field n begins after the nth comma. Both times must be read before the text field is reached,
// and the text then runs to the line's end, so commas inside it are kept. "0:00:01.50" as the
// start field gives 1500.
bool parse_ssa_entry(SubtitleClass* store, SubtitleScan& s) {
  const SsaFields& f = g_SsaFields;
  char16_t* lineEnd = subtitle_line_end(s);
  uint32_t start = 0, end = 0;
  bool haveStart = false, haveEnd = false;
  int field = 0;
  for (char16_t* p = s.p; p < lineEnd; ++p) {
    if (*p != u',') continue;
    ++field;
    SubtitleScan t{p + 1, lineEnd};
    if (field == f.start) {
      subtitle_skip_blanks(t);
      haveStart = subtitle_read_time(t, false, &start);
    } else if (field == f.end) {
      subtitle_skip_blanks(t);
      haveEnd = subtitle_read_time(t, false, &end);
    }
    if (field == f.text && haveStart && haveEnd) {
      subtitle_skip_blanks(t);
      int32_t length = (int32_t)(lineEnd - t.p);
      char16_t* text = t.p;
      length = subtitle_filter_text(text, length, u'{', u'}', true);  // no override codes; \N breaks
      subtitle_skip_line(s);
      return subtitle_store_append(store, start, end, text, length) != nullptr;
    }
  }
  subtitle_print_time_error(s);
  return false;
}

}  // namespace

int SubtitleSSA_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  // Fields found in an earlier file must not stand in for ones this file's format line lacks.
  g_SsaFields = SsaFields{};
  if (!find_events(s) || !read_format(s, &g_SsaFields)) return 0;
  // An entry is a single line, so recovery needs to skip just that line.
  return subtitle_parse_entries(store, s, parse_ssa_entry, subtitle_recover_next_line);
}
