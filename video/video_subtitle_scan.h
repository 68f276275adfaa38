// Scanning helpers over a NUL-terminated UTF-16 subtitle text. Every scan stops at the NUL.
#pragma once

#include <cstdint>

#include "video_subtitle.h"

struct SubtitleScan {
  char16_t* p;     // cursor
  char16_t* end;   // the terminating NUL
};

inline bool subtitle_is_blank(char16_t c) { return c == u' ' || c == u'\t'; }
inline bool subtitle_at_end(const SubtitleScan& s) { return s.p >= s.end || *s.p == 0; }

void subtitle_skip_blanks(SubtitleScan& s);
void subtitle_skip_blanks_and_line_ends(SubtitleScan& s);
// Moves past the current line and its end (LF, CR or CR LF).
void subtitle_skip_line(SubtitleScan& s);
// The end of the current line's content (at its CR/LF or the NUL).
char16_t* subtitle_line_end(const SubtitleScan& s);
// True when the line at s holds only TAB, space and CR before its LF or the end of the text.
bool subtitle_line_is_blank(const SubtitleScan& s);
// Moves to just after the next blank line; false when there is none.
bool subtitle_skip_past_blank_line(SubtitleScan& s);
// Reads a time: digit groups separated by colons, then an optional fraction of 1-3 digits after
// '.' (or ',' when commaFraction). false when no digit is there.
bool subtitle_read_time(SubtitleScan& s, bool commaFraction, uint32_t* ms);
// The drawn text in place: groups from open to the next close go (a group left open is text),
// with ssaBreaks "\\N" and "\\n" become line breaks, every line end (CR LF, LF, lone CR) becomes
// one LF, and trailing blanks and line ends are cut.
// Returns the new length.
int32_t subtitle_filter_text(char16_t* text, int32_t length, char16_t open, char16_t close, bool ssaBreaks);
// Reads a decimal number; false when no digit is there.
bool subtitle_read_number(SubtitleScan& s, uint32_t* value);
// Prints the error line with the next four units (only those before the end).
void subtitle_print_time_error(const SubtitleScan& s);
// Case-insensitive compare of the ASCII word w against the units at p (n units).
bool subtitle_equal_nocase(const char16_t* p, const char16_t* end, const char* w, int n);
// Cuts trailing TAB, space, CR and LF from [text, text + *length).
void subtitle_trim_right(const char16_t* text, int32_t* length);
// Runs one format's entry parser over the store's text with the shared retry rules: an entry is
// tried at most 11 times; after each failure `recover` moves on (false: the file ends there).
using SubtitleEntryParser = bool (*)(SubtitleClass* store, SubtitleScan& s);
using SubtitleRecover = bool (*)(SubtitleScan& s);
int subtitle_parse_entries(SubtitleClass* store, SubtitleScan& s, SubtitleEntryParser entry,
                           SubtitleRecover recover);
// Positions a scan at the start of the store's text; false when the text is missing or does not
// end at its stored length.
bool subtitle_scan_begin(SubtitleClass* store, SubtitleScan& s);
bool subtitle_recover_next_line(SubtitleScan& s);
