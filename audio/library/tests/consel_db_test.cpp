// The three databases on a device root: golden bytes, round trips, damaged files loading as
// empty, the media library's grouping, and writes that fail midway keeping the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>

#include "board/board_knob.h"
#include "consel_bookmark.h"
#include "consel_favo.h"
#include "consel_media.h"
#include "consel_tag_bytes.h"
#include "consel_test_util.h"
#include "test_support.h"

namespace {

std::string u16(const std::u16string& s) { return std::string((const char*)s.data(), s.size() * 2); }
bool exists(const char* device_path) { return access(test_root_path(device_path).c_str(), F_OK) == 0; }

// The header is 32 bytes: three numbers, a name padded with zeros to 12, and two more numbers. The
// default for file means the matching size, data + 32; another value stores a size that disagrees.
std::string favo_header(uint32_t data, uint32_t file = 0xFFFFFFFF, const char* name = "FAVO_INFO") {
  return tag_le32(file == 0xFFFFFFFF ? data + 32 : file) + tag_le32(32) + tag_le32(0x10000) +
         std::string(name) + std::string(12 - strlen(name), 0) + tag_le32(32) + tag_le32(data);
}
// The 4-byte head holds the record length and the text length. An 8-unit path is 16 text bytes and
// gives a record length of 20.
std::string favo_record(const std::u16string& path) {
  return tag_le16((uint32_t)path.size() * 2 + 4) + tag_le16((uint32_t)path.size() * 2) + u16(path);
}
std::string favo_file(const std::vector<std::u16string>& paths) {
  std::string recs;
  for (auto& p : paths) recs += favo_record(p);
  return favo_header((uint32_t)recs.size()) + recs;
}

// The indexes are in the order title, album, artist, as in the record, which is not the title,
// artist, album order of the sections.
std::string media_record(const std::u16string& text, uint16_t title, uint16_t album, uint16_t artist) {
  return tag_le16((uint32_t)text.size() * 2 + 12) + tag_le16((uint32_t)text.size() * 2) + tag_le16(0) +
         tag_le16(title) + tag_le16(album) + tag_le16(artist) + u16(text);
}
// Sections: titles, artists, albums, songs.
std::string media_file(const std::string (&s)[4], const uint32_t (&counts)[3]) {
  // The explicit 12 keeps the two zero bytes, where a plain literal would end at the first one.
  std::string h = tag_le32((uint32_t)(68 + s[0].size() + s[1].size() + s[2].size() + s[3].size())) + tag_le32(68) +
                  tag_le32(0x10000) + std::string("MEDIA_INFO\0\0", 12);
  for (uint32_t c : counts) h += tag_le32(c);
  uint32_t at = 68;
  for (auto& x : s) {
    h += tag_le32(at);
    at += (uint32_t)x.size();
  }
  for (auto& x : s) h += tag_le32((uint32_t)x.size());
  return h + s[0] + s[1] + s[2] + s[3];
}

// The tag callback's stand-in: title, artist and album by path; a path it does not know fails.
struct StubTags {
  const char* title;
  const char* artist;
  const char* album;
};
// Global because the callback is a plain function pointer with no context argument.
std::map<std::u16string, StubTags> g_tags;

// Widens ASCII to little-endian UTF-16 and stores the length in bytes, so "Band" gives 8. A null
// text gives length 0, which files the song without that group.
void stub_field(ConselId3Info* info, int f, const char* text) {
  int n = 0;
  for (; text && text[n]; ++n) {
    info->text[f][2 * n] = (unsigned char)text[n];
    info->text[f][2 * n + 1] = 0;
  }
  info->length[f] = 2 * n;
  info->wide[f] = 1;
}

// Checks on each call that the library asks for mask 135 and type -1. A path not in g_tags returns
// 2, which consel_media_addfile must report as a failure.
int stub_id3(const char16_t* path, ConselId3Info* info, int mask, int type) {
  EXPECT_EQ(mask, 135);
  EXPECT_EQ(type, -1);
  auto it = g_tags.find(path);
  if (it == g_tags.end()) return 2;
  stub_field(info, CONSEL_ID3_TITLE, it->second.title);
  stub_field(info, CONSEL_ID3_ARTIST, it->second.artist);
  stub_field(info, CONSEL_ID3_ALBUM, it->second.album);
  return 0;
}

class ConselDb : public testing::Test {
 protected:
  // Writing an empty file puts the /nand2 folder in place before a database creates its own file
  // there.
  void SetUp() override { ASSERT_TRUE(test_write_file("/nand2/keep", "")); }
  void TearDown() override {
    // Runs after a failed assertion too, so a knob left set cannot make the next test's writes
    // fail.
    for (const char* k : {"write_short_after", "write_fail_after", "create_fail"}) board_knob_clear("zarnof", k);
    g_tags.clear();
  }
};

// Bookmark files have no header and are just 272-byte records in a row, so the file size alone
// tells whether one is valid.
TEST_F(ConselDb, BookmarksRoundTripAndRefuseABadSize) {
  std::string a(272, 'a'), b(272, 'b');
  ASSERT_TRUE(test_write_file("/nand2/AUDIOBOOKMARK.BIN", a + b));
  ConselBookmark* h = consel_bookmark_open(0, u"D:\\AUDIOBOOKMARK.BIN");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(consel_bookmark_gettotalcount(h), 2);
  char out[272];
  EXPECT_EQ(consel_bookmark_loadmark(h, 1, out), 0);
  EXPECT_EQ(std::string(out, 272), b);
  // Unchanged: nothing is written.
  ASSERT_EQ(unlink(test_root_path("/nand2/AUDIOBOOKMARK.BIN").c_str()), 0);
  consel_bookmark_close(h);
  EXPECT_FALSE(exists("/nand2/AUDIOBOOKMARK.BIN"));
  // Changed: the records in list order, nothing else.
  ASSERT_TRUE(test_write_file("/nand2/AUDIOBOOKMARK.BIN", a + b));
  h = consel_bookmark_open(0, u"D:\\AUDIOBOOKMARK.BIN");
  std::string c(272, 'c');
  // Position -1 inserts at the front, giving c, a, b; deleting index 2 then removes b, which
  // leaves the c + a expected below.
  EXPECT_EQ(consel_bookmark_addmark(h, -1, c.data()), 0);
  EXPECT_EQ(consel_bookmark_delmark(h, 2), 0);
  EXPECT_EQ(consel_bookmark_delmark(h, 7), 2);
  consel_bookmark_close(h);
  EXPECT_EQ(test_read_file("/nand2/AUDIOBOOKMARK.BIN"), c + a);
  EXPECT_FALSE(exists("/nand2/AUDIOBOOKMARK.BIN.tmp"));
  // 545 bytes is not a multiple of 272: no records, the texts come back empty.
  ASSERT_TRUE(test_write_file("/nand2/AUDIOBOOKMARK.BIN", a + b + "x"));
  std::string printed = consel_printed([&] { h = consel_bookmark_open(0, u"D:\\AUDIOBOOKMARK.BIN"); });
  EXPECT_EQ(printed, consel_err("consel_bookmark_loadfile:invalide file size\n"));
  // Filled with another value first, to show that a failed load clears the caller's buffer and
  // does not just leave it alone.
  memset(out, 'z', sizeof out);
  EXPECT_EQ(consel_bookmark_loadmark(h, 0, out), 2);
  EXPECT_EQ(std::string(out, 272), std::string(272, 0));
  // Index -1 is accepted even though the list is empty, and after the close the damaged file reads
  // back as empty.
  EXPECT_EQ(consel_bookmark_delmark(h, -1), 0);
  consel_bookmark_close(h);
  EXPECT_EQ(test_read_file("/nand2/AUDIOBOOKMARK.BIN"), "");
  // Each row is a call on a null handle with the result and the exact message it must give.
  consel_expect_refusals({
      {"loadmark", [] { return (long)consel_bookmark_loadmark(nullptr, 0, nullptr); }, 2,
       consel_err("consel_bookmark_loadmark:invalide handle\n")},
      {"addmark", [] { return (long)consel_bookmark_addmark(nullptr, 0, nullptr); }, 2,
       consel_err("consel_bookmark_addmark:invalide handle\n")},
      {"delmark", [] { return (long)consel_bookmark_delmark(nullptr, 0); }, 2,
       consel_err("consel_bookmark_delmark:invalide handle\n")},
  });
}

TEST_F(ConselDb, FavouritesGoldenBytesAndRoundTrip) {
  // The second path has a letter outside ASCII, to show that the UTF-16 text passes through
  // unchanged.
  const std::u16string p1 = u"D:\\music\\a.mp3", p2 = u"E:\\Üb\\b.flac";
  ConselFavo* h = consel_favo_open();
  // The load fails, yet the handle keeps the path, and the flush below creates the file there.
  EXPECT_EQ(consel_favo_play(h, u"D:\\FAVO.BIN"), 1);  // no file yet
  EXPECT_EQ(consel_favo_addfile(h, p1.c_str(), 1), 0);
  EXPECT_EQ(consel_favo_addfile(h, p2.c_str(), 1), 0);
  EXPECT_EQ(consel_favo_addfile(h, p1.c_str(), 1), 0);  // present: not added again
  EXPECT_EQ(consel_favo_flush(h), 0);
  const std::string golden = favo_file({p1, p2});
  EXPECT_EQ(test_read_file("/nand2/FAVO.BIN"), golden);
  consel_favo_close(h);
  // Load, close unchanged, and an addition already there: nothing is written.
  h = consel_favo_open();
  EXPECT_EQ(consel_favo_play(h, u"D:\\FAVO.BIN"), 0);
  const char16_t* path = nullptr;
  EXPECT_EQ(consel_favo_enumfileex(h, 1, &path), (int)p2.size() * 2);
  // The path points into the list and its length comes from the return value, so the string is
  // built with an explicit size.
  EXPECT_EQ(std::u16string(path, p2.size()), p2);
  EXPECT_EQ(consel_favo_enumfileex(h, 2, &path), 0);
  char16_t buf[256];
  EXPECT_EQ(consel_favo_enumfile(h, 0, buf), (int)p1.size() * 2);
  EXPECT_EQ(std::u16string(buf), p1);
  // An addition that finds the path present must not mark the list as changed, or the close below
  // would write the file again.
  EXPECT_EQ(consel_favo_addfile(h, p2.c_str(), 1), 0);
  ASSERT_EQ(unlink(test_root_path("/nand2/FAVO.BIN").c_str()), 0);
  consel_favo_close(h);
  EXPECT_FALSE(exists("/nand2/FAVO.BIN"));
  // Loading twice into one handle doubles the list; a prefix is not the same path.
  ASSERT_TRUE(test_write_file("/nand2/FAVO.BIN", favo_file({u"D:\\a.mp3.bak"})));
  h = consel_favo_open();
  EXPECT_EQ(consel_favo_play(h, u"D:\\FAVO.BIN"), 0);
  EXPECT_EQ(consel_favo_play(h, u"D:\\FAVO.BIN"), 0);
  EXPECT_EQ(consel_list_getcount(h->records), 2);
  // Removes one of the two copies. The count of 2 after the next addition shows that D:\a.mp3 was
  // taken as a new path.
  EXPECT_EQ(consel_favo_delfileex(h, 1), 0);
  EXPECT_EQ(consel_favo_addfile(h, u"D:\\a.mp3", 1), 0);
  EXPECT_EQ(consel_list_getcount(h->records), 2);
  EXPECT_EQ(consel_favo_delfile(h, u"D:\\a.mp3"), 0);
  EXPECT_EQ(consel_printed([&] { EXPECT_EQ(consel_favo_delfile(h, u"D:\\a.mp3"), 2); }),
            consel_log("consel_favo_delfile:can not find file\n"));
  // Adds the path again after its deletion, this time without the duplicate search, so that the
  // written file has both.
  EXPECT_EQ(consel_favo_addfile(h, u"D:\\a.mp3", 0), 0);
  consel_favo_close(h);
  EXPECT_EQ(test_read_file("/nand2/FAVO.BIN"), favo_file({u"D:\\a.mp3.bak", u"D:\\a.mp3"}));
  // A path over 254 units is refused, never cut.
  h = consel_favo_open();
  // Three units of drive prefix and 251 letters make exactly 254, the longest path accepted; one
  // more letter makes 255.
  std::u16string longest = u"D:\\" + std::u16string(251, u'x');
  EXPECT_EQ(consel_favo_addfile(h, longest.c_str(), 0), 0);
  EXPECT_EQ(consel_printed([&] { EXPECT_EQ(consel_favo_addfile(h, (longest + u"y").c_str(), 0), 2); }),
            consel_err("consel_favo_addfile:pathname is empty or too long\n"));
  EXPECT_EQ(consel_favo_addfile(h, u"", 0), 2);
  EXPECT_EQ(consel_list_getcount(h->records), 1);
  consel_favo_close(h);
}

// Each row damages one thing. The load must return 1 with its own message, leave the lists empty,
// and leave the file alone when the handle closes.
TEST_F(ConselDb, DamagedFilesLoadEmpty) {
  const std::string rec = favo_record(u"D:\\x.mp3");
  // Six bytes whose length field says 2, less than the 4-byte head itself. The two bytes after the
  // head keep the header's data size truthful in the row that uses it.
  const std::string bad_len = tag_le16(2) + tag_le16(0) + std::string(2, 0);
  const std::string m1 = media_record(u"Song", 0, 0xFFFF, 0xFFFF);
  // A valid file of 116 bytes: the title record at 68 is 20 bytes long and the song record at 88
  // is 28. The patched rows below count their byte positions from this layout.
  const std::string ok_media = media_file({m1, "", "", media_record(u"D:\\s.mp3", 0, 0xFFFF, 0xFFFF)}, {1, 0, 0});
  struct Row {
    const char* what;
    const char* file;
    std::string bytes;
    std::string printed;
  };
  const std::string favo_read = consel_log("consel_favo_play:read file error\n");
  const std::string media_read = consel_log("consel_media_play:read file error\n");
  // Works on a copy, so the damage from one row does not reach the next.
  auto patched = [&](size_t at, int value) {
    std::string s = ok_media;
    s[at] = (char)value;
    return s;
  };
  // 600 does not fit one byte, so the low byte goes to 68 and the high byte, 2, to 69, the length
  // field of the title record.
  std::string media_600 = patched(68, 600 & 0xFF);
  media_600[69] = (char)(600 >> 8);
  // Rows about records keep the header consistent, so that the record check is what refuses them.
  // The title record has room for 8 text bytes and one row claims 10. Byte 40 is the artist
  // offset, moved from 88 to 89 so that it no longer follows the titles. The first row's size ends
  // one byte into the second record.
  const Row rows[] = {
      {"data size one byte too large", "FAVO.BIN", favo_header((uint32_t)rec.size() + 1) + rec + rec, favo_read},
      {"a record length of 2", "FAVO.BIN", favo_header((uint32_t)(rec.size() + 6)) + rec + bad_len, favo_read},
      {"a path length of 0", "FAVO.BIN", favo_header((uint32_t)(rec.size() + 6)) + rec + tag_le16(6) + tag_le16(0) + "ab",
       favo_read},
      {"an odd path length", "FAVO.BIN", favo_header((uint32_t)(rec.size() + 7)) + rec + tag_le16(7) + tag_le16(3) + "abc",
       favo_read},
      {"a path longer than its record", "FAVO.BIN",
       favo_header((uint32_t)(rec.size() + 8)) + rec + tag_le16(8) + tag_le16(6) + "abcd", favo_read},
      {"a record length of 600", "FAVO.BIN",
       favo_header((uint32_t)(rec.size() + 600)) + rec + tag_le16(600) + tag_le16(596) + std::string(596, 'x'),
       favo_read},
      {"a file size that does not match", "FAVO.BIN", favo_header((uint32_t)rec.size(), 99) + rec,
       consel_log("consel_favo_play:invalide file head check\n")},
      {"a bad header name", "FAVO.BIN", favo_header((uint32_t)rec.size(), 0xFFFFFFFF, "FAVO_INFX") + rec,
       consel_log("consel_favo_play:invalide file head check\n")},
      {"a short header", "FAVO.BIN", favo_header(0).substr(0, 20), favo_read},
      {"a reserved field of 5", "MEDIA.BIN", patched(68 + 4, 5), media_read},
      {"a text longer than its record", "MEDIA.BIN", patched(68 + 2, (int)m1.size() - 12 + 2), media_read},
      {"a media record of 600", "MEDIA.BIN", media_600, media_read},
      {"an offset out of step", "MEDIA.BIN", patched(40, ok_media[40] + 1), consel_log("consel_media_play:check file head error\n")},
      {"a media file size that does not match", "MEDIA.BIN", patched(0, ok_media[0] + 1),
       consel_log("consel_media_play:check file head error\n")},
      {"a bad media name", "MEDIA.BIN", patched(12, 'm'), consel_log("consel_media_play:check file head error\n")},
      {"a song section cut short", "MEDIA.BIN", ok_media.substr(0, ok_media.size() - 3), media_read},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(test_write_file((std::string("/nand2/") + r.file).c_str(), r.bytes));
    int result = 0;
    std::string out;
    // The file name's first letter picks the database.
    if (r.file[0] == 'F') {
      ConselFavo* h = consel_favo_open();
      out = consel_printed([&] { result = consel_favo_play(h, u"D:\\FAVO.BIN"); });
      EXPECT_EQ(consel_list_getcount(h->records), 0);
      consel_favo_close(h);
    } else {
      ConselMedia* h = consel_media_open();
      out = consel_printed([&] { result = consel_media_play(h, u"D:\\MEDIA.BIN"); });
      // Titles are read before songs, so the row with the cut song section also shows that lists
      // already filled are emptied again.
      for (ConselList* l : {h->songs, h->titles, h->artists, h->albums}) EXPECT_EQ(consel_list_getcount(l), 0);
      consel_media_close(h);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, r.printed);
    // Closing after a failed load must not replace the damaged file with an empty one.
    EXPECT_EQ(test_read_file((std::string("/nand2/") + r.file).c_str()), r.bytes);  // nothing written back
  }
  // The same bytes without a patch load with 0, so the media rows that patch them fail because of
  // their patch.
  ConselMedia* h = consel_media_open();
  ASSERT_TRUE(test_write_file("/nand2/MEDIA.BIN", ok_media));
  EXPECT_EQ(consel_media_play(h, u"D:\\MEDIA.BIN"), 0);
  consel_media_close(h);
}

TEST_F(ConselDb, MediaLibraryGroupsSongs) {
  // Songs 1 and 2 share an artist and an album, and songs 1 and 4 share a title. "Live" is a
  // prefix of "Live Aid", so they must stay two artists.
  g_tags = {
      {u"D:\\m\\1.mp3", {"One", "Band", "First"}},
      {u"D:\\m\\2.mp3", {"Two", "Band", "First"}},
      {u"D:\\m\\3.mp3", {"Three", "Live", nullptr}},
      {u"D:\\m\\4.mp3", {"One", "Live Aid", nullptr}},
      {u"D:\\m\\untagged.mp3", {nullptr, nullptr, nullptr}},
  };
  ConselMedia* h = consel_media_open();
  EXPECT_EQ(consel_printed([&] { EXPECT_EQ(consel_media_addfile(h, u"D:\\m\\1.mp3", 1), 2); }),
            consel_err("consel_media_addfile:please set the callback function MEDIA_ID3_CBF\n"));
  consel_media_setid3cb(h, stub_id3);
  // There is no library yet, but the call gives the handle the path that the flush writes to.
  EXPECT_EQ(consel_media_play(h, u"D:\\MEDIA.BIN"), 1);
  // The empty library is the header alone.
  h->dirty = 1;
  EXPECT_EQ(consel_media_flush(h), 0);
  EXPECT_EQ(test_read_file("/nand2/MEDIA.BIN"),
            tag_le32(68) + tag_le32(68) + tag_le32(0x10000) + std::string("MEDIA_INFO\0\0", 12) + std::string(12, 0) +
                tag_le32(68) + tag_le32(68) + tag_le32(68) + tag_le32(68) + std::string(16, 0));
  for (const char16_t* p : {u"D:\\m\\1.mp3", u"D:\\m\\2.mp3", u"D:\\m\\3.mp3", u"D:\\m\\4.mp3", u"D:\\m\\untagged.mp3"})
    EXPECT_EQ(consel_media_addfile(h, p, 1), 0);
  EXPECT_EQ(consel_media_addfile(h, u"D:\\m\\1.mp3", 1), 0);  // present
  // A failed callback must add no song, which the count of 5 below confirms.
  EXPECT_EQ(consel_printed([&] { EXPECT_EQ(consel_media_addfile(h, u"D:\\m\\unknown.mp3", 1), 2); }),
            consel_log("consel_media_addfile:load id3 function error\n"));
  EXPECT_EQ(consel_list_getcount(h->songs), 5);
  EXPECT_EQ(consel_list_getcount(h->artists), 3);  // Band, Live, Live Aid
  // Three titles for five songs: the fourth song reuses "One" and the untagged one adds none.
  EXPECT_EQ(consel_list_getcount(h->titles), 3);
  EXPECT_EQ(consel_list_getcount(h->albums), 1);
  char16_t name[256];
  // "Live Aid" was the third artist seen, hence index 2, and its 8 units are 16 bytes.
  EXPECT_EQ(consel_media_enumdir(h, CONSEL_MEDIA_ARTIST, 2, name), 16);
  EXPECT_EQ(std::u16string(name), u"Live Aid");
  EXPECT_EQ(consel_media_enumdir(h, 3, 0, name), 0);
  const char16_t* path = nullptr;
  // Copies the path out of the list, and gives an empty string where the library reports no song.
  auto song = [&](int kind, int index, int sub) {
    int n = consel_media_enumfileex(h, kind, index, sub, &path);
    return n ? std::u16string(path, (size_t)n / 2) : std::u16string();
  };
  EXPECT_EQ(song(CONSEL_MEDIA_ARTIST, 0, 1), u"D:\\m\\2.mp3");
  EXPECT_EQ(song(CONSEL_MEDIA_ARTIST, 0, 2), u"");
  // Title 0 is "One", whose first song is 1.mp3 and whose second is 4.mp3; the songs between them
  // are skipped without being counted.
  EXPECT_EQ(song(CONSEL_MEDIA_TITLE, 0, 1), u"D:\\m\\4.mp3");
  EXPECT_EQ(song(CONSEL_MEDIA_ALBUM, 0, 1), u"D:\\m\\2.mp3");
  EXPECT_EQ(song(CONSEL_MEDIA_ALL, 0, 4), u"D:\\m\\untagged.mp3");
  EXPECT_EQ(song(3, 0, 0), u"");
  // The untagged song is only under kind 0: its three indexes are 0xFFFF, which names no group.
  for (int kind : {CONSEL_MEDIA_TITLE, CONSEL_MEDIA_ARTIST, CONSEL_MEDIA_ALBUM})
    for (int sub = 0; sub < 5; ++sub) EXPECT_NE(song(kind, 0xFFFF, sub), u"D:\\m\\untagged.mp3");
  // A kind above 4 and a negative index each have a message of their own, and both return 0 bytes.
  consel_expect_refusals({
      {"kind 5", [&] { return (long)consel_media_enumfileex(h, 5, 0, 0, &path); }, 0,
       consel_err("consel_media_enumfileex:invalide path\n")},
      {"negative", [&] { return (long)consel_media_enumfileex(h, 1, -1, 0, &path); }, 0,
       consel_err("consel_media_enumfileex:invalide subindex or index\n")},
      {"a 251-unit path", [&] {
         // 3 + 248 makes 251 units, one more than the library takes.
         std::u16string p = u"D:\\" + std::u16string(248, u'p');
         return (long)consel_media_addfile(h, p.c_str(), 0);
       }, 2, consel_err("consel_media_addfile:pathname is empty or too long\n")},
  });
  std::u16string p250 = u"D:\\" + std::u16string(247, u'p');
  // Without tags the 250-unit song creates no group records. Deleting it again leaves the lists as
  // they were, so the file compared below is unaffected.
  g_tags[p250] = {nullptr, nullptr, nullptr};
  EXPECT_EQ(consel_media_addfile(h, p250.c_str(), 0), 0);
  EXPECT_EQ(consel_media_delfile(h, p250.c_str()), 0);
  consel_media_close(h);
  // The written file is the layout built by hand.
  std::string s[4] = {
      media_record(u"One", 0, 0xFFFF, 0xFFFF) + media_record(u"Two", 1, 0xFFFF, 0xFFFF) +
          media_record(u"Three", 2, 0xFFFF, 0xFFFF),
      media_record(u"Band", 0xFFFF, 0xFFFF, 0) + media_record(u"Live", 0xFFFF, 0xFFFF, 1) +
          media_record(u"Live Aid", 0xFFFF, 0xFFFF, 2),
      media_record(u"First", 0xFFFF, 0, 0xFFFF),
      media_record(u"D:\\m\\1.mp3", 0, 0, 0) + media_record(u"D:\\m\\2.mp3", 1, 0, 0) +
          media_record(u"D:\\m\\3.mp3", 2, 0xFFFF, 1) + media_record(u"D:\\m\\4.mp3", 0, 0xFFFF, 2) +
          media_record(u"D:\\m\\untagged.mp3", 0xFFFF, 0xFFFF, 0xFFFF),
  };
  // The third song shows the three fields at work: title 2 for "Three", no album, and artist 1 for
  // "Live".
  const std::string golden = media_file(s, {3, 3, 1});
  EXPECT_EQ(test_read_file("/nand2/MEDIA.BIN"), golden);
  // Loaded and closed unchanged: nothing written; changed: the bytes of a fresh build.
  h = consel_media_open();
  EXPECT_EQ(consel_media_play(h, u"D:\\MEDIA.BIN"), 0);
  // Deleted after the load, so that the file's absence after the close proves nothing was written.
  ASSERT_EQ(unlink(test_root_path("/nand2/MEDIA.BIN").c_str()), 0);
  consel_media_close(h);
  EXPECT_FALSE(exists("/nand2/MEDIA.BIN"));
  ASSERT_TRUE(test_write_file("/nand2/MEDIA.BIN", golden));
  h = consel_media_open();
  consel_media_setid3cb(h, stub_id3);
  EXPECT_EQ(consel_media_play(h, u"D:\\MEDIA.BIN"), 0);
  // Position 4 is the untagged song, the last one. Adding it again puts it back at the end, so the
  // file written must equal the earlier one byte for byte.
  EXPECT_EQ(consel_media_delfileex(h, CONSEL_MEDIA_ALL, 0, 4), 0);
  EXPECT_EQ(consel_media_addfile(h, u"D:\\m\\untagged.mp3", 1), 0);
  consel_media_close(h);
  EXPECT_EQ(test_read_file("/nand2/MEDIA.BIN"), golden);
}

// A write that fails midway, a temporary file that cannot be made and a rename that fails:
// the file that was there stays byte for byte, the flush answers 1 and no temporary is left.
TEST_F(ConselDb, FailedWritesKeepTheOldFile) {
  const std::string favo = favo_file({u"D:\\old.mp3"});
  const std::string media = media_file({"", "", "", media_record(u"D:\\old.mp3", 0xFFFF, 0xFFFF, 0xFFFF)}, {0, 0, 0});
  const std::string marks(272 * 2, 'm');
  struct Knob {
    const char* name;
    const char* value;
  };
  // New contents go to a .tmp file that then takes the old file's place. The first three knobs
  // make the writing fail; the last one names the three temporary files whose creation is to fail.
  const Knob knobs[] = {{"write_short_after", "40"}, {"write_short_after", "10"}, {"write_fail_after", "0"},
                        {"create_fail", "FAVO.BIN.tmp MEDIA.BIN.tmp AUDIOBOOKMARK.BIN.tmp"}};
  g_tags = {{u"D:\\new.mp3", {"T", "A", "B"}}};
  for (const Knob& k : knobs) {
    SCOPED_TRACE(std::string(k.name) + "=" + k.value);
    // All three files are written anew for each knob, because the closes at the end of a round
    // save the change.
    ASSERT_TRUE(test_write_file("/nand2/FAVO.BIN", favo));
    ASSERT_TRUE(test_write_file("/nand2/MEDIA.BIN", media));
    ASSERT_TRUE(test_write_file("/nand2/AUDIOBOOKMARK.BIN", marks));
    ConselFavo* f = consel_favo_open();
    ConselMedia* m = consel_media_open();
    ASSERT_EQ(consel_favo_play(f, u"D:\\FAVO.BIN"), 0);
    ASSERT_EQ(consel_media_play(m, u"D:\\MEDIA.BIN"), 0);
    ConselBookmark* b = consel_bookmark_open(0, u"D:\\AUDIOBOOKMARK.BIN");
    consel_media_setid3cb(m, stub_id3);
    ASSERT_EQ(consel_favo_addfile(f, u"D:\\new.mp3", 1), 0);
    ASSERT_EQ(consel_media_addfile(m, u"D:\\new.mp3", 1), 0);
    ASSERT_EQ(consel_bookmark_addmark(b, -2, std::string(272, 'n').data()), 0);
    // Set only after the loads and additions, so the flushes below are what meets the failure.
    ASSERT_EQ(board_knob_set("zarnof", k.name, k.value), 0);
    EXPECT_EQ(consel_favo_flush(f), 1);
    EXPECT_EQ(consel_media_flush(m), 1);
    EXPECT_EQ(consel_bookmark_flushfile(b), 1);
    EXPECT_EQ(test_read_file("/nand2/FAVO.BIN"), favo);
    EXPECT_EQ(test_read_file("/nand2/MEDIA.BIN"), media);
    EXPECT_EQ(test_read_file("/nand2/AUDIOBOOKMARK.BIN"), marks);
    for (const char* t : {"/nand2/FAVO.BIN.tmp", "/nand2/MEDIA.BIN.tmp", "/nand2/AUDIOBOOKMARK.BIN.tmp"})
      EXPECT_FALSE(exists(t)) << t;
    // Still changed: the next write, once the medium works, saves the change.
    board_knob_clear("zarnof", k.name);
    consel_favo_close(f);
    consel_media_close(m);
    consel_bookmark_close(b);
    EXPECT_EQ(test_read_file("/nand2/FAVO.BIN"), favo_file({u"D:\\old.mp3", u"D:\\new.mp3"}));
    EXPECT_EQ(test_read_file("/nand2/AUDIOBOOKMARK.BIN"), marks + std::string(272, 'n'));
  }
  // A rename that fails (the target is a folder) removes the temporary file.
  ASSERT_EQ(unlink(test_root_path("/nand2/FAVO.BIN").c_str()), 0);
  // Creating a file below FAVO.BIN turns that name into a folder, which a rename of the temporary
  // file cannot replace.
  ASSERT_TRUE(test_write_file("/nand2/FAVO.BIN/inside", "x"));
  ConselFavo* f = consel_favo_open();
  // This addition marks the list as changed. The mark must outlast the failed load two lines on,
  // or the flush would have nothing to write and would not get as far as the rename.
  ASSERT_EQ(consel_favo_addfile(f, u"D:\\x.mp3", 0), 0);
  f->path[0] = 0;
  ASSERT_EQ(consel_favo_play(f, u"D:\\FAVO.BIN"), 1);
  std::string out = consel_printed([&] { EXPECT_EQ(consel_favo_flush(f), 1); });
  // Searched for within the output, not compared whole, so other messages printed on the way do
  // not matter.
  EXPECT_NE(out.find(consel_err("consel_db_replace:rename file error\n")), std::string::npos) << out;
  EXPECT_FALSE(exists("/nand2/FAVO.BIN.tmp"));
  EXPECT_EQ(test_read_file("/nand2/FAVO.BIN/inside"), "x");
  consel_favo_close(f);
}

// Mutated database files: every load answers 0 or 1, a refused file leaves the lists empty, and
// every record handed out lies within its node (the sanitizer build checks each access).
TEST_F(ConselDb, MutatedFilesStayInBounds) {
  g_tags = {{u"D:\\a.mp3", {"T", "A", "B"}}, {u"D:\\b.mp3", {"T2", "A", nullptr}}};
  ConselMedia* m = consel_media_open();
  consel_media_setid3cb(m, stub_id3);
  // Called for the path, under which the close below writes the seed file; the result does not
  // matter here.
  consel_media_play(m, u"D:\\MEDIA.BIN");
  consel_media_addfile(m, u"D:\\a.mp3", 0);
  consel_media_addfile(m, u"D:\\b.mp3", 0);
  consel_media_close(m);
  const std::string seeds[] = {favo_file({u"D:\\a.mp3", u"E:\\b.mp3"}), test_read_file("/nand2/MEDIA.BIN")};
  // A fixed seed repeats the same edits on each run, so a failing round can be reproduced.
  std::mt19937 rng(2714);
  // Even rounds damage the favourites file and odd rounds the media file.
  for (int round = 0; round < 1500; ++round) {
    std::string f = seeds[round % 2];
    // One to four edits per file: a random byte, an extreme byte of 0xFF or 0, a deletion or an
    // insertion. The last two shift everything behind them, so lengths and offsets stop matching
    // the data.
    for (int e = 0, n = 1 + (int)(rng() % 4); e < n; ++e) {
      size_t at = rng() % f.size();
      switch (rng() % 4) {
        case 0: f[at] = (char)(rng() & 0xFF); break;
        case 1: f[at] = (char)(rng() % 2 ? 0xFF : 0); break;
        case 2: f.erase(at, 1); break;
        default: f.insert(at, 1, (char)(rng() & 0xFF)); break;
      }
      // Keeps at least one byte, since the next edit takes a remainder by the file's size.
      if (f.empty()) f = "x";
    }
    if (round % 2 == 0) {
      ASSERT_TRUE(test_write_file("/nand2/FAVO.BIN", f));
      ConselFavo* h = consel_favo_open();
      int r = consel_favo_play(h, u"D:\\FAVO.BIN");
      ASSERT_TRUE(r == 0 || r == 1);
      if (r == 1) {
        ASSERT_EQ(consel_list_getcount(h->records), 0);
      }
      char16_t buf[256];
      // 508 bytes are 254 units, the longest path the list accepts, which leaves room for the
      // terminator in the 256-unit buffer.
      for (int i = 0; i < consel_list_getcount(h->records); ++i) ASSERT_LE(consel_favo_enumfile(h, i, buf), 508);
      consel_favo_close(h);
    } else {
      ASSERT_TRUE(test_write_file("/nand2/MEDIA.BIN", f));
      ConselMedia* h = consel_media_open();
      int r = consel_media_play(h, u"D:\\MEDIA.BIN");
      ASSERT_TRUE(r == 0 || r == 1);
      if (r == 1) {
        ASSERT_EQ(consel_list_getcount(h->songs) + consel_list_getcount(h->artists), 0);
      }
      char16_t buf[256];
      // Kind 3 has no list and is left out. Some positions lie beyond the lists and are refused.
      // The results are ignored because the point is which memory the calls touch.
      for (int kind : {0, 1, 2, 4})
        for (int i = 0; i < 3; ++i) {
          consel_media_enumfile(h, kind, i, 0, buf);
          if (kind) consel_media_enumdir(h, kind, i, buf);
        }
      consel_media_close(h);
    }
  }
}

}  // namespace
