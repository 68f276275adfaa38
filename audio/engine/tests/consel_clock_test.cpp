/*
 * Runs the clock presets for audio and video and the table-driven audio choice against the test
 * board, then compares what reached the board with the item tables. Requests are checked through
 * the board's log where their order matters, and through the current frequencies where only the
 * result does. The log keeps growing within a test, so expected lists are extended and not
 * restarted.
 */
#include "consel_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/board_ckc.h"
#include "sys/sys_ckc.h"

namespace {

struct Set {
  uint32_t code;
  int32_t freq;
  bool operator==(const Set&) const = default;
};

// The set requests of the clock log, CPU and memory bus, with the frequency asked.
std::vector<Set> sets() {
  std::vector<board_ckc_log_entry> log(256);
  log.resize(board_ckc_log(log.data(), log.size()));
  std::vector<Set> out;
  for (const auto& e : log) {
    // Which field of the record holds the frequency depends on the request code.
    if (e.code == CKC_IOCTL_SET_CPU) out.push_back({e.code, e.rec.cpu_freq});
    if (e.code == CKC_IOCTL_SET_MBUS) out.push_back({e.code, e.rec.mbus_freq});
  }
  return out;
}

TEST(ConselClock, AudioPresetsSetTheBusThenTheCpu) {
  testing::internal::CaptureStdout();
  consel_clock_ctl_audioon(1, 16);
  std::vector<Set> want = {{CKC_IOCTL_SET_MBUS, FmbusItemValue[20]}, {CKC_IOCTL_SET_CPU, FcoreItemValue[25]}};
  EXPECT_EQ(sets(), want);
  consel_clock_ctl_audiooff();
  // Switching off returns both clocks to item 0, again bus first.
  want.push_back({CKC_IOCTL_SET_MBUS, FmbusItemValue[0]});
  want.push_back({CKC_IOCTL_SET_CPU, FcoreItemValue[0]});
  EXPECT_EQ(sets(), want);
  // None of these three codecs may add a request; the messages are demanded for 3 and 13 only.
  for (int codec : {0, 3, 13}) consel_clock_ctl_audioon(codec, 16);
  EXPECT_EQ(sets(), want);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Not Support Codec 13\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Not Support Codec 3\n"), std::string::npos) << out;
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[0]);
}

TEST(ConselClock, ThresholdLookupAndTheTableDrivenChoice) {
  const uint16_t mp3[] = {64, 128, 192, 224, 320};
  const uint16_t khz[] = {24, 32, 44, 48};
  struct Case {
    const uint16_t* list;
    int count, value, index;
  };
  // The lookup takes the first entry not below the value: 129 passes 128 and gives index 2. Values
  // above the list give the last index, so 400 gives 4.
  for (Case c : {Case{mp3, 5, 128, 1}, Case{mp3, 5, 400, 4}, Case{mp3, 5, 10, 0}, Case{mp3, 5, 129, 2},
                 Case{khz, 4, 44, 2}, Case{mp3, 1, 500, 0}})
    EXPECT_EQ(Soc_GetTableIndex(c.list, c.count, c.value), c.index) << c.value;

  testing::internal::CaptureStdout();
  SOC_Audio_Dec_Dynamic_Clock_Setting(1, 1, 128000, 44100);  // MP3, index 1 at 44 kHz: (50, 20)
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("GetClock.bus_clock_index 20\nGetClock.clock_index 50\n"), std::string::npos) << out;
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[50]);
  EXPECT_EQ(board_ckc_pbus_freq(3), FbusItemValue[33]) << "the last peripheral item, 34";
  // An assertion, because the next line reads the global table that this call fills.
  ASSERT_TRUE(Soc_SetCurrentClockTable(12));
  EXPECT_EQ(gCurrentCodecClockTable.n_bitrates, 7);
  EXPECT_FALSE(Soc_SetCurrentClockTable(13));
}

TEST(ConselClock, VideoPresetsByPictureSize) {
  struct Case {
    int w, h, bus, cpu;
  };
  // The two smaller sizes share bus item 17 and differ only in the CPU item.
  for (Case c : {Case{1920, 1088, 0, 0}, Case{1280, 720, 17, 10}, Case{720, 480, 17, 24}}) {
    consel_clock_ctl_videoon(0, c.w, c.h);
    EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[c.bus]) << c.w;
    EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[c.cpu]) << c.w;
  }
  // Relies on the 720x480 case having run last, which leaves the CPU at item 24.
  EXPECT_NEAR(consel_cur_ckc_get(0), FcoreItemValue[24], 1);  // the PLL reads back a hair low
}

}  // namespace
