// TXT subtitles: one entry per line, "{start}{end}text" with the times in ms.
#include "video_subtitle_scan.h"

namespace {

// Turns a line such as {1000}{2500}Hi into an entry with start 1000, end 2500 and the text Hi.
// parse_txt_entry reads both times through the shared scan position, and subtitle_parse_entries
// drives it with a next-line recovery.
bool read_braced_ms(SubtitleScan& s, uint32_t* ms) {
  if (subtitle_at_end(s) || *s.p != u'{') return false;
  ++s.p;
  if (!subtitle_read_number(s, ms)) return false;
  if (subtitle_at_end(s) || *s.p != u'}') return false;
  ++s.p;
  return true;
}

bool parse_txt_entry(SubtitleClass* store, SubtitleScan& s) {
  uint32_t start, end;
  if (!read_braced_ms(s, &start)) {
    subtitle_print_time_error(s);
    return false;
  }
  subtitle_skip_blanks(s);
  if (!read_braced_ms(s, &end)) {
    subtitle_print_time_error(s);
    return false;
  }
  char16_t* text = s.p;
  int32_t length = (int32_t)(subtitle_line_end(s) - text);
  // The entry points into the store's own text; trimming shortens the length and cannot move the
  // start.
  subtitle_trim_right(text, &length);
  subtitle_skip_line(s);
  return subtitle_store_append(store, start, end, text, length) != nullptr;
}

}  // namespace

int SubtitleTXT_Init(SubtitleClass* store) {
  SubtitleScan s;
  if (!subtitle_scan_begin(store, s)) return 0;
  return subtitle_parse_entries(store, s, parse_txt_entry, subtitle_recover_next_line);
}
