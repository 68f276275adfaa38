// The play list: every step by every mode, as one table, and the bounds of its entries.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "msc_playlist.h"

namespace {

void fill(int tracks, int32_t mode) {
  MSC_Playlist_Reset(mode);
  for (int i = 1; i <= tracks; ++i) {
    std::u16string path = u"D:\\music\\t" + std::u16string(1, (char16_t)(u'0' + i)) + u".mp3";
    ASSERT_EQ(MSC_Playlist_Insert_Contentslist(path.c_str(), path.c_str() + 9), 0);
  }
}

// The invariant: current element at the current number.
void expect_consistent() {
  const MSC_Playlist_Info* info = MSC_Playlist_Get_Info();
  EXPECT_EQ(info->total, info->list.size);
  if (info->total == 0) return;
  ASSERT_GE(info->current_num, 1);
  ASSERT_LE(info->current_num, info->total);
  EXPECT_EQ(MSC_Playlist_Get_CurrentTrack()->path, MSC_Playlist_Get_PathFromIndex(info->current_num));
}

class MscPlaylist : public testing::Test {
 protected:
  void SetUp() override { MSC_Playlist_Init(MSC_PLAYMODE_REPEAT_ALL); }
  void TearDown() override { MSC_Playlist_Deinit(); }
};

enum Op { NEXT, PREV, DONE };

TEST_F(MscPlaylist, StepsByModeAndPosition) {
  struct Case {
    int32_t mode;
    int tracks, from;
    Op op;
    int32_t result, to;
  };
  const Case cases[] = {
      // One track in mode 3 stays on it every way.
      {3, 1, 1, NEXT, 0, 1}, {3, 1, 1, PREV, 0, 1}, {3, 1, 1, DONE, 0, 1},
      // Mode 3 wraps both ways and at the end of the last track.
      {3, 3, 3, NEXT, 0, 1}, {3, 3, 1, PREV, 0, 3}, {3, 3, 3, DONE, 0, 1}, {3, 3, 1, DONE, 0, 2},
      // Mode 2: the list ends after the last track; next wraps, previous stays on the first.
      {2, 3, 3, DONE, -1, 3}, {2, 3, 2, DONE, 0, 3}, {2, 3, 3, NEXT, 0, 1}, {2, 3, 1, PREV, 0, 1}, {2, 3, 2, PREV, 0, 1},
      // Mode 0 stops at every end of a track but still wraps on the user's steps.
      {0, 3, 1, DONE, -1, 1}, {0, 3, 3, NEXT, 0, 1}, {0, 3, 1, PREV, 0, 3}, {0, 3, 2, NEXT, 0, 3},
      // Mode 1 plays the same track again; the user's steps wrap.
      {1, 3, 2, DONE, 0, 2}, {1, 3, 3, NEXT, 0, 1}, {1, 3, 1, PREV, 0, 3},
      // Mode 4 with one track gives it every time.
      {4, 1, 1, NEXT, 0, 1}, {4, 1, 1, PREV, 0, 1}, {4, 1, 1, DONE, 0, 1},
      // Another mode value changes nothing.
      {9, 3, 2, NEXT, 0, 2}, {9, 3, 2, PREV, 0, 2}, {9, 3, 2, DONE, 0, 2},
      // An empty list refuses every step.
      {3, 0, 1, NEXT, -1, 1}, {3, 0, 1, PREV, -1, 1}, {3, 0, 1, DONE, -1, 1}, {4, 0, 1, NEXT, -1, 1},
  };
  for (const Case& c : cases) {
    fill(c.tracks, c.mode);
    if (c.tracks) {
      ASSERT_EQ(MSC_Playlist_Set_CurrentTrack(c.from), c.from);
    }
    int32_t r = c.op == NEXT ? MSC_Playlist_NextTrack() : c.op == PREV ? MSC_Playlist_PrevTrack() : MSC_Playlist_PlayDone();
    std::string what = "mode " + std::to_string(c.mode) + " of " + std::to_string(c.tracks) + " from " +
                       std::to_string(c.from) + " op " + std::to_string(c.op);
    EXPECT_EQ(r, c.result) << what;
    EXPECT_EQ(MSC_Playlist_Get_CurrentNum(), c.to) << what;
    expect_consistent();
  }
}

TEST_F(MscPlaylist, RandomDrawsFollowTheSeedAndMayRepeat) {
  fill(5, MSC_PLAYMODE_RANDOM);
  // The draws are rand() % total + 1 from the seed: a seeded generator gives them by table.
  MSC_Playlist_Seed(7);
  srand(7);
  int expected[12];
  for (int& e : expected) e = rand() % 5 + 1;
  MSC_Playlist_Seed(7);
  bool repeated = false;
  for (int i = 0; i < 12; ++i) {
    int before = MSC_Playlist_Get_CurrentNum();
    ASSERT_EQ(i % 3 == 0 ? MSC_Playlist_NextTrack() : i % 3 == 1 ? MSC_Playlist_PrevTrack() : MSC_Playlist_PlayDone(), 0);
    EXPECT_EQ(MSC_Playlist_Get_CurrentNum(), expected[i]) << i;
    repeated |= MSC_Playlist_Get_CurrentNum() == before;
    expect_consistent();
  }
  // With twelve draws over five tracks this seed repeats a track at least once.
  EXPECT_TRUE(repeated);
}

TEST_F(MscPlaylist, SetCurrentResetAndLookups) {
  fill(4, MSC_PLAYMODE_REPEAT_ALL);
  EXPECT_EQ(MSC_Playlist_Set_CurrentTrack(3), 3);
  EXPECT_EQ(MSC_Playlist_Set_CurrentTrack(0), -1);
  EXPECT_EQ(MSC_Playlist_Set_CurrentTrack(5), -1);
  EXPECT_EQ(MSC_Playlist_Get_CurrentNum(), 3);
  EXPECT_EQ(std::u16string(MSC_Playlist_Get_CurrentTrack()->name), u"t3.mp3");
  EXPECT_EQ(MSC_Playlist_Set_CurrentTrack(1), 1);  // walked back from track 3
  EXPECT_EQ(MSC_Playlist_Set_CurrentTrack(4), 4);
  expect_consistent();
  EXPECT_EQ(std::u16string(MSC_Playlist_Get_PathFromIndex(0)), u"D:\\music\\t1.mp3");
  EXPECT_EQ(std::u16string(MSC_Playlist_Get_PathFromIndex(4)), u"D:\\music\\t4.mp3");
  EXPECT_EQ(MSC_Playlist_Get_PathFromIndex(5), nullptr);
  // Reset: number 1 and no current element until the first insertion makes the head current.
  MSC_Playlist_Reset(MSC_PLAYMODE_IN_ORDER);
  EXPECT_EQ(MSC_Playlist_Get_CurrentNum(), 1);
  EXPECT_EQ(MSC_Playlist_Get_Info()->current, nullptr);
  EXPECT_EQ(MSC_Playlist_Get_CurrentTrack(), nullptr);
  EXPECT_EQ(MSC_Playlist_Get_PathFromIndex(1), nullptr);
  EXPECT_EQ(MSC_Playlist_Get_Mode(), MSC_PLAYMODE_IN_ORDER);
  ASSERT_EQ(MSC_Playlist_Insert_Contentslist(u"E:\\a.mp3", u"a.mp3"), 0);
  EXPECT_EQ(MSC_Playlist_Get_Info()->current, MSC_Playlist_Get_Info()->list.head);
  EXPECT_EQ(MSC_Playlist_Get_TotalNum(), 1);
  MSC_Playlist_Change_Mode(MSC_PLAYMODE_RANDOM);
  EXPECT_EQ(MSC_Playlist_Get_Mode(), MSC_PLAYMODE_IN_ORDER);
  MSC_Playlist_Set_Mode(MSC_PLAYMODE_ONCE);
  EXPECT_EQ(MSC_Playlist_Get_Mode(), MSC_PLAYMODE_ONCE);
}

TEST_F(MscPlaylist, PathsAreNeverCutNamesAre) {
  MSC_Playlist_Reset(MSC_PLAYMODE_REPEAT_ALL);
  std::u16string longest = u"D:\\" + std::u16string(257 - 3, u'p');  // 257 units: fits
  std::u16string too_long = u"D:\\" + std::u16string(300 - 3, u'p');
  std::u16string name(400, u'n');
  testing::internal::CaptureStdout();
  EXPECT_EQ(MSC_Playlist_Insert_Contentslist(too_long.c_str(), u"x"), -1);
  EXPECT_EQ(MSC_Playlist_Insert_Contentslist((longest + u"q").c_str(), u"x"), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(":446: path too long"), std::string::npos) << out;
  EXPECT_EQ(MSC_Playlist_Get_TotalNum(), 0);
  ASSERT_EQ(MSC_Playlist_Insert_Contentslist(longest.c_str(), name.c_str()), 0);
  const MSC_Playlist_Entry* e = MSC_Playlist_Get_CurrentTrack();
  EXPECT_EQ(std::u16string(e->path), longest);
  EXPECT_EQ(std::u16string(e->name), std::u16string(255, u'n'));
}

#ifndef NDEBUG
TEST_F(MscPlaylist, AStepFromAnotherThreadShows) {
  fill(2, MSC_PLAYMODE_REPEAT_ALL);
  EXPECT_DEATH(
      {
        std::thread t([] { MSC_Playlist_PlayDone(); });
        t.join();
      },
      "window thread");
}
#endif

}  // namespace
