// Helpers of the tag readers.
#include "consel_id3_util.h"

#include <algorithm>
#include <cstring>

#include "consel_file.h"
#include "consel_string.h"

// Gives the readers all-or-nothing file reads, and puts every text into the record through one
// bounded copy. Named values go through a table search, then a UTF-8 conversion, then that copy;
// trimmed texts are prepared in a buffer of the caller first. A short read or a negative count is
// reported as failure.
bool consel_id3_read(HANDLE file, void* buffer, int n) { return n >= 0 && consel_fread(buffer, 1, n, file) == n; }

bool consel_id3_read_at(HANDLE file, long pos, void* buffer, int n) {
  // The seek must report exactly the requested position, or nothing is read.
  return pos >= 0 && consel_fseek(file, pos, CONSEL_SEEK_SET) == pos && consel_id3_read(file, buffer, n);
}

long consel_id3_file_size(HANDLE file) {
  long size = consel_fseek(file, 0, CONSEL_SEEK_END);
  consel_fseek(file, 0, CONSEL_SEEK_SET);
  return size;
}

void consel_id3_set_text(ConselId3Info* info, int field, const void* bytes, int n, int wide) {
  n = std::clamp(n, 0, conId3TextBytes);
  // Clearing the whole field removes a longer earlier text and leaves at least two zero bytes
  // behind the new one.
  memset(info->text[field], 0, conId3FieldBytes);
  if (n > 0) memcpy(info->text[field], bytes, (size_t)n);
  info->length[field] = n;
  info->wide[field] = wide;
}

void consel_id3_set_utf8(ConselId3Info* info, int field, const unsigned char* utf8, int n) {
  char16_t units[conId3FieldBytes / 2];
  int bytes = utf_utf82uni(utf8, n, units, conId3FieldBytes);
  consel_id3_set_text(info, field, units, bytes, 1);
}

int consel_id3_trim(const unsigned char* src, int units, int unit_bytes, unsigned char* dst) {
  auto unit = [&](int i) { return unit_bytes == 2 ? consel_le16(src + 2 * i) : src[i]; };
  int first = 0;
  while (first < units && unit(first) == 0) ++first;
  int end = first;
  while (end < units && unit(end) != 0) ++end;
  // Only zero units: dst is not written.
  if (first == end) return 0;
  int begin = first;
  while (begin < end && unit(begin) == ' ') ++begin;
  while (end > begin && unit(end - 1) == ' ') --end;
  if (begin == end) {
    memset(dst, 0, 4);
    // Gives 20 20 20 20 for single bytes and 20 00 20 00 for 16-bit units.
    for (int i = 0; i < 4; i += unit_bytes) dst[i] = ' ';
    return 4;
  }
  // The cap is rounded to whole units, so none is cut in half.
  int bytes = std::min((end - begin) * unit_bytes, conId3TextBytes / unit_bytes * unit_bytes);
  memcpy(dst, src + begin * unit_bytes, (size_t)bytes);
  return bytes;
}

int consel_id3_name_index(const char* name, int n, const char* const* names, int count) {
  // A shortened name matches too: "TRACK" finds "TRACKNUMBER", but "TRACKS" does not. An empty
  // name would match the first entry, so callers refuse it beforehand.
  for (int i = 0; i < count; ++i)
    if ((int)strlen(names[i]) >= n && memcmp(name, names[i], (size_t)n) == 0) return i;
  return -1;
}

void consel_id3_set_named(ConselId3Info* info, int mask, const char* name, int n, const char* const* names,
                          const int* fields, int count, const unsigned char* value, int value_bytes) {
  for (int at = 0; at < count;) {
    int i = consel_id3_name_index(name, n, names + at, count - at);
    if (i < 0) return;
    if (mask & (1 << fields[at + i])) {
      consel_id3_set_utf8(info, fields[at + i], value, value_bytes);
      return;
    }
    // A match outside the mask does not end the search. Key "T" without the title bit passes
    // "Title" at 0 and goes on from 1 to "Track" at 3.
    at += i + 1;
  }
}

const unsigned char* consel_id3_find(const unsigned char* hay, size_t n, const void* needle, size_t m) {
  return m == 0 || m > n ? nullptr : static_cast<const unsigned char*>(memmem(hay, n, needle, m));
}

bool consel_id3_starts(const unsigned char* p, size_t n, const void* text, size_t text_bytes) {
  return n >= text_bytes && memcmp(p, text, text_bytes) == 0;
}

