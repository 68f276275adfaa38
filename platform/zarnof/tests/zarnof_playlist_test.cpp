// The play list, detached threads and the recorded power calls.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "zarnof/zarnof.h"

namespace {

// Checks the play list, thread handles and the log of power calls. The list calls share one list
// and one current position; fill starts it over before adding entries, and later expectations
// build on the moves before them. A null entry becomes "-" here, so a missing one compares as
// text.
std::u16string at(LPCWSTR p) { return p ? std::u16string(p) : u"-"; }

void fill(std::initializer_list<const char16_t*> items) {
  player_list_init();
  for (auto* i : items) player_list_add(i);
}

TEST(PlayList, NextByRepeatMode) {
  struct Row {
    int repeat;
    const char16_t* after_b;  // what follows the last entry
  } rows[] = {{PLAYER_LIST_REPEAT_NONE, u"-"}, {PLAYER_LIST_REPEAT_ONE, u"b"}, {PLAYER_LIST_REPEAT_ALL, u"a"}};
  for (const Row& r : rows) {
    fill({u"a", u"b"});
    ASSERT_TRUE(player_list_set_repeat(r.repeat));
    EXPECT_EQ(at(player_list_modified_next(nullptr)), r.repeat == PLAYER_LIST_REPEAT_ONE ? u"a" : u"b");
    // Puts the position on b outright, so the second look does not depend on whether the first one
    // moved.
    player_list_set_current_index(1);
    EXPECT_EQ(at(player_list_modified_next(nullptr)), r.after_b) << r.repeat;
  }
}

TEST(PlayList, MovesLooksAndDeletes) {
  fill({u"a", u"b", u"c"});
  EXPECT_EQ(at(player_list_prev(nullptr, FALSE)), u"-");  // no move at the start
  EXPECT_EQ(at(player_list_get_current(nullptr)), u"a");
  EXPECT_EQ(at(player_list_prev(nullptr, TRUE)), u"c");
  EXPECT_EQ(at(player_list_near(nullptr, 2, FALSE)), u"-");
  // From c at index 2, two steps reach 4, which wraps over three entries to 1, so b; the look
  // leaves c current.
  EXPECT_EQ(at(player_list_near(nullptr, 2, TRUE)), u"b");
  EXPECT_EQ(at(player_list_get_current(nullptr)), u"c");

  player_list_set_current_index(1);
  ASSERT_TRUE(player_list_set_current_item_status_count(3));
  EXPECT_EQ(player_list_get_current_item_status_count(), 3);
  ASSERT_TRUE(player_list_del());  // the next entry becomes current, with its own counter
  EXPECT_EQ(at(player_list_get_current(nullptr)), u"c");
  EXPECT_EQ(player_list_get_current_item_status_count(), 0);
  ASSERT_TRUE(player_list_del());  // none after the last
  EXPECT_EQ(at(player_list_get_current(nullptr)), u"-");
  // With no current entry a delete is refused, so a stays and the count is 1.
  EXPECT_FALSE(player_list_del());
  EXPECT_EQ(player_list_get_count(), 1);
}

TEST(PlayList, DestroyEmptiesTheList) {
  player_list_init();
  player_list_add(u"D:\\a.avi");
  player_list_set_repeat(PLAYER_LIST_REPEAT_ALL);
  EXPECT_TRUE(player_list_destroy());
  EXPECT_EQ(player_list_get_count(), 0);
  EXPECT_EQ(player_list_get_current(nullptr), nullptr);
  EXPECT_EQ(player_list_get_repeat(), 0);
}

TEST(PlayList, LongPathIsNeverCut) {
  std::u16string longer(MAX_PATH + 5, u'x');
  fill({longer.c_str()});
  WCHAR buffer[MAX_PATH];
  // The marker proves the buffer is written: a path that does not fit leaves it an empty string,
  // and the whole path comes back as the result.
  buffer[0] = u'?';
  EXPECT_EQ(at(player_list_get_current(buffer)), longer);
  EXPECT_EQ(buffer[0], 0);
}

TEST(Thread, RunsDetachedAndCanBeWaited) {
  // Static, so the captureless lambda can use them and still convert to a plain thread function.
  static std::atomic<int> ran{0};
  static std::atomic<bool> go{false};
  auto body = [](LPVOID p) -> DWORD {
    while (!go.load()) Sleep(1);
    ran += (int)(intptr_t)p;
    return 0;
  };
  HANDLE t = CreateThread(nullptr, 0, body, (LPVOID)5, 0, nullptr);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
  go = true;
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 5);
  EXPECT_TRUE(CloseHandle(t));

  // Holds the second thread until its handle is closed; after that only the sum, 5 + 1 = 6, can
  // show that it ran.
  go = false;
  HANDLE d = CreateThread(nullptr, 0, body, (LPVOID)1, 0, nullptr);
  ASSERT_TRUE(CloseHandle(d));  // closing neither waits nor ends it
  go = true;
  for (int i = 0; i < 1000 && ran.load() != 6; ++i) Sleep(1);
  EXPECT_EQ(ran.load(), 6);
}

TEST(PowerCalls, AreRecordedInOrder) {
  BacklightPowerOff();
  EnableInfrared(TRUE);
  zar_cpu_ckc_set(2);
  zar_bus_ckc_set(5);
  BacklightPowerOn();
  char path[4096];
  ASSERT_TRUE(zar_hw_log_path(path, sizeof path));
  FILE* f = fopen(path, "r");
  ASSERT_NE(f, nullptr);
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  // The whole file is compared, so any call logged earlier would fail this.
  EXPECT_EQ(std::string(buf, n), "BacklightPowerOff\nEnableInfrared 1\nzar_cpu_ckc_set 2\nzar_bus_ckc_set 5\nBacklightPowerOn\n");
}

}  // namespace
