// The reader's page drawing: background, title with the file name and page numbers, and the
// page's lines in the text colour and font.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ebook_text.h"
#include "ebook_window.h"

namespace {

// Draws the reader's window and manages Ebook_Draw, which holds the text positions, the shortened
// file name and the DC lent to it during a paint. Ebookctl_Paint puts down the background and icon
// first, then, if a text is open, the name, the page numbers and the lines. Ebook_res_drawtext
// takes each line's pointer and byte length from the page info and has line_units turn the bytes
// into UTF-16 before output.
constexpr int conTitleFont = 104;
constexpr int conNameShown = 20, conNameTail = 4;
constexpr int conLineGap = 4;

// One line of the page as drawn text: widened or copied, trailing CR/LF (two at most) cut.
int line_units(const char* line, int bytes, int format, bool swapped, char16_t* out) {
  int n = 0;
  if (format == 0) {
    n = MultiByteToWideChar(CP_ACP, 0, line, bytes, out, conEbookLineUnits);
    // A failed conversion returns 0, which leaves an empty line.
    if (n < 0) n = 0;
  } else {
    // Lengths come in bytes, two to a unit. An odd last byte is dropped and a longer line is cut
    // to the buffer.
    n = bytes / 2 < conEbookLineUnits ? bytes / 2 : conEbookLineUnits;
    // Copied as bytes, so line need not be aligned for 16-bit reads.
    memcpy(out, line, (size_t)n * 2);
    if (swapped)
      for (int i = 0; i < n; ++i) out[i] = (char16_t)(out[i] << 8 | out[i] >> 8);
  }
  // A line that fills the buffer gives up its last unit to the terminator.
  out[n < conEbookLineUnits ? n : conEbookLineUnits - 1] = 0;
  // Counted again, so the text ends at the first zero unit even if more was copied.
  n = lstrlenW(out);
  for (int cut = 0; cut < 2 && n > 0 && (out[n - 1] == u'\r' || out[n - 1] == u'\n'); ++cut) out[--n] = 0;
  return n;
}

void Ebook_res_drawfilename(const Ebook_Draw* d) {
  HGDIOBJ old = SelectObject(d->dc, GetStockObject(conTitleFont));
  TextOutW(d->dc, d->nameorg.x, d->nameorg.y, d->filename, -1);
  SelectObject(d->dc, old);
}

void Ebook_res_drawpagenum(const Ebook_Draw* d, int page, int total) {
  char text[32];
  // Page 7 of 123 shows as 00007 / 00123.
  snprintf(text, sizeof text, "%05d / %05d", page, total);
  char16_t wide[32] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 32);
  HGDIOBJ old = SelectObject(d->dc, GetStockObject(conTitleFont));
  TextOutW(d->dc, d->pageorg.x, d->pageorg.y, wide, -1);
  SelectObject(d->dc, old);
}

void Ebook_res_drawtext(const Ebook_Draw* d, const ConselTextPageInfo* info, int format, bool swapped,
                        uint32_t color, HFONT font) {
  HGDIOBJ oldfont = SelectObject(d->dc, font);
  COLORREF oldcolor = SetTextColor(d->dc, Ebook_colorref(color));
  int step = GetFontHeight(font) + conLineGap;
  char16_t line[conEbookLineUnits];
  int count = info->linecount < MAX_LINES_PERPAGE ? info->linecount : MAX_LINES_PERPAGE;
  // Stops at the first entry with no length or no pointer, so later lines are not drawn. A blank
  // line that still has its line end counts as an entry and keeps its place.
  for (int i = 0; i < count && info->linelen[i] != 0 && info->lineptr[i]; ++i) {
    int n = line_units(info->lineptr[i], info->linelen[i], format, swapped, line);
    TextOutW(d->dc, d->textorg.x, d->textorg.y + i * step, line, n);
  }
  SetTextColor(d->dc, oldcolor);
  SelectObject(d->dc, oldfont);
}

}  // namespace

// The caller frees the result with Ebook_res_destroy and gets null if memory runs out. With the
// main window's rectangle, 10, 0, 770, 480, the text starts at 15, 48, the name at 95, 13 and the
// page numbers at 660, 13.
Ebook_Draw* Ebook_res_create(HWND hwnd, const RECT* textrect) {
  auto* d = static_cast<Ebook_Draw*>(calloc(1, sizeof(Ebook_Draw)));
  if (!d) return nullptr;
  d->window = hwnd;
  d->textrect = *textrect;
  d->textorg = {textrect->left + 5, textrect->top + 48};
  d->nameorg = {textrect->left + 85, textrect->top + 13};
  d->pageorg = {textrect->right - 110, textrect->top + 13};
  return d;
}

void Ebook_res_destroy(Ebook_Draw* d) { free(d); }

void Ebook_shortname(const char16_t* name, int keep, char16_t* out, int units) {
  int n = lstrlenW(name);
  // Short names are copied whole, as is any name when keep leaves no room beyond the tail.
  if (n <= keep || keep <= conNameTail) {
    lstrcpynW(out, name, units);
    return;
  }
  int at = 0;
  // With keep 20, a name of 30 units gives its first 19, three tildes and its last 4, 26 units in
  // all. Each loop stops at units - 1 to leave room for the terminator, so units must be at least
  // 1.
  for (int i = 0; i < keep - 1 && at < units - 1; ++i) out[at++] = name[i];
  for (const char16_t* p = u"~~~"; *p && at < units - 1; ++p) out[at++] = *p;
  for (int i = n - conNameTail; i < n && at < units - 1; ++i) out[at++] = name[i];
  out[at] = 0;
}

void Ebook_res_setfilename(Ebook_Draw* d, const char16_t* name) {
  if (d) Ebook_shortname(name ? name : u"", conNameShown, d->filename, conEbookNameUnits);
}

void Ebookctl_Paint(HWND hwnd, Ebook_Window* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DrawBmpResource(dc, 0, 0, g_instance, IDB_EBOOK_BACKGROUND);
  DrawPngResource(dc, 55, 9, g_instance, IDB_EBOOK_TITLEICON);
  if (w->draw && w->view.text) {
    // The DC is good only until EndPaint, so it is lent to the record for these calls and taken
    // back afterwards.
    w->draw->dc = dc;
    SetBkMode(dc, TRANSPARENT);
    Ebook_res_drawfilename(w->draw);
    // Pages are counted from 0 inside and shown from 1.
    Ebook_res_drawpagenum(w->draw, w->view.curpage + 1, w->view.totalpage);
    // The format field only separates narrow from wide text, so the byte order is asked from the
    // open text itself.
    bool swapped = consel_text_getformat(w->view.text) == CONSEL_TEXT_UTF16BE;
    Ebook_res_drawtext(w->draw, &w->view.pageinfo, w->format, swapped, g_SaveFile.textcolor, g_hfont);
    w->draw->dc = 0;
  }
  EndPaint(hwnd, &ps);
}
