// SRT and SubViewer (SUB) subtitles: a time line followed by up to six text lines.
#include <cstdio>

#include "video_subtitle_scan.h"

namespace {

constexpr int conMaxTextLines = 6;

bool read_srt_serial_line(SubtitleScan& s) {
  uint32_t serial;
  subtitle_skip_blanks(s);
  if (!subtitle_read_number(s, &serial)) return false;
  subtitle_skip_line(s);
  return true;
}

void skip_arrow(SubtitleScan& s) {
  while (!subtitle_at_end(s) && (subtitle_is_blank(*s.p) || *s.p == u'-' || *s.p == u'>')) ++s.p;
}

// A time read whole: a blank, the arrow or the line's end follows it (in "00:02:2O,375" the
// reading stops at the letter).
bool time_read_whole(const SubtitleScan& s) {
  return subtitle_at_end(s) || subtitle_is_blank(*s.p) || *s.p == u'-' || *s.p == u'\r' || *s.p == u'\n';
}

bool read_srt_time_line(SubtitleScan& s, uint32_t* start, uint32_t* end) {
  subtitle_skip_blanks(s);
  if (!subtitle_read_time(s, true, start) || !time_read_whole(s)) return false;
  skip_arrow(s);
  if (!subtitle_read_time(s, true, end) || !time_read_whole(s) || *end < *start) return false;
  subtitle_skip_line(s);
  return true;
}

bool read_sub_time_line(SubtitleScan& s, uint32_t* start, uint32_t* end) {
  subtitle_skip_blanks(s);
  if (!subtitle_read_time(s, false, start)) return false;
  if (subtitle_at_end(s) || *s.p != u',') return false;
  ++s.p;
  if (!subtitle_read_time(s, false, end)) return false;
  subtitle_skip_line(s);
  return true;
}

// A line that starts a new SRT entry: a serial line followed by a time line.
bool starts_srt_entry(SubtitleScan s) {
  uint32_t a, b;
  return read_srt_serial_line(s) && read_srt_time_line(s, &a, &b);
}

bool starts_sub_entry(SubtitleScan s) {
  uint32_t a, b;
  return read_sub_time_line(s, &a, &b);
}

// Text lines up to the first blank line, a new entry, the sixth line or the end.
bool read_text(SubtitleClass* store, SubtitleScan& s, uint32_t start, uint32_t end,
               bool (*startsEntry)(SubtitleScan)) {
  char16_t* text = s.p;
  char16_t* textEnd = s.p;
  for (int lines = 0; lines < conMaxTextLines && !subtitle_at_end(s); ++lines) {
    if (subtitle_line_is_blank(s) || startsEntry(s)) break;
    textEnd = subtitle_line_end(s);
    subtitle_skip_line(s);
  }
  int32_t length = subtitle_filter_text(text, (int32_t)(textEnd - text), u'<', u'>', false);
  return subtitle_store_append(store, start, end, text, length) != nullptr;
}

bool parse_srt_entry(SubtitleClass* store, SubtitleScan& s) {
  uint32_t start, end;
  if (!read_srt_serial_line(s) || !read_srt_time_line(s, &start, &end)) {
    subtitle_print_time_error(s);
    return false;
  }
  return read_text(store, s, start, end, starts_srt_entry);
}

bool parse_sub_entry(SubtitleClass* store, SubtitleScan& s) {
  uint32_t start, end;
  if (!read_sub_time_line(s, &start, &end)) {
    subtitle_print_time_error(s);
    return false;
  }
  return read_text(store, s, start, end, starts_sub_entry);
}

}  // namespace

int SubtitleSRT_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  return subtitle_parse_entries(store, s, parse_srt_entry, subtitle_skip_past_blank_line);
}

int SubtitleSUB_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  // The header: every line that begins with '['.
  for (;;) {
    subtitle_skip_blanks_and_line_ends(s);
    if (subtitle_at_end(s)) return 0;
    if (*s.p != u'[') break;
    subtitle_skip_line(s);
  }
  return subtitle_parse_entries(store, s, parse_sub_entry, subtitle_skip_past_blank_line);
}
