// Typed console lines: splitting what one read gives into lines, and the option parsers that
// read "-x<value>" tokens and "-f<path>" tails out of a line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SOC_CUI_LINE_MAX = 1024;  // one read, and every path target (1023 + NUL)

// Bytes read from the console, kept until a line end; a line that reaches SOC_CUI_LINE_MAX
// bytes without one is handed on as it stands.
struct SOC_CUI_Line_Buffer {
  char data[SOC_CUI_LINE_MAX + 1];
  size_t length;
};

using SOC_CUI_Line_Callback = void (*)(const char* line, void* context);

// Appends the bytes and calls back once per finished line (line end included, terminated).
void SOC_CUI_Lines_Feed(SOC_CUI_Line_Buffer* buffer, const char* bytes, size_t count, SOC_CUI_Line_Callback callback,
                        void* context);
// Hands on an unfinished tail (the writer went away) and empties the buffer.
void SOC_CUI_Lines_Flush(SOC_CUI_Line_Buffer* buffer, SOC_CUI_Line_Callback callback, void* context);

// Number options: the first blank-separated token that contains the option's two characters
// gives the value read right after them (one character later for the "+1" parsers). 1 when
// found, else 0 with the target set to 0.
int SOC_CUI_Parse_StreamID(const char* line, int32_t* target);        // -s
int SOC_CUI_Parse_Mode(const char* line, int32_t* target);            // -m
int SOC_CUI_Parse_Bitrate(const char* line, int32_t* target);         // -b +1
int SOC_CUI_Parse_Input(const char* line, int32_t* target);           // -i +1
int SOC_CUI_Parse_Search_Country(const char* line, int32_t* target);  // -s +1
int SOC_CUI_Parse_Codec(const char* line, int32_t* target);           // -c +1
int SOC_CUI_Parse_PID(const char* line, int32_t* target);             // -m +1
int SOC_CUI_Parse_Freq(const char* line, int32_t* target);            // -f +1
int SOC_CUI_Parse_Level(const char* line, int32_t* target);           // -l
int SOC_CUI_Parse_TvOutMode(const char* line, int32_t* target);       // -m
int SOC_CUI_Parse_ScanVal(const char* line, int32_t* target);         // -s
int SOC_CUI_Parse_CLOCK(const char* line, int32_t* target);           // -c
int SOC_CUI_Parse_HDMI_Audio_Path(const char* line, int32_t* target); // -p
int SOC_CUI_Parse_Audio_Lang(const char* line, int32_t* target);      // -l
int SOC_CUI_Parse_EXTRA(const char* line, int32_t* target);           // -e
int SOC_CUI_Parse_LCD(const char* line, int32_t* target);             // -s
int SOC_CUI_Parse_SPDIF(const char* line, int32_t* target);           // -p
int SOC_CUI_Parse_Dynamic_Range(const char* line, int32_t* target);   // -d
int SOC_CUI_Parse_AudioScan(const char* line, int32_t* target);       // -s
int SOC_CUI_Parse_OutputType(const char* line, int32_t* target);      // -o
int SOC_CUI_Parse_Index(const char* line, int32_t* target);           // -i
int SOC_CUI_Parse_Slow(const char* line, int32_t* target);            // -s
int SOC_CUI_Parse_Addr(const char* line, int32_t* target);            // -t +1
int SOC_CUI_Parse_Ht(const char* line, int32_t* target);              // -h +1
int SOC_CUI_Parse_Wd(const char* line, int32_t* target);              // -w +1
int SOC_CUI_Parse_Step(const char* line, int32_t* target);            // -n
int SOC_CUI_Parse_Time(const char* line, int32_t* target);            // -t
int SOC_CUI_Parse_PlaySpeed(const char* line, double* target);        // -s, a decimal fraction
// -d: the rest of the token as text, in SOC_CUI_LINE_MAX characters.
int SOC_CUI_Parse_Dir_Path(const char* line, char* target);

// Path options: everything after the option up to the line end (one "\n", and a "\r" before
// it, dropped when present), blanks included, into a cleared SOC_CUI_LINE_MAX target.
// 1 when found, 0 without the option, -1 for a path over 1023 characters (target left empty).
int SOC_CUI_Parse_File_Path(const char* line, char* target);  // -f, prints "buffer=%s\n" first
int SOC_CUI_Parse_Path(const char* line, char* target);       // -p
int SOC_CUI_Parse_Add(const char* line, char* target);        // -a
int SOC_CUI_Parse_Del(const char* line, char* target);        // -d

struct SOC_CUI_Rect {
  int32_t x, y, width, height;
};
// -x, -y, -w, -h anywhere in the line: 1 when all four are there, else -1.
int SOC_CUI_Parse_DestResoltuion(const char* line, SOC_CUI_Rect* rect);
// -w and -h (0 when missing); always 1.
int SOC_CUI_Parse_HDMI(const char* line, int32_t* width, int32_t* height);
