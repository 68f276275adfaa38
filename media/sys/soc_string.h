// String helpers. The UTF-16 side of the converters stores each unit high byte first.
#pragma once

#include <cstddef>

size_t SOC_StrLen(const char* str);
// stat on the path: 0 when it exists.
int SOC_Stat(const char* path);
// Bytes before the first zero unit; 0 for NULL.
int SOC_UnicodeStrLen(const unsigned char* str);
// Converts the string and its terminator into dst (at most 3 bytes per unit plus one) and
// returns dst; NULL input prints a line and returns NULL. Surrogate pairs are not combined.
char* SOC_UnicodeString2Utf8(const unsigned char* src, char* dst);
// Converts up to the terminating NUL (a sequence cut by the NUL ends the string) into dst (two
// bytes per input byte at most, plus two) and returns dst. Four-byte sequences are not decoded.
unsigned char* SOC_Utf82UnicodeString(const char* src, unsigned char* dst);
// Prints the string as "unicode printf:%s:\n" (at most 1027 bytes of it).
void SOC_UnicodePrintf(const unsigned char* str);
