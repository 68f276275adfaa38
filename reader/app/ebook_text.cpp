// The reader's line callback: word-breaking extraction at 765 pixels, the width of a code unit
// from the current font, 8-bit characters widened through code page 0 first. Big-endian UTF-16
// is measured in a swapped copy; the buffer stays in file order.
#include "ebook_text.h"

#include <algorithm>

#include "consel_extract.h"
#include "zarnof/zarnof_codepage.h"
#include "zarnof/zarnof_system.h"

HFONT g_hfont;

int Ebookctl_getwcharwidth(char16_t unit) { return GetSingleCharWidth(g_hfont, unit); }

int GetoneAsciWideth(const char* text, int bytes) {
  char one[3] = {text[0], bytes > 1 ? text[1] : '\0', '\0'};
  WCHAR wide[2] = {0, 0};
  if (MultiByteToWideChar(0, 0, one, bytes, wide, 1) < 1) wide[0] = u'?';
  return GetSingleCharWidth(g_hfont, wide[0]);
}

int Ebookctl_getasciwidth(const char* text, int* width) {
  int n = (unsigned char)text[0] < 0x80 ? 1 : 2;
  *width = GetoneAsciWideth(text, n);
  return n;
}

int Ebookctl_decodecallback(uint32_t, char* text, int bytes, uint32_t format) {
  if (format == CONSEL_TEXT_ASC)
    return consel_extract_asc_wordbreak(text, bytes, conEbookLineWidth, 0, Ebookctl_getasciwidth);
  if (format != CONSEL_TEXT_UTF16BE)
    return consel_extract_uni_wordbreak(text, bytes, conEbookLineWidth, 0, Ebookctl_getwcharwidth);
  char swapped[CONSEL_TEXT_LINE_WINDOW];
  int n = std::min(bytes, CONSEL_TEXT_LINE_WINDOW) & ~1;
  for (int i = 0; i < n; i += 2) {
    swapped[i] = text[i + 1];
    swapped[i + 1] = text[i];
  }
  return consel_extract_uni_wordbreak(swapped, n, conEbookLineWidth, 0, Ebookctl_getwcharwidth);
}

int Ebookctl_LoadTxtFile(ConselTextHandle* h, const char16_t* path, int* total, int* format, int linesperpage) {
  if (!path || !path[0]) return 0;
  HANDLE thread = GetCurrentThread();
  SetThreadPriority(thread, -1);
  int result = consel_text_play(h, path, linesperpage, Ebookctl_decodecallback, 0);
  if (total) *total = consel_text_gettotalpage(h);
  if (format) *format = consel_text_getformat(h) == CONSEL_TEXT_ASC ? 0 : 1;
  SetThreadPriority(thread, 0);
  return result;
}

int Ebookctl_linesperpage(int font_height) { return (480 - 100) / (font_height + 4); }
