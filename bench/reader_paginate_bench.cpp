// The reader's pagination of a 10 MB book (8-bit CP936 and UTF-16) with the real font at the
// reader's width, against zarnof's own line wrapping over FreeType (GetMultiLinesTextSize) of
// the same text at the same width and font.
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "ebook_text.h"
#include "soc_log.h"
#include "zarnof/zarnof_codepage.h"

namespace {

constexpr size_t conBookBytes = 10u << 20;

// Chinese prose with ASCII words, numbers and line ends, in CP936.
std::string make_book() {
  const char* pieces[] = {"\xD6\xD0\xCE\xC4\xB5\xC4\xCA\xE9", "reader ", "\xA3\xAC", "page 12, ",
                          "\xD2\xBB\xB8\xF6\xC8\xCB", "\r\n", "\xCE\xD2\xC3\xC7", "text: "};
  std::string out;
  unsigned seed = 7;
  while (out.size() < conBookBytes) {
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 40;
    out += pieces[r < 2 ? 5 : r % 8 == 5 ? 0 : r % 8];
  }
  out.resize(conBookBytes - 1);
  if ((unsigned char)out.back() >= 0x80) out.pop_back();
  return out;
}

bool write_file(const char* device_path, const std::string& data) {
  FILE* f = fopen(device_path, "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

double seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  char dir[] = "/tmp/reader_paginate_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) return 1;
  std::string book = make_book();
  int units = MultiByteToWideChar(0, 0, book.data(), (int)book.size(), nullptr, 0);
  std::u16string wide((size_t)units, u'\0');
  MultiByteToWideChar(0, 0, book.data(), (int)book.size(), wide.data(), units);
  std::string utf16 = "\xFF\xFE";
  utf16.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  if (!write_file("/nand2/book936.txt", book) || !write_file("/nand2/book16.txt", utf16)) return 1;

  g_hfont = GetStockObject(104);
  int lines = Ebookctl_linesperpage(GetFontHeight(g_hfont));
  // Warm the glyph cache so neither side pays FreeType's first rendering.
  SIZE size;
  GetMultiLinesTextSize(g_hfont, wide.c_str(), (int)std::min<size_t>(wide.size(), 200000), conEbookLineWidth, &size);

  printf("10 MB book, font 104 (%d px, %s), %d px lines, %d lines a page\n", GetFontHeight(g_hfont), "real font",
         conEbookLineWidth, lines);
  auto t0 = std::chrono::steady_clock::now();
  GetMultiLinesTextSize(g_hfont, wide.c_str(), (int)wide.size(), conEbookLineWidth, &size);
  double wrap = seconds(t0);
  int wrapped_lines = size.cy / GetFontHeight(g_hfont);
  printf("  GetMultiLinesTextSize (%zu units):  %.3f s, %d lines, %.0f pages/s\n", wide.size(), wrap, wrapped_lines,
         wrapped_lines / (double)lines / wrap);
  struct {
    const char* name;
    const char16_t* path;
  } books[] = {{"CP936", u"d:\\book936.txt"}, {"UTF-16", u"d:\\book16.txt"}};
  for (const auto& b : books) {
    ConselTextHandle* h = consel_text_open();
    int pages = 0, format = 0;
    soc_log_scope quiet(soc_log_level::off);
    t0 = std::chrono::steady_clock::now();
    int r = Ebookctl_LoadTxtFile(h, b.path, &pages, &format, lines);
    double t = seconds(t0);
    consel_text_close(h);
    printf("  consel_text_play %-7s          %.3f s, %d pages, %.0f pages/s, %.2f x the wrap (result %d)\n", b.name,
           t, pages, pages / t, t / wrap, r);
  }
  // The floor the 8-bit path's design sets: one MultiByteToWideChar (code page 0, 1 or 2 bytes
  // in, 1 unit out) per character, as the reader measures every 8-bit character.
  t0 = std::chrono::steady_clock::now();
  long chars = 0;
  for (size_t at = 0; at < book.size(); ++chars) {
    int n = (unsigned char)book[at] < 0x80 ? 1 : 2;
    WCHAR one[2];
    MultiByteToWideChar(0, 0, book.data() + at, n, one, 1);
    at += (size_t)n;
  }
  double floor = seconds(t0);
  printf("  floor: %ld single-character MultiByteToWideChar calls  %.3f s, %.2f x the wrap\n", chars, floor,
         floor / wrap);
  unsetenv(BOARD_ROOT_ENV);
  nftw(dir, [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
