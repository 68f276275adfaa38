#include <gtest/gtest.h>

#include "subtitle_test_util.h"

namespace {

// Entries at 1-2 s, 3-4 s and one every second from 10 s to 60 s.
class SubtitleFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text = "{1000}{2000}one\n{3000}{4000}two\n";
    for (int i = 10; i < 60; ++i)
      text += "{" + std::to_string(i * 1000) + "}{" + std::to_string(i * 1000 + 500) + "}n" + std::to_string(i) + "\n";
    subtitle_set_text(text);
    ASSERT_EQ(SubtitleTXT_Init(&g_SubtitleClass), 1);
    g_SubtitleClass.loaded = 1;
    ASSERT_EQ(SubtitleSeek(0), 1);
  }
  void TearDown() override { SubtitleDeinit(); }

  // -1 no change, 0 cleared, 1 shown (text in shown_)
  int tick(uint32_t ms) {
    char16_t* text = nullptr;
    int32_t length = -1;
    if (!SubtitleTimer(ms, &text, &length)) return -1;
    if (!text) {
      EXPECT_EQ(length, 0);
      return 0;
    }
    shown_ = subtitle_entry_text(g_SubtitleClass.current);
    return 1;
  }
  std::string shown_;
};

TEST_F(SubtitleFollow, ShowsClearsAndReportsOnlyChanges) {
  EXPECT_EQ(tick(500), 0);     // before the first entry: cleared
  EXPECT_EQ(tick(600), -1);    // still cleared: no change
  EXPECT_EQ(tick(1000), 1);
  EXPECT_EQ(shown_, "one");
  EXPECT_EQ(tick(1400), -1);   // same entry already shown
  EXPECT_EQ(tick(2500), 0);    // the gap after it clears
  EXPECT_EQ(tick(3100), 1);
  EXPECT_EQ(shown_, "two");
  EXPECT_EQ(tick(70000), 0);   // past the last entry
  EXPECT_EQ(tick(71000), -1);
}

TEST_F(SubtitleFollow, JumpsBackAndFarForwardSeek) {
  EXPECT_EQ(tick(59100), 1);   // more than 20 steps forward: a seek
  EXPECT_EQ(shown_, "n59");
  EXPECT_EQ(tick(1200), 1);    // back inside an earlier entry
  EXPECT_EQ(shown_, "one");
  EXPECT_EQ(tick(30200), 1);
  EXPECT_EQ(shown_, "n30");
}

TEST_F(SubtitleFollow, SeekFindsTheEntryAndCurrentLinesLooksInsideIt) {
  ASSERT_EQ(SubtitleSeek(45200), 1);
  char16_t* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(SubtitleGetCurrentLines(45200, &text, &length), 1);
  EXPECT_EQ(subtitle_entry_text(g_SubtitleClass.current), "n45");
  EXPECT_EQ(SubtitleGetCurrentLines(45600, &text, &length), 0);  // after its end
  ASSERT_EQ(SubtitleSeek(3500), 1);
  EXPECT_EQ(subtitle_entry_text(g_SubtitleClass.current), "two");
  ASSERT_EQ(SubtitleSeek(0), 1);
  EXPECT_EQ(subtitle_entry_text(g_SubtitleClass.current), "one");
}

TEST(SubtitleFollowEmpty, NothingLoadedOrEmptyListSeeksNothing) {
  SubtitleInit();
  char16_t* text;
  int32_t length;
  EXPECT_EQ(SubtitleSeek(0), 0);
  EXPECT_EQ(SubtitleTimer(0, &text, &length), 0);
  g_SubtitleClass.loaded = 1;  // loaded, but no entry could be parsed
  EXPECT_EQ(SubtitleSeek(0), 0);
  EXPECT_EQ(SubtitleGetCurrentLines(0, &text, &length), 0);
  SubtitleDeinit();
}

TEST(SubtitleFollowOrder, EntriesOutOfOrderAreRefusedBySeek) {
  subtitle_set_text("{5000}{6000}late\n{1000}{2000}early\n");
  SubtitleTXT_Init(&g_SubtitleClass);
  g_SubtitleClass.loaded = 1;
  EXPECT_EQ(SubtitleSeek(5500), 0);  // the last entry starts before the first
  SubtitleDeinit();
}

}  // namespace
