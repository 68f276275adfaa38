// The whole check of a pack: what it accepts and, for each fault, that it refuses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack_build.h"
#include "pack_check.h"

namespace {

// The prefixes differ in case ("app", "APP", "Rom"), so accepting this pack also shows that they
// match without regard to case. The 40-byte body of the last file is the length the first test
// looks for.
std::vector<PackBuildFile> files() {
  return {{pack_build_name("app\\programs\\x"), "program", {}},
          {pack_build_name("APP\\settings\\é.conf"), "a=1", {}},
          {pack_build_name("Rom\\Linux.ROM"), std::string(40, 'k'), {}}};
}

// The stream reads the string's own memory, and mode "rb" keeps it from being written despite the
// const_cast. When the stream can't be opened, why stays empty, which the tests can tell from a
// refusal by pack_check.
bool check(const std::string& pack, PackContents* out, std::string* why) {
  FILE* f = fmemopen(const_cast<char*>(pack.data()), pack.size(), "rb");
  if (!f) return false;
  bool ok = pack_check(f, out, why);
  fclose(f);
  return ok;
}

TEST(PackCheck, AcceptsARightPackAndClassifiesItsNames) {
  PackContents c;
  std::string why;
  ASSERT_TRUE(check(pack_build(files(), 1, 19), &c, &why)) << why;
  EXPECT_EQ(c.header.major, 1);
  EXPECT_EQ(c.header.minor, 19);
  ASSERT_EQ(c.items.size(), 3u);
  EXPECT_EQ(c.items[0].kind, PACK_APP);
  EXPECT_EQ(c.items[0].path, u"programs\\x");
  EXPECT_EQ(c.items[1].path, u"settings\\é.conf");
  EXPECT_EQ(c.items[2].kind, PACK_ROM_KERNEL);
  EXPECT_EQ(c.items[2].entry.data_length, 40u);
}

TEST(PackCheck, AnOddNameLengthDropsTheLastByte) {
  std::string raw;
  // A zero after each ASCII character makes UTF-16LE: six characters give 12 bytes, and the odd
  // one makes 13. The entry keeps the length 13, while the path comes from the first 12 bytes less
  // the "app\" prefix.
  for (char ch : std::string("app\\ab")) raw += {ch, '\0'};
  raw += 'Z';  // the odd byte
  PackContents c;
  std::string why;
  ASSERT_TRUE(check(pack_build({{u"", "data", raw}}, 1, 0), &c, &why)) << why;
  EXPECT_EQ(c.items[0].path, u"ab");
  EXPECT_EQ(c.items[0].entry.name_length, 13u);
}

TEST(PackCheck, RefusesEveryFault) {
  auto with = [](std::vector<PackBuildFile> f, PackBuildFaults faults = {}) { return pack_build(f, 1, 0, faults); };
  auto one = [](const char* name) { return std::vector<PackBuildFile>{{pack_build_name(name), "x", {}}}; };
  PackBuildFaults bad_magic;
  bad_magic.magic = "KCAP";
  PackBuildFaults bad_digest;
  bad_digest.bad_digest = true;
  PackBuildFaults count;
  // 0x20000000 times a record size that is a multiple of 8 is 0 in 32 bits, so a size computed
  // that narrowly would seem to fit.
  count.header = [](PackHeader& h) { h.count = 0x20000000; };
  PackBuildFaults past;
  past.table = [](std::vector<PackEntry>& t) { t.back().data_length += 1; };
  PackBuildFaults cut;
  cut.cut = 3;
  PackBuildFaults into_table;
  into_table.table = [](std::vector<PackEntry>& t) { t[0].offset = 84; };
  PackBuildFaults wrap;
  // This is 2^32 - 16: added in 32 bits to an offset of 16 or more, it wraps to a small end that
  // looks as if it lay inside the file.
  wrap.table = [](std::vector<PackEntry>& t) { t[0].data_length = 0xFFFFFFF0u; };
  std::string nul_name;
  for (char ch : std::string("app\\a")) nul_name += {ch, '\0'};
  // The explicit length 4 keeps the zeros, since a plain literal would end at the first one. The
  // name becomes "app\a", a NUL unit and "b".
  nul_name += std::string("\0\0b\0", 4);
  const struct {
    const char* what;
    std::string pack;
  } cases[] = {
      {"bad magic", with(files(), bad_magic)},
      {"wrong digest", with(files(), bad_digest)},
      {"count past the file", with(files(), count)},
      {"record past the end", with(files(), past)},
      {"truncated record", with(files(), cut)},
      {"record over the table", with(files(), into_table)},
      {"length wrapping 32 bits", with(files(), wrap)},
      {"shorter than 96 bytes", std::string(95, '\0')},
      {"dot dot", with(one("app\\..\\..\\etc\\passwd"))},
      {"inner dot dot", with(one("app\\a\\..\\b"))},
      {"drive", with(one("app\\C:\\x"))},
      {"leading separator", with(one("app\\\\x"))},
      {"leading slash", with(one("app\\/x"))},
      {"dot", with(one("app\\.\\x"))},
      {"empty part", with(one("app\\a\\\\b"))},
      {"trailing separator", with(one("app\\a\\"))},
      {"only the prefix", with(one("app\\"))},
      {"NUL unit", with({{u"", "x", nul_name}})},
      {"unknown rom", with(one("rom\\other.rom"))},
      {"unknown destination", with(one("etc\\passwd"))},
      {"name too long", with(one(("app\\" + std::string(773, 'n')).c_str()))},
      {"empty name", with({{u"", "x", {}}})},
  };
  for (const auto& c : cases) {
    PackContents out;
    std::string why;
    EXPECT_FALSE(check(c.pack, &out, &why)) << c.what;
    // A refusal must also give its reason, so a false result with no text fails here.
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The longest name passes.
  PackContents out;
  std::string why;
  // The limit is tested from both sides: 4 + 772 = 776 characters pass here, and 777 are refused
  // in the table above.
  EXPECT_TRUE(check(with(one(("app\\" + std::string(772, 'n')).c_str())), &out, &why)) << why;
}

}  // namespace
