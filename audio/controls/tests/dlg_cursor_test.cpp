// The play-list cursor: one table of steps per mode from a filled list.
#include <gtest/gtest.h>

#include <string>

#include "dlg_cursor.h"

namespace {

std::string name_of(const char16_t* s) { return s ? std::string(s, s + std::char_traits<char16_t>::length(s)) : "-"; }

TEST(CtlPlayListCursor, StepsByMode) {
  struct Case {
    int32_t mode;
    int start;
    const char* steps;  // n next, p previous
    std::string names;  // the name after each step, "-" for none
    int index;
  };
  const Case cases[] = {
      {CTL_CURSOR_WRAP, 2, "n", "a", 0},       // the last wraps to the first
      {CTL_CURSOR_WRAP, 0, "p", "c", 2},       // and back
      {CTL_CURSOR_STOP, 2, "nn", "--", -1},    // ends past the last, then stays ended
      {CTL_CURSOR_STOP, 0, "p", "-", -1},
      {CTL_CURSOR_REPEAT, 1, "npn", "bbb", 1},  // the same item again
      {CTL_CURSOR_WRAP, 7, "n", "b", 1},       // an index out of range sets 0
  };
  const char16_t names[] = u"a\0b\0c\0";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.start << " " << c.steps);
    CtlPlayListCursor* cur = ctlPlayListOpen(c.mode);
    ASSERT_TRUE(cur);
    EXPECT_EQ(name_of(ctlPlayListFill(cur, names)), "a");
    EXPECT_EQ(ctlPlayListGetTatol(cur), 3);
    ctlPlayListSetCurrent(cur, c.start);
    std::string got;
    for (const char* s = c.steps; *s; ++s) got += name_of(*s == 'n' ? ctlPlayListNextEx(cur) : ctlPlayListPrevEx(cur));
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(ctlPlayListGetIndex(cur), c.index);
    char16_t out[8] = u"zz";
    EXPECT_EQ(ctlPlayListPlayCurrent(cur, out), c.index < 0 ? 1 : 0);
    EXPECT_EQ(name_of(out), c.index < 0 ? "" : c.names.substr(c.names.size() - 1));
    ctlPlayListClose(cur);
  }
  CtlPlayListCursor* empty = ctlPlayListOpen(CTL_CURSOR_WRAP);
  EXPECT_EQ(ctlPlayListFill(empty, u""), nullptr);
  EXPECT_EQ(ctlPlayListGetIndex(empty), -1);
  EXPECT_EQ(ctlPlayListNextEx(empty), nullptr);
  ctlPlayListClose(empty);
}

}  // namespace
