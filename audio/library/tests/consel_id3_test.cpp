// The tag readers: the generated fixtures read back in the encodings of their formats, the
// byte-built cases of each rule, damaged tags refused, and mutated files within their bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "consel_id3.h"
#include "consel_tag_bytes.h"
#include "consel_test_util.h"
#include "test_support.h"

namespace {

// A text frame's body: encoding 0 and the text.
std::string z8(const char* text) { return std::string(1, 0) + text; }

// conMask135 is conMask7 with bit 128 added. That bit changes more than the picture: on a file
// with both tags, 7 takes the text from ID3v1 while 135 takes it from ID3v2, which is why many
// cases below are run with each.
constexpr int conMask7 = 7, conMask135 = 135, conAll = 255;

// Built from the stored length, not up to the first zero, so a terminator counted in the length
// stays visible: "Artista" with its zero compares as 8 bytes.
std::string text8(const ConselId3Info& i, int f) { return std::string((const char*)i.text[f], (size_t)i.length[f]); }
// The field as UTF-16 (its bytes taken in pairs).
std::u16string text16(const ConselId3Info& i, int f) {
  // The low byte comes first, so the bytes ED 00 give U+00ED. The b + 1 test keeps the loop inside
  // the length and drops a last odd byte instead of pairing it with one past the text.
  std::u16string s;
  for (int b = 0; b + 1 < i.length[f]; b += 2) s += (char16_t)(i.text[f][b] | i.text[f][b + 1] << 8);
  return s;
}

// The bytes as /nand2/<name>, read with the mask; the result.
int load(const std::string& bytes, const std::u16string& name, ConselId3Info* info, int mask, int type = -1) {
  // Each UTF-16 unit is cut to one char, so names must be plain ASCII. The file is written as
  // /nand2/<name> and read as D:\<name>; both spellings have to lead to the same file.
  std::string n8(name.begin(), name.end());
  EXPECT_TRUE(test_write_file(("/nand2/" + n8).c_str(), bytes));
  return consel_id3_load((u"D:\\" + name).c_str(), info, mask, type);
}

// Puts a fixture on the device under another name, then reads it by that name. The extension of
// `as` can therefore differ from the fixture's own, as when tagged_v23_v1.mp3 is read as both.mp2.
// A failed copy is reported but does not stop the load.
int load_media(const char* fixture, const char* as, ConselId3Info* info, int mask) {
  EXPECT_FALSE(test_media_on_device(fixture, 0, as).empty()) << fixture;
  std::string a(as);
  return consel_id3_load((u"D:\\" + std::u16string(a.begin(), a.end())).c_str(), info, mask, -1);
}

// Every field ends with two zero bytes; lengths stay within the field.
void expect_bounded(const ConselId3Info& i) {
  // An ASSERT in a helper returns from the helper alone. The calling test carries on with its own
  // checks after a failure here.
  for (int f = 0; f < conId3Texts; ++f) {
    ASSERT_GE(i.length[f], 0);
    ASSERT_LE(i.length[f], conId3TextBytes);
    // The OR is zero only if both bytes are. Two zeros end a text of either width, 8-bit or
    // UTF-16.
    ASSERT_EQ(i.text[f][126] | i.text[f][127], 0);
  }
}

// Each row loads one fixture under one mask and checks one field, so several rows reload the same
// file. A row with wide text expects UTF-16, one without it expects the narrow bytes, and a row
// with neither expects a length of 0.
TEST(ConselId3, GeneratedFixturesReadBack) {
  struct Row {
    const char* fixture;
    const char* as;
    int mask;
    int result;
    int field;
    std::u16string wide_text;  // expected UTF-16 text, or empty for 8-bit
    std::string narrow_text;
  };
  // ID3v2 text frames keep the terminator the writer put into the frame.
  const std::u16string z(1, 0);
  // Where a terminator is expected, the string is built with an explicit length, such as "2024\0"
  // with 5, or by adding z. A bare literal would stop at its first zero and lose it.
  const Row rows[] = {
      // Both tags: mask 7 reads ID3v1 (8-bit, trimmed), mask 135 ID3v2 (UTF-16 for non-ASCII).
      {"tagged_v23_v1.mp3", "both.mp3", conMask7, 0, CONSEL_ID3_TITLE, u"", "T\xc3\xadtulo"},
      {"tagged_v23_v1.mp3", "both.mp3", conMask7, 0, CONSEL_ID3_ARTIST, u"", "Artista"},
      {"tagged_v23_v1.mp3", "both.mp3", conMask7, 0, CONSEL_ID3_ALBUM, u"", "\xc3\x81lbum"},
      {"tagged_v23_v1.mp3", "both.mp3", conMask7, 0, CONSEL_ID3_YEAR, u"", ""},
      {"tagged_v23_v1.mp3", "both.mp3", conMask135, 0, CONSEL_ID3_TITLE, u"Título" + z, ""},
      {"tagged_v23_v1.mp3", "both.mp3", conMask135, 0, CONSEL_ID3_ALBUM, u"Álbum" + z, ""},
      {"tagged_v23_v1.mp3", "both.mp3", conMask135, 0, CONSEL_ID3_ARTIST, u"", std::string("Artista\0", 8)},
      {"tagged_v23_v1.mp3", "both.mp3", conAll, 0, CONSEL_ID3_YEAR, u"", std::string("2024\0", 5)},
      {"tagged_v23_v1.mp3", "both.mp3", conAll, 0, CONSEL_ID3_TRACK, u"", std::string("7\0", 2)},
      {"tagged_v23_v1.mp3", "both.mp3", conAll, 0, CONSEL_ID3_GENRE, u"", std::string("Rock\0", 5)},
      {"tagged_v23_v1.mp3", "both.mp2", conMask135, 0, CONSEL_ID3_TITLE, u"Título" + z, ""},
      // ID3v2.4 is refused: mask 135 falls back to ID3v1.
      {"tagged_v24_v1.mp3", "v24.mp3", conMask135, 0, CONSEL_ID3_TITLE, u"", "T\xc3\xadtulo"},
      // Only ID3v2.3: mask 7 gets it after ID3v1 failed.
      {"tagged_v23.mp3", "v23.mp3", conMask7, 0, CONSEL_ID3_TITLE, u"Título" + z, ""},
      {"tone.mp3", "none.mp3", conMask7, 2, CONSEL_ID3_TITLE, u"", ""},
      // Vorbis comments become UTF-16 without terminator; ALBUMARTIST does not touch the album.
      {"tagged.flac", "tags.flac", conAll, 0, CONSEL_ID3_TITLE, u"Título", ""},
      {"tagged.flac", "tags.flac", conAll, 0, CONSEL_ID3_ARTIST, u"Artista", ""},
      {"tagged.flac", "tags.flac", conAll, 0, CONSEL_ID3_ALBUM, u"Álbum", ""},
      {"tagged.flac", "tags.flac", conAll, 0, CONSEL_ID3_YEAR, u"2024", ""},
      {"tagged.flac", "tags.flac", conAll, 0, CONSEL_ID3_GENRE, u"Rock", ""},
      {"tone.flac", "none.flac", conAll, 0, CONSEL_ID3_TITLE, u"", ""},
      // ASF: title, author, rights text (the comment), all UTF-16 whatever the mask.
      {"tagged.wma", "tags.wma", 0, 0, CONSEL_ID3_TITLE, u"Título", ""},
      {"tagged.wma", "tags.wma", conMask7, 0, CONSEL_ID3_ARTIST, u"Autor", ""},
      {"tagged.wma", "tags.wma", conMask7, 0, CONSEL_ID3_COMMENT, u"Derechos", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.fixture) + " as " + r.as + " mask " + std::to_string(r.mask) + " field " +
                 std::to_string(r.field));
    ConselId3Info info;
    // A non-zero filler makes sure the reader clears the result itself. A length left untouched
    // would fail the bounds check, also in the row where no tag is found and the result is 2.
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(load_media(r.fixture, r.as, &info, r.mask), r.result);
    expect_bounded(info);
    if (!r.wide_text.empty()) {
      EXPECT_EQ(info.wide[r.field], 1);
      EXPECT_EQ(text16(info, r.field), r.wide_text);
    } else {
      EXPECT_EQ(text8(info, r.field), r.narrow_text);
      // The width flag is left open when no text is expected, since an empty field reads the same
      // in either width.
      if (!r.narrow_text.empty()) {
        EXPECT_EQ(info.wide[r.field], 0);
      }
    }
  }
  ConselId3Info info;
  ASSERT_EQ(load_media("tagged.wma", "tags.wma", &info, conMask7), 0);
  // For ASF the flag must be set in every field, whether or not text arrived in it.
  for (int f = 0; f < conId3Texts; ++f) EXPECT_EQ(info.wide[f], 1) << f;
}

TEST(ConselId3, RulesOfEachFormat) {
  // One encoding byte, two byte-order bytes and 297 bytes of text make 300. The cut to 297 also
  // leaves half a unit at the end. Of all this the field keeps 126 bytes, which is 63 times 'x',
  // leaving the last two bytes of the field for zeros.
  std::string utf16_300 = std::string("\x01\xFF\xFE", 3) + tag_u16(std::string(150, 'x')).substr(0, 297);
  // Encoding 2 with the high byte first: 00 41 00 62 must come out as 41 00 62 00, the same layout
  // that the other wide texts have.
  std::string swapped = std::string("\x02\xFE\xFF", 3) + std::string("\0A\0b", 4);
  std::string jpeg = std::string("\0image/jpeg\0\x03\0", 14) + "\xFF\xD8\xFF\xE0";
  // Filler without any tag signature. At 200 bytes it is longer than the 128 bytes of an ID3v1
  // tag, so behind an ID3v2 tag the ID3v1 attempt finds no "TAG" at the end of the file and mask 7
  // goes on to ID3v2.
  std::string body(200, '\x22');
  struct Row {
    const char* what;
    std::string bytes;
    const char16_t* name;
    int mask, result, field;
    // Compared byte for byte, so byte order and stray terminators count as well as the letters.
    std::string raw;  // the field's bytes
    int wide;
  };
  // An extra number given to a builder replaces the true size: the TPE1 frame claims 90 bytes,
  // more than the tag has left, yet the title read before it stays and the result is 0. In the APE
  // row, the UTF-8 bytes C3 AD become the single unit ED 00. The key without '=' has 17 letters,
  // which puts the '=' just past the 16 characters looked at.
  const Row rows[] = {
      {"300-byte UTF-16 TIT2 keeps 126 bytes", id3_v2(id3_frame("TIT2", utf16_300)) + body, u"a.mp3", conMask7, 0,
       CONSEL_ID3_TITLE, tag_u16(std::string(63, 'x')), 1},
      {"encoding 2 swaps each unit", id3_v2(id3_frame("TPE1", swapped)) + body, u"a.mp3", conMask7, 0,
       CONSEL_ID3_ARTIST, tag_u16("Ab"), 1},
      {"a later frame overwrites", id3_v2(id3_frame("TALB", z8("first")) + id3_frame("TALB", z8("two"))) + body,
       u"a.mp3", conMask7, 0, CONSEL_ID3_ALBUM, "two", 0},
      {"a frame larger than what is left stops the walk",
       id3_v2(id3_frame("TIT2", std::string("\0kept", 5)) + id3_frame("TPE1", z8("lost"), 90)) + body, u"a.mp3",
       conMask135, 0, CONSEL_ID3_TITLE, "kept", 0},
      {"padding stops the walk", id3_v2(std::string(10, 0) + id3_frame("TIT2", z8("late"))) + body, u"a.mp3", conMask7,
       0, CONSEL_ID3_TITLE, "", 0},
      {"a field outside the mask is skipped", id3_v2(id3_frame("TYER", z8("1999"))) + body, u"a.mp3", conMask7, 0,
       CONSEL_ID3_YEAR, "", 0},
      {"30 blanks become four", body + id3_v1("t", std::string(30, ' '), "", "", ""), u"a.mp3", conMask7, 0,
       CONSEL_ID3_ARTIST, "    ", 0},
      {"blanks and leading zeros trimmed", body + id3_v1(std::string("\0\0  Hi there  ", 15), "", "", "", ""),
       u"a.mp3", conMask7, 0, CONSEL_ID3_TITLE, "Hi there", 0},
      {"ID3v1 year is four bytes", body + id3_v1("", "", "", "19991", ""), u"a.mp3", 8, 0, CONSEL_ID3_YEAR, "1999", 0},
      {"lower-case title fills the title", flac_file(flac_block(4, flac_comments({"title=Abcd", "ALBUMARTIST=X"}), true)),
       u"a.flac", conMask7, 0, CONSEL_ID3_TITLE, tag_u16("Abcd"), 1},
      {"ALBUMARTIST is ignored", flac_file(flac_block(4, flac_comments({"ALBUMARTIST=X"}), true)), u"a.flac", conMask7,
       0, CONSEL_ID3_ALBUM, "", 0},
      {"a shortened name matches", flac_file(flac_block(4, flac_comments({"tit=Ab", "DESCRIPTION=Dd"}), true)),
       u"a.flac", 0x7F, 0, CONSEL_ID3_COMMENT, tag_u16("Dd"), 1},
      {"a comment without '=' in its first 16 characters",
       flac_file(flac_block(4, flac_comments({"ABCDEFGHIJKLMNOPQ=x"}), true)), u"a.flac", conMask7, 2, CONSEL_ID3_TITLE,
       "", 0},
      {"APE items by key", ape_file({ape_item("Artist", "Ana"), ape_item("Title", "T\xc3\xad")}), u"a.ape", conMask7,
       0, CONSEL_ID3_TITLE, std::string("T\0\xed\0", 4), 1},
      {"an APE footer without a header", ape_file({ape_item("Title", "T")}, false), u"a.ape", conMask7, 2,
       CONSEL_ID3_TITLE, "", 0},
      {"keys compare with case", ape_file({ape_item("TITLE", "T")}), u"a.ape", conMask7, 0, CONSEL_ID3_TITLE, "", 0},
      {"rights A and description B give the comment AB", asf_file({asf_description({"T", "", "A", "B", "R"})}),
       u"a.wma", 0, 0, CONSEL_ID3_COMMENT, tag_u16("AB"), 1},
      {"an all-blank ASF text becomes two blank units", asf_file({asf_description({"   ", "", "", "", ""})}), u"a.wma",
       0, 0, CONSEL_ID3_TITLE, tag_u16("  "), 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ConselId3Info info;
    EXPECT_EQ(load(r.bytes, r.name, &info, r.mask), r.result);
    expect_bounded(info);
    EXPECT_EQ(std::string((const char*)info.text[r.field], (size_t)info.length[r.field]), r.raw);
    // As with the fixtures, the width matters only when there is text.
    if (!r.raw.empty()) {
      EXPECT_EQ(info.wide[r.field], r.wide);
    }
  }
}

TEST(ConselId3, PicturesAreLocated) {
  // The 14 bytes before the signature are the encoding byte, the 10 letters of the type, its zero,
  // the picture type and the zero of an empty description. "image/png" is one letter shorter,
  // hence 13 below.
  std::string jpeg_frame = std::string("\0image/jpeg\0\x03\0", 14) + "\xFF\xD8\xFF\xE0" + std::string(40, 'j');
  std::string png_frame = std::string("\0image/png\0\x03\0", 13) + "\x89PNG" + std::string(40, 'p');
  std::string mp3 = id3_v2(id3_frame("TIT2", z8("t")) + id3_frame("APIC", jpeg_frame)) + std::string(100, 0);
  ConselId3Info info;
  ASSERT_EQ(load(mp3, u"p.mp3", &info, conMask135), 0);
  EXPECT_EQ(info.pic_kind, CONSEL_ID3_PIC_JPEG);
  // Counted from the start of the file: the tag header 10, the TIT2 frame header 10 and its body
  // 2, the APIC frame header 10, then the 14 bytes before FF D8. The picture starts at 46, not at
  // the start of the frame.
  EXPECT_EQ(info.pic_offset, 10 + 10 + 2 + 10 + 14);
  ASSERT_EQ(load(mp3, u"p.mp3", &info, conMask7), 0);  // no ID3v1: ID3v2, without the picture bit
  EXPECT_EQ(info.pic_kind, 0);
  // A signature beyond the first 1024 bytes of the frame is not searched for.
  std::string far = std::string("\0image/png\0\x03\0", 13) + std::string(1100, 'x') + "\x89PNG";
  // The first frame has its signature at byte 13 + 1100 = 1113, past the searched part. The walk
  // must go on to the second APIC frame and take the picture from there.
  ASSERT_EQ(load(id3_v2(id3_frame("APIC", far) + id3_frame("APIC", png_frame)), u"q.mp3", &info, conMask135), 0);
  EXPECT_EQ(info.pic_kind, CONSEL_ID3_PIC_PNG);
  // far is 13 + 1100 + 4 = 1117 bytes long, so the expected offset is 10 + 10 + 1117 + 10 + 13 =
  // 1160.
  EXPECT_EQ(info.pic_offset, 10 + 10 + (int)far.size() + 10 + 13);
  // ASF: the WM/Picture descriptor.
  std::string asf = asf_file({asf_description({"T", "", "", "", ""}), asf_picture("image/jpeg", "\xFF\xD8\xFF")});
  ASSERT_EQ(load(asf, u"p.wma", &info, conMask135), 0);
  EXPECT_EQ(info.pic_kind, CONSEL_ID3_PIC_JPEG);
  // The offset is checked by what lies there, so the test does not depend on how the ASF builder
  // lays out its objects.
  EXPECT_EQ(asf.substr((size_t)info.pic_offset, 2), "\xFF\xD8");
  // A picture of a kind that is not recognised is no error: the load still answers 0 and only
  // pic_kind stays 0.
  ASSERT_EQ(load(asf_file({asf_picture("image/gif", "GIF89a")}), u"g.wma", &info, conMask135), 0);
  EXPECT_EQ(info.pic_kind, 0);
}

// Each row must give 2, print exactly the expected log and still leave every field within its
// bounds. The exact text shows which check refused the file, not just that one did.
TEST(ConselId3, DamagedTagsAreRefused) {
  std::string body(200, '\x22');
  struct Row {
    const char* what;
    std::string bytes;
    const char16_t* name;
    std::string printed;
  };
  // Sizes are overstated in different ways. The comment claiming 40 bytes really has 7, and a
  // 64-byte block follows it, so the file itself is long enough and only the limit of the block
  // can refuse it. The last row expects two messages because mask 7 tries ID3v1 first and ID3v2
  // after it.
  const Row rows[] = {
      {"a FLAC comment length of 0xFFFFFFFF", flac_file(flac_block(4, flac_comments({"TITLE=x"}, {0xFFFFFFFF}), true)),
       u"a.flac", consel_log("consel_id3_load_flac_id3info:read file error\n")},
      {"a FLAC comment longer than its block", flac_file(flac_block(4, flac_comments({"TITLE=x"}, {40}), false) +
                                                         flac_block(1, std::string(64, 0), true)),
       u"a.flac", consel_log("consel_id3_load_flac_id3info:read file error\n")},
      {"a FLAC vendor longer than its block", flac_file(flac_block(4, tag_le32(0x7FFFFFF0) + "v", true)), u"a.flac",
       consel_log("consel_id3_load_flac_id3info:read file error\n")},
      {"a FLAC block of length 0", flac_file(flac_block(4, "", true)), u"a.flac",
       consel_log("consel_id3_load_flac:read file error\n")},
      {"not FLAC", "fLaX" + body, u"a.flac", consel_log("consel_id3_load_flac:invalide file format flac\n")},
      {"an APE tag size beyond the file", ape_file({ape_item("Title", "T")}, true, 5000), u"a.ape",
       consel_log("id3:invalide ape file format\n")},
      {"an APE item value beyond the tag", ape_file({ape_item("Title", "T", 0x7FFFFFFF)}), u"a.ape",
       consel_log("id3:invalide ape file format\n")},
      {"an APE key longer than 16", ape_file({ape_item(std::string(17, 'K'), "v")}), u"a.ape",
       consel_log("id3:invalide ape file format\n")},
      {"an APE file below 32 bytes", "APETAGEX", u"a.ape", consel_log("id3:read file error\n")},
      {"an ASF object of size 0", asf_file({asf_object(conAsfDescGuid, std::string(40, 0), 0)}), u"a.wma",
       consel_log("consel_id3_load_asf:invalide asf file format\n")},
      {"an ASF object beyond the header", asf_file({asf_object(conAsfDescGuid, std::string(40, 0), 4000)}), u"a.wma",
       consel_log("consel_id3_load_asf:invalide asf file format\n")},
      {"an ASF text beyond its object",
       asf_file({asf_object(conAsfDescGuid, tag_le16(200) + std::string(8, 0) + tag_u16("short"))}), u"a.wma",
       consel_log("consel_id3_load_asf:invalide asf file format\n")},
      {"an ASF descriptor beyond its object",
       asf_file({asf_object(conAsfExtDescGuid, tag_le16(1) + tag_le16(3000) + "W")}, -1), u"a.wma",
       consel_log("consel_id3_load_asf:invalide asf file format\n")},
      {"an ID3 frame beyond the file", id3_v2(id3_frame("TIT2", z8("ab"), 500), 3, 1000), u"a.mp3",
       consel_log("consel_id3_LoadV1_:invalide file format mp3\n") + consel_log("consel_id3_LoadV2_:read file error\n")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ConselId3Info info;
    int result = 0;
    // name[2] is the first letter of the extension, which holds only while every name is one
    // letter and a dot. The mp3 row gets mask 7 so that both ID3 readers run; the others get all
    // bits.
    std::string out = consel_printed([&] { result = load(r.bytes, r.name, &info, r.name[2] == 'm' ? 7 : conAll); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(out, r.printed);
    expect_bounded(info);
  }
  // Types and files the readers do not take.
  ConselId3Info info;
  // No test here writes a.mpeg or a.ogg, yet both answer 2 and not the 1 of a missing file: the
  // type is judged before the file is opened.
  consel_expect_refusals({
      {"an unknown extension", [&] { return (long)consel_id3_load(u"D:\\a.mpeg", &info, 7, -1); }, 2,
       consel_log("consel_id3_load:ftype>=FILETYPE_UNKNOWN\n")},
      {"a type without a reader", [&] { return (long)consel_id3_load(u"D:\\a.ogg", &info, 7, -1); }, 2,
       consel_log("consel_id3_load:not support file ext type\n")},
      {"a missing file", [&] { return (long)consel_id3_load(u"D:\\missing.mp3", &info, 7, -1); }, 1,
       consel_log("consel_id3_load:open file error\n")},
  });
}

// Mutated tags of every format: the sanitizer build checks that no reader reads past what it
// holds; every answer is 0 or 2 and every field stays within its bounds.
TEST(ConselId3, MutatedTagsStayInBounds) {
  std::string body(64, '\x33');
  struct Seed {
    const char16_t* name;
    std::string bytes;
  };
  // The seeds start out well formed, so that a few edits still let the readers get deep into the
  // tag. Between them they carry encodings 0, 1 and 2, pictures and both ID3 tags in one file.
  const Seed seeds[] = {
      {u"m.mp3", id3_v2(id3_frame("TIT2", std::string("\x01\xFF\xFEt\0i\0", 7)) + id3_frame("TPE1", std::string("\x02\0a", 3)) +
                        id3_frame("APIC", std::string("\0image/jpeg\0\x03\0\xFF\xD8", 16)) + id3_frame("COMM", z8("eng"))) +
                     body + id3_v1("title", "artist", "album", "2000", "comment")},
      {u"m.flac", flac_file(flac_block(4, flac_comments({"TITLE=a", "artist=\xc3\xa9", "DATE=1"}), false) +
                            flac_block(6, std::string(300, 'p'), true))},
      {u"m.ape", ape_file({ape_item("Title", "x"), ape_item("Album", "yy"), ape_item("Genre", "z")})},
      {u"m.wma", asf_file({asf_description({"T", "A", "R", "D", ""}), asf_picture("image/bmp", "BMxx"),
                           asf_object(conAsfExtensionGuid, tag_u16("WM/Picture") + std::string(7, 0) +
                                                               tag_u16("image/jpeg") + "\xFF\xD8")})},
  };
  // A fixed seed gives the same edits on every run. To repeat a failing round, the earlier rounds
  // and seeds must run too, since they all draw from this one generator.
  std::mt19937 rng(27);
  // Edge values and the letters of the tag signatures, which plain random bytes would rarely hit.
  // It is an array so that the leading zero counts; the - 1 where it is used leaves out the
  // closing terminator.
  const char conBytes[] = "\0\x01\x02\x03\x7F\x80\xFE\xFF=ID3TAGAPETAGEX";
  for (const Seed& s : seeds) {
    for (int round = 0; round < 600; ++round) {
      std::string f = s.bytes;
      int edits = 1 + (int)(rng() % 6);
      for (int e = 0; e < edits; ++e) {
        // Needs f to be non-empty, as a remainder by zero is undefined. The check at the end of
        // each edit keeps it so.
        size_t at = rng() % f.size();
        switch (rng() % 5) {
          case 0: f[at] = conBytes[rng() % (sizeof conBytes - 1)]; break;
          case 1: f[at] = (char)(rng() & 0xFF); break;
          case 2: f.insert(at, 1, (char)(rng() & 0xFF)); break;
          case 3: f.erase(at, 1 + rng() % 4); break;
          // Cuts up to 39 bytes but leaves at least one: with 10 bytes and a draw of 25, min(9,
          // 25) removes 9.
          default: f.resize(f.size() - std::min(f.size() - 1, (size_t)(rng() % 40))); break;
        }
        // Only the erase can get here, by removing up to 4 bytes from a file already that short.
        if (f.empty()) f = "x";
      }
      // The same damaged bytes go through each mask, so that for mp3 both orders of the two ID3
      // readers see them.
      for (int mask : {conMask7, conMask135, conAll}) {
        ConselId3Info info;
        int r = load(f, s.name, &info, mask);
        // A 1 would mean that the file could not be opened, which is a fault of the test setup and
        // not an answer to the damage.
        ASSERT_TRUE(r == 0 || r == 2) << round;
        expect_bounded(info);
        if (info.pic_kind) {
          // The offset means something only when a picture was found. The cast turns a negative
          // offset into a huge one, so this single comparison covers both ends.
          ASSERT_LT((size_t)info.pic_offset, f.size()) << round;
        }
      }
    }
  }
}

}  // namespace
