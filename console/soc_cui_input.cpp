/*
 * Joins raw console bytes into lines and extracts option values from a finished line. The feed
 * function collects bytes until a newline or a full buffer and hands the text to a callback; the
 * parsers then work on such a line without changing it. Numbers are taken from one
 * whitespace-separated token, paths from the rest of the line, and rectangle values from anywhere
 * in it. The only state is the caller's line buffer, so separate inputs need separate buffers.
 */
#include "soc_cui_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char conTokenBreaks[] = " \t\r\n";

// The first token of the line holding the option, copied into token; null when none holds it.
const char* find_option_token(const char* line, const char* option, char (&token)[SOC_CUI_LINE_MAX]) {
  // strtok_r writes into its input, so it works on a copy. The zero fill and the one-byte-shorter
  // copy keep it terminated; a longer line is cut.
  char copy[SOC_CUI_LINE_MAX] = {};
  strncpy(copy, line, SOC_CUI_LINE_MAX - 1);
  char* save = nullptr;
  for (char* t = strtok_r(copy, conTokenBreaks, &save); t; t = strtok_r(nullptr, conTokenBreaks, &save)) {
    // The option may stand anywhere inside a token, not just at its start.
    const char* hit = strstr(t, option);
    if (!hit) continue;
    memcpy(token, t, strlen(t) + 1);
    // Points into the caller's token, because the local copy is gone after the return.
    return token + (hit - t);
  }
  return nullptr;
}

// Where the value starts: after the option, one character later for the "+1" parsers, never
// past the token's end.
const char* value_start(const char* hit, int skip) {
  // Options are two characters long, a dash and a letter.
  const char* p = hit + 2;
  // With one skipped character "-b:128" gives 128, but "-b128" gives 28.
  for (int i = 0; i < skip && *p; ++i) ++p;
  return p;
}

// A missing option and a typed 0 both store 0; only the result tells them apart. The value must
// touch the option: "-t 500" returns 1 with 0 stored, since the token ends after "-t".
int parse_number(const char* line, const char* option, int skip, int32_t* target) {
  char token[SOC_CUI_LINE_MAX];
  const char* hit = find_option_token(line, option, token);
  *target = hit ? static_cast<int32_t>(strtol(value_start(hit, skip), nullptr, 10)) : 0;
  return hit ? 1 : 0;
}

// Takes everything after the option, so paths may contain spaces: "play -f/a/my song.avi" gives
// "/a/my song.avi". The target must hold SOC_CUI_LINE_MAX bytes and is emptied first, so it is an
// empty string on 0 (no option) and -1 (too long).
int parse_tail(const char* line, const char* option, char* target) {
  memset(target, 0, SOC_CUI_LINE_MAX);
  const char* hit = strstr(line, option);
  if (!hit) return 0;
  const char* from = hit + 2;
  size_t length = strlen(from);
  if (length > 0 && from[length - 1] == '\n') {
    --length;
    // A carriage return is dropped only when it stood directly before the newline.
    if (length > 0 && from[length - 1] == '\r') --length;
  }
  if (length > SOC_CUI_LINE_MAX - 1) return -1;
  memcpy(target, from, length);
  return 1;
}

// The value right after the option anywhere in the line (no tokens), for the rectangle words.
bool parse_inline(const char* line, const char* option, int32_t* target) {
  const char* hit = strstr(line, option);
  *target = hit ? static_cast<int32_t>(strtol(hit + 2, nullptr, 10)) : 0;
  return hit != nullptr;
}

void emit(SOC_CUI_Line_Buffer* buffer, SOC_CUI_Line_Callback callback, void* context) {
  // A full buffer puts the terminator at index SOC_CUI_LINE_MAX, so data needs one byte more than
  // that. The callback's text lies in this buffer and is overwritten by later input.
  buffer->data[buffer->length] = '\0';
  callback(buffer->data, context);
  buffer->length = 0;
}

}  // namespace

void SOC_CUI_Lines_Feed(SOC_CUI_Line_Buffer* buffer, const char* bytes, size_t count, SOC_CUI_Line_Callback callback,
                        void* context) {
  for (size_t i = 0; i < count; ++i) {
    buffer->data[buffer->length++] = bytes[i];
    // The newline stays in the emitted line. A line longer than the limit arrives in pieces, each
    // a separate callback.
    if (bytes[i] == '\n' || buffer->length == SOC_CUI_LINE_MAX) emit(buffer, callback, context);
  }
}

// Hands over a last line that ended without a newline; an empty buffer makes no call.
void SOC_CUI_Lines_Flush(SOC_CUI_Line_Buffer* buffer, SOC_CUI_Line_Callback callback, void* context) {
  if (buffer->length > 0) emit(buffer, callback, context);
}

int SOC_CUI_Parse_StreamID(const char* line, int32_t* target) { return parse_number(line, "-s", 0, target); }
int SOC_CUI_Parse_Mode(const char* line, int32_t* target) { return parse_number(line, "-m", 0, target); }
// The fourth argument is the number of characters skipped after the option: 1 expects a separator
// before the value, 0 expects the digits at once.
int SOC_CUI_Parse_Bitrate(const char* line, int32_t* target) { return parse_number(line, "-b", 1, target); }
int SOC_CUI_Parse_Input(const char* line, int32_t* target) { return parse_number(line, "-i", 1, target); }
int SOC_CUI_Parse_Search_Country(const char* line, int32_t* target) { return parse_number(line, "-s", 1, target); }
int SOC_CUI_Parse_Codec(const char* line, int32_t* target) { return parse_number(line, "-c", 1, target); }
int SOC_CUI_Parse_PID(const char* line, int32_t* target) { return parse_number(line, "-m", 1, target); }
int SOC_CUI_Parse_Freq(const char* line, int32_t* target) { return parse_number(line, "-f", 1, target); }
int SOC_CUI_Parse_Level(const char* line, int32_t* target) { return parse_number(line, "-l", 0, target); }
int SOC_CUI_Parse_TvOutMode(const char* line, int32_t* target) { return parse_number(line, "-m", 0, target); }
int SOC_CUI_Parse_ScanVal(const char* line, int32_t* target) { return parse_number(line, "-s", 0, target); }
int SOC_CUI_Parse_CLOCK(const char* line, int32_t* target) { return parse_number(line, "-c", 0, target); }
int SOC_CUI_Parse_HDMI_Audio_Path(const char* line, int32_t* target) { return parse_number(line, "-p", 0, target); }
int SOC_CUI_Parse_Audio_Lang(const char* line, int32_t* target) { return parse_number(line, "-l", 0, target); }
int SOC_CUI_Parse_EXTRA(const char* line, int32_t* target) { return parse_number(line, "-e", 0, target); }
int SOC_CUI_Parse_LCD(const char* line, int32_t* target) { return parse_number(line, "-s", 0, target); }
int SOC_CUI_Parse_SPDIF(const char* line, int32_t* target) { return parse_number(line, "-p", 0, target); }
int SOC_CUI_Parse_Dynamic_Range(const char* line, int32_t* target) { return parse_number(line, "-d", 0, target); }
int SOC_CUI_Parse_AudioScan(const char* line, int32_t* target) { return parse_number(line, "-s", 0, target); }
int SOC_CUI_Parse_OutputType(const char* line, int32_t* target) { return parse_number(line, "-o", 0, target); }
int SOC_CUI_Parse_Index(const char* line, int32_t* target) { return parse_number(line, "-i", 0, target); }
int SOC_CUI_Parse_Slow(const char* line, int32_t* target) { return parse_number(line, "-s", 0, target); }
int SOC_CUI_Parse_Addr(const char* line, int32_t* target) { return parse_number(line, "-t", 1, target); }
int SOC_CUI_Parse_Ht(const char* line, int32_t* target) { return parse_number(line, "-h", 1, target); }
int SOC_CUI_Parse_Wd(const char* line, int32_t* target) { return parse_number(line, "-w", 1, target); }
int SOC_CUI_Parse_Step(const char* line, int32_t* target) { return parse_number(line, "-n", 0, target); }
int SOC_CUI_Parse_Time(const char* line, int32_t* target) { return parse_number(line, "-t", 0, target); }

int SOC_CUI_Parse_PlaySpeed(const char* line, double* target) {
  char token[SOC_CUI_LINE_MAX];
  const char* hit = find_option_token(line, "-s", token);
  *target = hit ? strtod(hit + 2, nullptr) : 0.0;
  return hit ? 1 : 0;
}

// Stops at whitespace, unlike SOC_CUI_Parse_Del, which reads the same option to the line's end:
// for "-dmy dir" this gives "my" and the other "my dir".
int SOC_CUI_Parse_Dir_Path(const char* line, char* target) {
  char token[SOC_CUI_LINE_MAX];
  memset(target, 0, SOC_CUI_LINE_MAX);
  const char* hit = find_option_token(line, "-d", token);
  if (!hit) return 0;
  strncpy(target, hit + 2, SOC_CUI_LINE_MAX - 1);
  return 1;
}

int SOC_CUI_Parse_File_Path(const char* line, char* target) {
  printf("buffer=%s\n", line);
  return parse_tail(line, "-f", target);
}
int SOC_CUI_Parse_Path(const char* line, char* target) { return parse_tail(line, "-p", target); }
int SOC_CUI_Parse_Add(const char* line, char* target) { return parse_tail(line, "-a", target); }
int SOC_CUI_Parse_Del(const char* line, char* target) { return parse_tail(line, "-d", target); }

int SOC_CUI_Parse_DestResoltuion(const char* line, SOC_CUI_Rect* rect) {
  bool all = parse_inline(line, "-x", &rect->x);
  // The parse stands left of the && so that it runs even after an earlier option was missing; all
  // four fields are written, missing ones as 0, before -1 is returned.
  all = parse_inline(line, "-y", &rect->y) && all;
  all = parse_inline(line, "-w", &rect->width) && all;
  all = parse_inline(line, "-h", &rect->height) && all;
  return all ? 1 : -1;
}

// Returns 1 even when an option is missing, so a caller has to recognise that by the 0 stored.
int SOC_CUI_Parse_HDMI(const char* line, int32_t* width, int32_t* height) {
  parse_inline(line, "-w", width);
  parse_inline(line, "-h", height);
  return 1;
}
