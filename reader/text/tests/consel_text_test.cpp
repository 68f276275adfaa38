// The pagination engine on books in the device root: recognition and refusals, the page
// record, and for every page of generated books that look-up gives the offset and lines that
// pagination counted, before and after the index is halved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "consel_extract.h"
#include "consel_text.h"
#include "test_support.h"

namespace {

int uni_width(char16_t u) { return u < 0x80 ? 8 : 16; }
int asc_width(const char* t, int* w) {
  bool two = (unsigned char)t[0] >= 0x80;
  *w = two ? 16 : 8;
  return two ? 2 : 1;
}
// 8 pixels an ASCII character, 16 any other, 400 pixels a line; context = line width when set.
int line_cb(uint32_t context, char* text, int bytes, uint32_t format) {
  int width = context ? (int)context : 400;
  if (format == CONSEL_TEXT_ASC) return consel_extract_asc_wordbreak(text, bytes, width, 0, asc_width);
  return consel_extract_uni_wordbreak(text, bytes, width, 0, uni_width);
}

struct Page {
  int offset, bytes;
};
std::vector<Page> g_counted;
void record_page(int page, int offset, int bytes) {
  ASSERT_EQ(page, (int)g_counted.size());
  g_counted.push_back({offset, bytes});
}

struct Book {
  ConselTextHandle* h = consel_text_open();
  ~Book() { consel_text_close(h); }
  int play(const std::string& data, int lines, uint32_t context = 0) {
    EXPECT_TRUE(test_write_file("/nand2/book.txt", data));
    return consel_text_play(h, u"d:\\book.txt", lines, line_cb, context);
  }
};

std::string utf16(const std::string& s, bool big) {
  std::string out;
  for (char c : s) {
    out += big ? '\0' : c;
    out += big ? c : '\0';
  }
  return out;
}

TEST(ConselText, RecognitionAndRefusals) {
  struct Case {
    const char* name;
    std::string data;
    int lines;
    int result, format, pages;
  } cases[] = {
      {"mark only", "\xFF\xFE", 10, CONSEL_TEXT_EMPTY, 1, 0},
      {"big-endian mark only", "\xFE\xFF", 10, CONSEL_TEXT_EMPTY, 2, 0},
      {"empty file", "", 10, CONSEL_TEXT_EMPTY, 0, 0},
      {"UTF-16 without a mark is 8-bit", utf16("ab", false), 10, CONSEL_TEXT_OK, 0, 1},
      {"little-endian", "\xFF\xFE" + utf16("ab", false), 10, CONSEL_TEXT_OK, 1, 1},
      {"big-endian", "\xFE\xFF" + utf16("ab", true), 10, CONSEL_TEXT_OK, 2, 1},
      {"31 lines", "a\r\n", 31, CONSEL_TEXT_OK, 0, 1},
      {"32 lines", "a\r\n", 32, CONSEL_TEXT_BAD, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book b;
    EXPECT_EQ(b.play(c.data, c.lines), c.result);
    EXPECT_EQ(consel_text_getformat(b.h), c.format);
    EXPECT_EQ(consel_text_gettotalpage(b.h), c.pages);
  }
  Book b;
  EXPECT_EQ(consel_text_play(b.h, u"d:\\none.txt", 10, line_cb, 0), CONSEL_TEXT_NOT_OPENED);
  EXPECT_EQ(consel_text_play(nullptr, u"d:\\none.txt", 10, line_cb, 0), CONSEL_TEXT_BAD);
  EXPECT_EQ(consel_text_gettotalpage(nullptr), 0);
}

TEST(ConselText, PageRecord) {
  Book b;
  ConselTextPageInfo info;
  memset(&info, 0x5A, sizeof info);
  // No book paginated yet: refused, the record untouched.
  EXPECT_EQ(consel_text_getpageinfo(b.h, 0, &info), CONSEL_TEXT_BAD);
  EXPECT_EQ(info.page, 0x5A5A5A5A);
  // LF-only text is broken by width alone; a break before a blank starts the next line with it.
  std::string text;
  for (int i = 0; i < 31; ++i) text += "ab\r\n";
  text += std::string(31 * 10, 'x') + "ab\r\nfirst second\nthird";
  ASSERT_EQ(b.play(text, 31, 8 * 10), CONSEL_TEXT_OK);
  ASSERT_EQ(consel_text_gettotalpage(b.h), 3);
  EXPECT_EQ(consel_text_getpageinfo(b.h, 3, &info), CONSEL_TEXT_BAD);
  EXPECT_EQ(consel_text_getpageinfo(b.h, -1, &info), CONSEL_TEXT_BAD);
  ASSERT_EQ(consel_text_getpageinfo(b.h, 1, &info), CONSEL_TEXT_OK);
  EXPECT_EQ(info.page, 1);
  EXPECT_EQ(info.zero, 0u);
  EXPECT_EQ(info.linecount, 31);
  EXPECT_EQ(info.firstline, info.lineptr[0]);
  EXPECT_EQ(b.h->linelen[31], 0);
  ASSERT_EQ(consel_text_getpageinfo(b.h, 2, &info), CONSEL_TEXT_OK);
  std::vector<std::string> lines;
  for (int i = 0; i < info.linecount; ++i) lines.emplace_back(info.lineptr[i], (size_t)info.linelen[i]);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab\r\n", "first", " second\nth", "ird"}));
  EXPECT_EQ(info.linelen[4], 0);
  EXPECT_EQ(info.lineptr[4], nullptr);
}

// Books whose every page is looked up and compared with what pagination counted.
struct IndexCase {
  const char* name;
  std::string data;
  int lines;
  int pages;        // expected count (0: any)
  int stride;       // expected stride after pagination
  size_t laid_out;  // bytes the pages cover (from the first after the mark)
};

void check_every_page(const IndexCase& c) {
  SCOPED_TRACE(c.name);
  Book b;
  g_counted.clear();
  consel_text_setpagehook(record_page);
  ASSERT_EQ(b.play(c.data, c.lines), CONSEL_TEXT_OK);
  consel_text_setpagehook(nullptr);
  int total = consel_text_gettotalpage(b.h);
  ASSERT_EQ((int)g_counted.size(), total);
  if (c.pages) {
    EXPECT_EQ(total, c.pages);
  }
  EXPECT_EQ(b.h->stride, c.stride);
  int start = consel_text_getformat(b.h) == CONSEL_TEXT_ASC ? 0 : 2;
  // Pages follow each other without a gap or an overlap.
  int at = start;
  for (const Page& p : g_counted) {
    ASSERT_EQ(p.offset, at);
    at += p.bytes;
  }
  EXPECT_EQ((size_t)(at - start), c.laid_out);
  // Every page looked up (in reverse, so each starts from a forgotten buffer) matches.
  std::string joined;
  for (int page = total - 1; page >= 0; --page) {
    ConselTextPageInfo info;
    ASSERT_EQ(consel_text_getpageinfo(b.h, page, &info), CONSEL_TEXT_OK);
    ASSERT_EQ(consel_text_pageoffset(b.h), g_counted[(size_t)page].offset) << "page " << page;
    std::string text;
    for (int i = 0; i < info.linecount; ++i) text.append(info.lineptr[i], (size_t)info.linelen[i]);
    ASSERT_EQ((int)text.size(), g_counted[(size_t)page].bytes) << "page " << page;
    joined.insert(0, text);
  }
  EXPECT_EQ(joined, c.data.substr((size_t)start, c.laid_out));
  // Paginating again gives the same pages.
  std::vector<Page> first = g_counted;
  g_counted.clear();
  consel_text_setpagehook(record_page);
  ASSERT_EQ(b.play(c.data, c.lines), CONSEL_TEXT_OK);
  consel_text_setpagehook(nullptr);
  ASSERT_EQ(g_counted.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(g_counted[i].offset, first[i].offset);
}

std::string words(size_t bytes, unsigned seed) {
  std::string out;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 23;
    if (r < 2) out += "\r\n";
    else if (r < 4) out += ", ";
    else if (r < 7) out += "\xD6\xD0\xCE\xC4";  // two CP936 characters
    else out += std::string(1 + r % 9, (char)('a' + r)) + " ";
  }
  out.resize(bytes);
  return out;
}

TEST(ConselText, LookUpLaysOutWhatPaginationCounted) {
  // 8-bit: a two-byte character starting at 126976, the end of the first large read.
  std::string lead = std::string(126976, 'a');
  for (size_t i = 70; i < lead.size(); i += 71) lead[i] = ' ';
  lead += "\xD6\xD0" + words(60000, 1);
  if ((unsigned char)lead.back() >= 0x80 && (unsigned char)lead[lead.size() - 2] < 0x80) lead.pop_back();
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  {
    std::string a = words(300000, 2);
    for (unsigned char c : a) {
      char16_t u = c < 0x80 ? c : (char16_t)(0x4E00 + c);
      utf16le += (char)(u & 0xFF);
      utf16le += (char)(u >> 8);
      utf16be += (char)(u >> 8);
      utf16be += (char)(u & 0xFF);
    }
  }
  // Tiny pages: one line each, past the 10001 entries of the index.
  std::string tiny;
  for (int i = 0; i < 10003; ++i) tiny += "p" + std::to_string(i % 10) + "\r\n";
  std::string tiny_wide = "\xFF\xFE" + utf16(tiny, false);
  std::string exact;  // exactly 10001 pages: the index full, not yet halved
  for (int i = 0; i < 10001; ++i) exact += "q\r\n";
  const IndexCase cases[] = {
      {"8-bit, lead byte at 126976", lead, 31, 0, 1, lead.size()},
      {"8-bit, a stray lead byte last", words(20000, 3) + "\xD6", 31, 0, 1, 20000},
      {"UTF-16 LE, pages over 4 KB", utf16le, 31, 0, 1, utf16le.size() - 2},
      {"UTF-16 BE", utf16be, 31, 0, 1, utf16be.size() - 2},
      {"UTF-16, an odd last byte", utf16le.substr(0, 9001), 31, 0, 1, 8998},
      {"index full, not halved", exact, 1, 10001, 1, exact.size()},
      {"8-bit tiny pages, halved", tiny, 1, 10003, 2, tiny.size()},
      {"UTF-16 tiny pages, halved", tiny_wide, 1, 10003, 2, tiny_wide.size() - 2},
      {"halved twice", tiny + tiny + tiny, 1, 30009, 4, tiny.size() * 3},
  };
  for (const IndexCase& c : cases) check_every_page(c);
}

}  // namespace
