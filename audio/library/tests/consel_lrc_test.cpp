// Lyrics on a device root: the lines and times of lyrics files, damaged lines skipped, the
// bounds of a line and of the index, and the indexer over mutated files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "consel_lrc.h"
#include "test_support.h"

namespace {

struct Line {
  int32_t start, end;
  std::string text;
};

class ConselLrc : public testing::Test {
 protected:
  void SetUp() override { h_ = consel_lrc_open(); }
  void TearDown() override { consel_lrc_close(h_); }

  // Indexes the text as D:\music\song.lrc; the entry count.
  int play(const std::string& text) {
    EXPECT_TRUE(test_write_file("/nand2/music/song.lrc", text));
    EXPECT_EQ(consel_lrc_play(h_, u"D:\\music\\song.lrc"), 0);
    return consel_lrc_getnodecount(h_);
  }
  std::vector<Line> entries() {
    std::vector<Line> out;
    for (int i = 0; i < consel_lrc_getnodecount(h_); ++i) {
      ConselLrcNode n{};
      EXPECT_EQ(consel_lrc_loadlrcnodeex(h_, i, &n), 0);
      out.push_back({n.start, n.end, std::string(n.text, (size_t)n.length)});
    }
    return out;
  }
  ConselLrcHandle* h_ = nullptr;
};

bool operator==(const Line& a, const Line& b) { return a.start == b.start && a.end == b.end && a.text == b.text; }
void PrintTo(const Line& l, std::ostream* os) { *os << "{" << l.start << ", " << l.end << ", \"" << l.text << "\"}"; }

constexpr int32_t E = conLrcEndMark;

TEST_F(ConselLrc, LinesOfTheSystemCodePage) {
  struct Case {
    const char* file;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"[00:12.34]Hello\n", {{12340, E, "Hello"}}},
      {"[01:02][01:30]Hi\n", {{62000, 90000, "Hi"}, {90000, E, "Hi"}}},
      {"[ar:Someone]\n[0:12]x\n", {}},
      {"[00:05.1]a\n", {{5100, E, "a"}}},
      {"[00:05.123]a", {{5120, E, "a"}}},  // further digits ignored; no line feed at the end
      {"[00:20]b\r\n[00:10]a\r\n", {{10000, 20000, "a"}, {20000, E, "b"}}},  // sorted, CR dropped
      {"[ti:Title]\n[00:01]one\n\n[00:0x]bad\n[00:02]\xc4\xe3\xba\xc3\n",
       {{1000, 2000, "one"}, {2000, E, "\xc4\xe3\xba\xc3"}}},
      {"x[00:03]after garbage\n", {{3000, E, "after garbage"}}},
      {"[00:01]a[bad]b[00:02]c\n", {{1000, E, "c"}}},  // the first invalid tag ends the tags
      {"[00:04]\n", {{4000, E, ""}}},
      {"\xef\xbb\xbf[00:07.50]UTF-8 \xe4\xbd\xa0\xe5\xa5\xbd\n", {{7500, E, "UTF-8 \xe4\xbd\xa0\xe5\xa5\xbd"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    play(c.file);
    EXPECT_EQ(entries(), c.lines) << c.file;
  }
  // UTF-16 text is not this format: no entries.
  const std::u16string wide = u"\ufeff[00:01]a\n";
  play(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  EXPECT_EQ(consel_lrc_getnodecount(h_), 0);
}

TEST_F(ConselLrc, TheLineDueAtAPosition) {
  ASSERT_EQ(play("[00:10]ten\n[00:20]twenty\n[00:30]thirty\n"), 3);
  struct Case {
    int32_t ms;
    int index;
    const char* text;  // null: nothing read
  };
  const Case cases[] = {
      {0, 0, nullptr}, {9999, 0, nullptr}, {10000, 0, "ten"}, {19999, 0, "ten"},
      {20000, 1, "twenty"}, {30000, 2, "thirty"}, {999999, 2, "thirty"},
  };
  for (const Case& c : cases) {
    ConselLrcNode n{nullptr, -7, -7, -7};
    EXPECT_EQ(consel_lrc_loadlrcnode(h_, c.ms, &n), c.index) << c.ms;
    if (!c.text) {
      EXPECT_EQ(n.length, -7) << c.ms;
      EXPECT_EQ(consel_lrc_LoadLrcOneTimer(h_, c.ms), -1);
      continue;
    }
    EXPECT_EQ(std::string(n.text), c.text) << c.ms;
    EXPECT_EQ(consel_lrc_LoadLrcOneTimer(h_, c.ms), c.index);
  }
  ConselLrcNode last{};
  consel_lrc_loadlrcnode(h_, 999999, &last);
  EXPECT_EQ(last.end, E);
  int32_t s = 0, e = 0;
  EXPECT_EQ(consel_lrc_getnodetime(h_, 1, &s, &e), 1);
  EXPECT_EQ(s, 20000);
  EXPECT_EQ(e, 30000);
  EXPECT_EQ(consel_lrc_getnodetime(h_, 3, &s, &e), -1);
  EXPECT_EQ(consel_lrc_loadlrcnodeex(h_, 3, &last), 2);
  EXPECT_EQ(consel_lrc_loadlrcnodeex(h_, -1, &last), 2);
}

TEST_F(ConselLrc, MissingFilesAndBadHandles) {
  play("[00:01]a\n");
  EXPECT_EQ(consel_lrc_play(h_, u"D:\\music\\none.lrc"), 1);
  EXPECT_EQ(consel_lrc_getnodecount(h_), 0);
  ConselLrcNode n{nullptr, -7, -7, -7};
  EXPECT_EQ(consel_lrc_loadlrcnode(h_, 5000, &n), 0);
  EXPECT_EQ(n.length, -7);
  EXPECT_EQ(consel_lrc_play(nullptr, u"D:\\music\\song.lrc"), 2);
  EXPECT_EQ(consel_lrc_getnodecount(nullptr), 0);
  EXPECT_EQ(consel_lrc_getnodetime(nullptr, 0, nullptr, nullptr), -1);
  // A new play closes the previous file: many plays on one handle keep one file open.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(consel_lrc_play(h_, u"D:\\music\\song.lrc"), 0) << i;
}

TEST_F(ConselLrc, BoundsOfLinesAndOfTheIndex) {
  // A 5000-byte line: its first 4095 bytes are indexed, the rest skipped; the next line keeps
  // its own position.
  std::string longline = "[00:01]" + std::string(5000 - 7, 'L');
  play(longline + "\n[00:02]next\n");
  std::vector<Line> got = entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, std::string(conLrcLineBytes - 7, 'L'));
  EXPECT_EQ(got[1], (Line{2000, E, "next"}));
  // 10500 tags keep the first 9999; the end mark stands behind the last.
  std::string many;
  for (int i = 0; i < 10500; ++i) {
    char tag[16];
    snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", i / 6000, i / 100 % 60, i % 100);  // i x 10 ms
    many += tag;
    if (i % 10 == 9) many += "t\n";
  }
  ASSERT_EQ(play(many), conLrcMaxEntries);
  EXPECT_EQ(h_->time[conLrcMaxEntries], E);
  EXPECT_EQ(h_->time[conLrcMaxEntries - 1], 9998 * 10);
  for (int i = 1; i < conLrcMaxEntries; ++i) ASSERT_LE(h_->time[i - 1], h_->time[i]) << i;
  // Empty texts take a later entry's text.
  play("[00:01]\n[00:02]\n[00:03]words\n");
  consel_lrc_checkprevnode(h_, 2);
  EXPECT_EQ(entries()[0].text, "words");
}

// Mutated lyrics files: whatever the bytes, the index stays within its bounds (the sanitizer
// build checks every access) and every entry's text lies inside the file.
TEST_F(ConselLrc, MutatedFilesStayInBounds) {
  const std::string seed = "\xef\xbb\xbf[ti:x]\n[00:01.50][00:02]one\r\n[01:00]two\n[99:59.99]\n[00:0";
  const char conBytes[] = "[]:.0123456789\r\n\xff\0aZ";
  std::mt19937 rng(26);
  for (int round = 0; round < 2000; ++round) {
    std::string f = seed;
    int edits = 1 + (int)(rng() % 40);
    for (int e = 0; e < edits; ++e) {
      size_t at = f.empty() ? 0 : rng() % f.size();
      switch (rng() % 4) {
        case 0: if (!f.empty()) f[at] = conBytes[rng() % (sizeof conBytes - 1)]; break;
        case 1: f.insert(at, 1, conBytes[rng() % (sizeof conBytes - 1)]); break;
        case 2: if (!f.empty()) f.erase(at, 1); break;
        default: f.insert(at, f.substr(at, rng() % 64)); break;
      }
    }
    if (round % 200 == 0) f += std::string(4090 + rng() % 20, '[') + "]";
    int count = play(f);
    ASSERT_LE(count, conLrcMaxEntries);
    for (int i = 0; i < count; ++i) {
      ASSERT_GE(h_->text_pos[i], 0);
      ASSERT_LE((int64_t)h_->text_pos[i] + h_->text_len[i], (int64_t)f.size()) << round;
      ASSERT_LE(h_->text_len[i], conLrcLineBytes);
    }
    for (int32_t ms : {0, 1500, 60000, 0x7FFFFFFE}) {
      ConselLrcNode n{};
      consel_lrc_loadlrcnode(h_, ms, &n);
    }
  }
}

}  // namespace
