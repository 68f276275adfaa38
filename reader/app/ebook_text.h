// The reader's side of pagination: its line callback over the current font and the load call.
#pragma once

#include <cstdint>

#include "consel_text.h"
#include "zarnof/zarnof_gdi.h"

// The reader's current font (set by its window from the settings' stock font).
extern HFONT g_hfont;

constexpr int conEbookLineWidth = 765;

int Ebookctl_getwcharwidth(char16_t unit);
// 8-bit character at text: its length (1, or 2 from a byte of 0x80 on) and its width.
int Ebookctl_getasciwidth(const char* text, int* width);
int GetoneAsciWideth(const char* text, int bytes);
// The reader's TEXT_LINE_CBF: word-breaking lines of 765 pixels in the current font.
int Ebookctl_decodecallback(uint32_t context, char* text, int bytes, uint32_t format);
// Paginates the book at lowered priority; *format is 0 for 8-bit text and 1 for either UTF-16.
int Ebookctl_LoadTxtFile(ConselTextHandle* h, const char16_t* path, int* total, int* format, int linesperpage);
// Lines of a page in a font height: (480 - 100) / (height + 4).
int Ebookctl_linesperpage(int font_height);
