// Line extractors: how many bytes of a text at most max_width pixels wide form one display
// line. A CR LF ends a line (and belongs to it); the word-breaking ones end a line before a
// blank, ';', ':' or ',' where they can. A character that does not fit whole ends the line
// before it: the result never exceeds the bytes given.
#pragma once

#include <cstdint>

// Width in pixels of one UTF-16 code unit.
using ConselUniWidth = int (*)(char16_t unit);
// Width in pixels of the 8-bit character at text into *width; its length in bytes (1 or 2).
using ConselAscWidth = int (*)(const char* text, int* width);

int consel_extract_uni_wordbreak(const char* text, int bytes, int max_width, int extra, ConselUniWidth width);
int consel_extract_uni_nowordbreak(const char* text, int bytes, int max_width, int extra, ConselUniWidth width);
int consel_extract_asc_wordbreak(const char* text, int bytes, int max_width, int extra, ConselAscWidth width);
int consel_extract_asc_nowordbreak(const char* text, int bytes, int max_width, int extra, ConselAscWidth width);
