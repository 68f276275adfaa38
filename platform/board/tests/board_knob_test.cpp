// Knobs: one root's processes share them, names that would break the file are refused, and two
// roots keep their own.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "board/board.h"
#include "board/board_fs.h"
#include "board/board_knob.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>
#include "board_test_child.h"
#include "test_support.h"

namespace {

// The marker keeps a knob that is not set apart from one with an empty value. Values of 64
// characters or more would come back cut.
std::string get(const char* model, const char* name) {
  char buf[64];
  return board_knob_get(model, name, buf, sizeof buf) ? buf : "<absent>";
}

}  // namespace

// Follows a few knobs from unset through set and changed to cleared, with a forked child making
// the changes in the middle. The parent's later checks rest on what the child wrote.
TEST(BoardKnob, SetGetAndClearAreSharedByTheProcessesOfOneRoot) {
  EXPECT_EQ(get("test", "mode"), "<absent>");
  EXPECT_EQ(board_knob_long("test", "count", 7), 7);  // absent: the default
  EXPECT_FALSE(board_knob_on("test", "flag"));
  EXPECT_FALSE(board_knob_has("test", "list", "b"));

  ASSERT_EQ(board_knob_set("test", "mode", "stall"), 0);
  ASSERT_EQ(board_knob_set("other", "mode", "fine"), 0);  // same name, another model
  // Another process sees them, changes one, sets and clears others.
  EXPECT_EQ(board_test_in_child([] {
              // Each step has its own return code, so a failure in the child names the step that
              // went wrong.
              if (get("test", "mode") != "stall" || get("other", "mode") != "fine") return 1;
              if (board_knob_set("test", "mode", "pollerr") != 0) return 2;
              // Written in hexadecimal on purpose: the parent reads the count back as 16, so the
              // number's prefix is honoured.
              if (board_knob_set("test", "count", "0x10") != 0 || board_knob_set_on("test", "flag", true) != 0) return 3;
              // Mixes a comma, a comma with a space and a lone space, which all separate words;
              // the parent then finds a, b, c and d.
              if (board_knob_set("test", "list", "a, b,c d") != 0) return 4;
              return board_knob_clear("other", "mode") == 0 ? 0 : 5;
            }),
            0);
  EXPECT_EQ(get("test", "mode"), "pollerr");
  EXPECT_EQ(get("other", "mode"), "<absent>");
  EXPECT_EQ(board_knob_long("test", "count", 7), 16);
  EXPECT_TRUE(board_knob_on("test", "flag"));
  for (const char* w : {"a", "b", "c", "d"}) EXPECT_TRUE(board_knob_has("test", "list", w)) << w;
  // A match needs one whole word: "ab" is no join of neighbours, "b,c" spans a separator, and an
  // empty or blank word is not found.
  for (const char* w : {"", "ab", "b,c", " "}) EXPECT_FALSE(board_knob_has("test", "list", w)) << w;

  // Room for three characters and the terminator, so "pollerr" comes back as "pol" and the call
  // still reports the knob as present.
  char small[4];
  ASSERT_TRUE(board_knob_get("test", "mode", small, sizeof small));
  EXPECT_STREQ(small, "pol");  // cut to the buffer
  ASSERT_EQ(board_knob_set("test", "count", "many"), 0);
  EXPECT_EQ(board_knob_long("test", "count", 7), 7);  // not a number: the default
  ASSERT_EQ(board_knob_set_on("test", "flag", false), 0);
  // Switching a flag off removes the knob and does not store a zero.
  EXPECT_EQ(get("test", "flag"), "<absent>");
  // Clearing a knob that was not set counts as success.
  EXPECT_EQ(board_knob_clear("test", "never-set"), 0);
}

TEST(BoardKnob, WordListGainsAndLosesWordsOnce) {
  // The value is stored as given, with the double "a"; adding a word later rewrites the list with
  // single spaces but leaves that duplicate alone.
  ASSERT_EQ(board_knob_set("test", "list", "a,b  a"), 0);
  ASSERT_EQ(board_knob_set_word("test", "list", "c", true), 0);
  ASSERT_EQ(board_knob_set_word("test", "list", "b", true), 0);  // already there: moves last, once
  EXPECT_EQ(get("test", "list"), "a a c b");
  ASSERT_EQ(board_knob_set_word("test", "list", "a", false), 0);  // every "a"
  EXPECT_EQ(get("test", "list"), "c b");
  // An empty or null word, or one with a space, comma or newline in it, could not be found again
  // as one word, so it is refused with EINVAL.
  for (const char* w : {"", "x y", "x,y", "x\ny", static_cast<const char*>(nullptr)}) {
    errno = 0;
    EXPECT_EQ(board_knob_set_word("test", "list", w, true), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  ASSERT_EQ(board_knob_set_word("test", "list", "c", false), 0);
  ASSERT_EQ(board_knob_set_word("test", "list", "b", false), 0);
  EXPECT_EQ(get("test", "list"), "<absent>");  // emptied: cleared
  // Taking a word from a list that is not set succeeds and leaves no empty knob behind.
  ASSERT_EQ(board_knob_set_word("test", "list", "z", false), 0);
  EXPECT_EQ(get("test", "list"), "<absent>");
}

TEST(BoardKnob, NamesAndValuesThatWouldBreakTheFileAreRefused) {
  struct Case {
    const char* model;
    const char* name;
    const char* value;
  };
  // A key is the model, a dot and the name. A dot in the model is refused because "te.st" with "x"
  // would give the same key as "te" with "st.x". The last case carries a newline in its value,
  // which would otherwise add a line of its own setting test.y.
  const Case cases[] = {
      {"te=st", "x", "1"}, {"test", "x=y", "1"}, {"te\nst", "x", "1"}, {"test", "x\ny", "1"},
      {"te/st", "x", "1"}, {"test", "x/y", "1"}, {"te.st", "x", "1"},  {"", "x", "1"},
      {"test", "", "1"},   {nullptr, "x", "1"},  {"test", nullptr, "1"}, {"test", "x", "1\ntest.y=2"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the EINVAL of the case before cannot pass for this one.
    errno = 0;
    EXPECT_EQ(board_knob_set(c.model, c.name, c.value), -1) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
  }
  // After the refusals, these reads show that no part of a refused call was stored, under the
  // given key or under one it could be mistaken for.
  EXPECT_EQ(get("test", "y"), "<absent>");
  EXPECT_EQ(get("te", "st.x"), "<absent>");
  EXPECT_EQ(get("test", "x=y"), "<absent>");
  ASSERT_EQ(board_knob_set("test", "x", "a=b c"), 0);  // '=' and spaces in a value are kept
  EXPECT_EQ(get("test", "x"), "a=b c");
  ASSERT_EQ(board_knob_set("test", "x.y", "dotted"), 0);  // a knob name may hold '.'
  // "x" and "x.y" are separate knobs: setting the longer name leaves the value of the shorter one
  // as it was.
  EXPECT_EQ(get("test", "x.y"), "dotted");
  EXPECT_EQ(get("test", "x"), "a=b c");
}

TEST(BoardKnob, TwoRootsKeepTheirOwnKnobs) {
  ASSERT_EQ(board_knob_set("test", "mode", "mine"), 0);
  std::string other = std::string(board_root()) + "/other-root";  // removed with this root
  EXPECT_EQ(board_test_in_child([&] {
              if (board_root_create(other.c_str()) != 0) return 1;
              // The child has moved to its own root by now, so the parent's value must be out of
              // sight before the child sets the same knob.
              if (get("test", "mode") != "<absent>") return 2;
              return board_knob_set("test", "mode", "theirs") == 0 && get("test", "mode") == "theirs" ? 0 : 3;
            }),
            0);
  EXPECT_EQ(get("test", "mode"), "mine");
}

TEST(BoardFsSpace, StatfsOfAMountAnswersTheKnobsSizesExactly) {
  // Taken before any size is set, as the answer to compare with once the sizes are removed again.
  struct statfs host{};
  ASSERT_EQ(statfs("/nand2", &host), 0);
  // Sizes count in units of 1024 bytes: 4096 in total and 1025 free, an odd number that would show
  // any rounding to larger blocks.
  ASSERT_EQ(board_fs_set_space("/nand2", 4096, 1025), 0);
  struct statfs st{};
  ASSERT_EQ(statfs("/nand2", &st), 0);
  EXPECT_EQ(st.f_bsize, 1024);
  EXPECT_EQ(st.f_blocks, 4096u);
  EXPECT_EQ(st.f_bavail, 1025u);
  struct statvfs vfs{};
  // statvfs is a call of its own and has to give the same sizes as statfs.
  ASSERT_EQ(statvfs("/nand2", &vfs), 0);
  EXPECT_EQ(vfs.f_frsize, 1024u);
  EXPECT_EQ(vfs.f_bavail, 1025u);
  // Another mount keeps the host's answer; a free size above the total is refused.
  struct statfs other{};
  ASSERT_EQ(statfs("/nand1", &other), 0);
  // Compares /nand1 with the earlier answer for /nand2, so it relies on both folders lying on the
  // same host file system.
  EXPECT_EQ(other.f_blocks, host.f_blocks);
  EXPECT_EQ(board_fs_set_space("/nand2", 10, 11), -1);
  // The sizes would fit here; it is the path that is refused.
  EXPECT_EQ(board_fs_set_space("/tmp", 10, 1), -1);
  // A total of -1 takes the set sizes away, and the next statfs gives the host's block count
  // again.
  ASSERT_EQ(board_fs_set_space("/nand2", -1, 0), 0);
  ASSERT_EQ(statfs("/nand2", &st), 0);
  EXPECT_EQ(st.f_blocks, host.f_blocks);
}
