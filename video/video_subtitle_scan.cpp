// Scanning helpers shared by the subtitle parsers.
#include "video_subtitle_scan.h"

#include <cstdio>

void subtitle_skip_blanks(SubtitleScan& s) {
  while (!subtitle_at_end(s) && subtitle_is_blank(*s.p)) ++s.p;
}

void subtitle_skip_blanks_and_line_ends(SubtitleScan& s) {
  while (!subtitle_at_end(s) && (subtitle_is_blank(*s.p) || *s.p == u'\r' || *s.p == u'\n')) ++s.p;
}

char16_t* subtitle_line_end(const SubtitleScan& s) {
  char16_t* p = s.p;
  while (p < s.end && *p && *p != u'\r' && *p != u'\n') ++p;
  return p;
}

// Takes CR LF as one line end, so a CR LF file does not yield an extra empty line after each real
// one. A last line without a line end leaves the cursor at the end.
void subtitle_skip_line(SubtitleScan& s) {
  s.p = subtitle_line_end(s);
  if (subtitle_at_end(s)) return;
  if (*s.p == u'\r') {
    ++s.p;
    if (!subtitle_at_end(s) && *s.p == u'\n') ++s.p;
  } else {
    ++s.p;
  }
}

bool subtitle_line_is_blank(const SubtitleScan& s) {
  for (char16_t* p = s.p; p < s.end && *p && *p != u'\n'; ++p) {
    if (!subtitle_is_blank(*p) && *p != u'\r') return false;
  }
  return true;
}

bool subtitle_skip_past_blank_line(SubtitleScan& s) {
  // The current line is where the failure happened: look from the next line on.
  subtitle_skip_line(s);
  while (!subtitle_at_end(s)) {
    bool blank = subtitle_line_is_blank(s);
    subtitle_skip_line(s);
    // A blank line with nothing after it counts as failure, since no entry can follow.
    if (blank) return !subtitle_at_end(s);
  }
  return false;
}

bool subtitle_recover_next_line(SubtitleScan& s) {
  subtitle_skip_line(s);
  return !subtitle_at_end(s);
}

static bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Consumes the whole run of digits but caps the value at UINT32_MAX. Capping at each digit keeps
// the 64-bit product from overflowing however long the run is. On false, neither the cursor nor
// the value has changed.
bool subtitle_read_number(SubtitleScan& s, uint32_t* value) {
  if (subtitle_at_end(s) || !is_digit(*s.p)) return false;
  uint64_t v = 0;
  while (!subtitle_at_end(s) && is_digit(*s.p)) {
    v = v * 10 + (uint64_t)(*s.p - u'0');
    if (v > UINT32_MAX) v = UINT32_MAX;
    ++s.p;
  }
  *value = (uint32_t)v;
  return true;
}

// Each further group multiplies what came before by 60, so hours are optional: "01:02:03,5" goes
// 1, 62, 3723 seconds, and with the fraction gives 3723500 ms.
bool subtitle_read_time(SubtitleScan& s, bool commaFraction, uint32_t* ms) {
  uint64_t seconds = 0;
  uint32_t group = 0;
  if (!subtitle_read_number(s, &group)) return false;
  seconds = group;
  // A colon is consumed only when a digit follows; otherwise it is left for the caller to judge.
  while (!subtitle_at_end(s) && *s.p == u':' && s.p + 1 < s.end && is_digit(s.p[1])) {
    ++s.p;
    subtitle_read_number(s, &group);
    seconds = seconds * 60 + group;
  }
  uint64_t fraction = 0;
  if (!subtitle_at_end(s) && (*s.p == u'.' || (commaFraction && *s.p == u',')) && s.p + 1 < s.end &&
      is_digit(s.p[1])) {
    ++s.p;
    int digits = 0;
    while (!subtitle_at_end(s) && is_digit(*s.p)) {
      // Digits past the third are consumed but dropped, and missing ones count as zeros: ".12345"
      // is 123 ms and ".5" is 500 ms.
      if (digits < 3) {
        fraction = fraction * 10 + (uint64_t)(*s.p - u'0');
        ++digits;
      }
      ++s.p;
    }
    for (; digits < 3; ++digits) fraction *= 10;
  }
  uint64_t total = seconds * 1000 + fraction;
  *ms = total > UINT32_MAX ? UINT32_MAX : (uint32_t)total;
  return true;
}

// Works in place because each step reads at least one unit and writes at most one, so out never
// passes i. With '<' and '>' as the pair, "<i>Hi</i>" CR LF "you" becomes "Hi", LF, "you", length
// 6.
int32_t subtitle_filter_text(char16_t* text, int32_t length, char16_t open, char16_t close, bool ssaBreaks) {
  int32_t out = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == open) {
      int32_t j = i + 1;
      while (j < length && text[j] != close) ++j;
      if (j < length) {
        i = j;
        continue;
      }
    }
    if (ssaBreaks && text[i] == u'\\' && i + 1 < length && (text[i + 1] == u'N' || text[i + 1] == u'n')) {
      text[out++] = u'\n';
      ++i;
      continue;
    }
    // Every line end, CR LF, LF or a lone CR, is one line break.
    if (text[i] == u'\r') {
      if (i + 1 < length && text[i + 1] == u'\n') ++i;
      text[out++] = u'\n';
      continue;
    }
    text[out++] = text[i];
  }
  subtitle_trim_right(text, &out);
  return out;
}

void subtitle_print_time_error(const SubtitleScan& s) {
  unsigned u[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && s.p + i < s.end && s.p[i]; ++i) u[i] = s.p[i];
  printf("error time at:0x%x 0x%x 0x%x 0x%x \n", u[0], u[1], u[2], u[3]);
}

bool subtitle_equal_nocase(const char16_t* p, const char16_t* end, const char* w, int n) {
  for (int i = 0; i < n; ++i) {
    if (p + i >= end || !p[i]) return false;
    char16_t c = p[i];
    if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
    char d = w[i];
    if (d >= 'a' && d <= 'z') d = (char)(d - 'a' + 'A');
    if (c != (char16_t)(unsigned char)d) return false;
  }
  return true;
}

// Only the length shrinks; the units stay in the text, which the scan may still need.
void subtitle_trim_right(const char16_t* text, int32_t* length) {
  while (*length > 0) {
    char16_t c = text[*length - 1];
    if (!subtitle_is_blank(c) && c != u'\r' && c != u'\n') break;
    --*length;
  }
}

// Resumes at store->cursor when one is set, otherwise begins at the text. The check for the NUL at
// textLength matters because the scans rely on it as their end.
bool subtitle_scan_begin(SubtitleClass* store, SubtitleScan& s) {
  if (!store->text || store->textLength < 0 || store->text[store->textLength] != 0) return false;
  s.p = store->cursor ? store->cursor : store->text;
  s.end = store->text + store->textLength;
  return true;
}

int subtitle_parse_entries(SubtitleClass* store, SubtitleScan& s, SubtitleEntryParser entry,
                           SubtitleRecover recover) {
  int tries = 0;
  // Entries already in the store count towards SUBTITLE_MAX_ENTRIES.
  int count = subtitle_store_count(store);
  while (count < SUBTITLE_MAX_ENTRIES) {
    subtitle_skip_blanks_and_line_ends(s);
    if (subtitle_at_end(s)) break;
    char16_t* at = s.p;
    if (entry(store, s)) {
      // The tries count failures in a row, so scattered bad entries do not add up; the eleventh in
      // succession ends the parsing.
      tries = 0;
      ++count;
      continue;
    }
    // The entry parser may have moved on before failing. Going back makes recover start from the
    // line where the entry began, so it does not skip past a good entry.
    s.p = at;
    if (++tries >= SUBTITLE_MAX_TRIES || !recover(s)) break;
  }
  // The result is 1 even when no entry was found.
  store->cursor = s.p;
  return 1;
}
