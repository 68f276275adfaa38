// What the tag readers share: exact reads at a file position, bounded copies into the tag
// record, the ID3v1-style trimming and the search of names and signatures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "consel_bytes.h"
#include "consel_id3.h"

// Reads exactly n bytes at pos (from the start); false when the file has fewer.
bool consel_id3_read_at(HANDLE file, long pos, void* buffer, int n);
// Reads exactly n bytes from the current position.
bool consel_id3_read(HANDLE file, void* buffer, int n);
long consel_id3_file_size(HANDLE file);
// Clears the field and copies at most conId3TextBytes of the n bytes into it.
void consel_id3_set_text(ConselId3Info* info, int field, const void* bytes, int n, int wide);
// The n UTF-8 bytes converted into the field (at most 63 units), wide flag 1.
void consel_id3_set_utf8(ConselId3Info* info, int field, const unsigned char* utf8, int n);
// ID3v1-style trimming of units of unit_bytes (1 or 2) into dst (conId3TextBytes at most):
// leading zero units skipped, the text up to the next zero unit, blank units trimmed from
// both ends; an all-blank text becomes four blank bytes. The bytes written.
int consel_id3_trim(const unsigned char* src, int units, int unit_bytes, unsigned char* dst);
// The index of the first of names that begins with the n characters of name (compared over
// name's length), -1 for none.
int consel_id3_name_index(const char* name, int n, const char* const* names, int count);
// The UTF-8 value into the field of the first of names that begins with the n characters of
// name and whose field is in the mask; nothing when none is.
void consel_id3_set_named(ConselId3Info* info, int mask, const char* name, int n, const char* const* names,
                          const int* fields, int count, const unsigned char* value, int value_bytes);
// The first place of the m bytes of needle in the n bytes of hay, or null.
const unsigned char* consel_id3_find(const unsigned char* hay, size_t n, const void* needle, size_t m);
// Whether the n bytes at p begin with the text (its bytes, without terminator).
bool consel_id3_starts(const unsigned char* p, size_t n, const void* text, size_t text_bytes);
