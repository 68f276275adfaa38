// Clock levels against the board's clock controller and chip state.
#include <gtest/gtest.h>

#include <vector>

#include "board/board_chip.h"
#include "board/board_ckc.h"
#include "player_cs.h"
#include "soc_video_clock.h"
#include "soc_video_omx.h"
#include "sys/sys_ckc.h"

namespace {

// Peripheral-bus ids of buses 1..6 as the clock controller numbers them.
constexpr int kBusId[7] = {0, 3, 5, 6, 1, 7, 4};

// Valid for buses 1 to 6: bus 2, for example, is asked for as id 5. Entry 0 of the table only
// fills the place of a bus that does not exist.
int bus_freq(int bus) { return board_ckc_pbus_freq(kBusId[bus]); }
// Items count from 1 and the table from 0, so item 31 reads entry 30. Item 0 must not be passed.
int bus_item_freq(int item) { return FbusItemValue[item - 1]; }

// The clock code finds the status record through a global pointer. The fixture aims it at its own
// block, through which the tests set file_outside and output, and clears it before that block goes
// away.
class ClockLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_VideoInfo = &block_.video_info;
  }
  void TearDown() override { g_pCS_VideoInfo = nullptr; }
  CS_CmdInfo block_;
};

// The level follows width times height, not the shape. 320 x 240 is 76800 pixels and the last size
// of level 1 tried here; 76801 x 1 is one pixel more and already level 2.
TEST_F(ClockLevels, BaseLevelByPixelCount) {
  EXPECT_EQ(soc_video_dec_get_base_clock_level(320, 240), 1);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(76801, 1), 2);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(480, 270), 2);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(640, 480), 3);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(720, 480), 4);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(1280, 720), 5);
  EXPECT_EQ(soc_video_dec_get_base_clock_level(1920, 1080), 6);
  // The product is 4294836225, which fits 32 unsigned bits but not a signed int, where it could no
  // longer compare as large.
  EXPECT_EQ(soc_video_dec_get_base_clock_level(65535, 65535), 6);
}

// Starts from the size, then lets codec and storage raise the level: 720p is 5 from internal
// storage and 6 from the card, while DTS gives 11 even at QVGA and the card adds nothing to that.
TEST_F(ClockLevels, LevelOfTheOpenFileSetsVoltageCpuAndBuses) {
  constexpr int H264 = 0, VC1 = 1, AAC = 0, DTS = 6;
  struct {
    const char* what;
    uint32_t width, height;
    int video, audio;
    uint32_t outside, output;
    // cpu_item is a direct index into FcoreItemValue, not a 1-based item like those of the buses.
    // It does not follow from the level alone: level 6 expects entry 0 on the LCD and entry 1 with
    // TV out.
    int level, voltage, cpu_item;
  } const cases[] = {
      {"720p internal", 1280, 720, H264, AAC, 0, CS_OUTPUT_LCD, 5, 1, 5},
      {"720p on the card", 1280, 720, H264, AAC, 1, CS_OUTPUT_LCD, 6, 2, 0},
      {"720p on the card, TV out", 1280, 720, H264, AAC, 1, CS_OUTPUT_TV, 6, 2, 1},
      {"QVGA with DTS", 320, 240, H264, DTS, 0, CS_OUTPUT_LCD, 11, 2, 0},
      {"1080p VC-1 on the card", 1920, 1080, VC1, AAC, 1, CS_OUTPUT_LCD, 8, 2, 0},
      {"DTS on the card stays at 11", 320, 240, VC1, DTS, 1, CS_OUTPUT_LCD, 11, 2, 0},
      {"QVGA internal", 320, 240, H264, AAC, 0, CS_OUTPUT_LCD, 1, 1, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OMX_Video_Dec_AppPriv ctx{};
    ctx.width = c.width;
    ctx.height = c.height;
    ctx.video_codec = c.video;
    ctx.audio_codec = c.audio;
    block_.video_info.file_outside = c.outside;
    block_.video_info.output = c.output;
    // Asserted, because the comparisons below look up their expected values by this level and
    // would only repeat the same failure.
    ASSERT_EQ(soc_video_dec_set_appclock(&ctx), c.level);
    EXPECT_EQ(board_chip()->core_voltage.load(), c.voltage);
    EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[c.cpu_item]);
    // Two lookups: the level selects a 1-based item in the bus table, and the item selects the
    // frequency. The memory bus below differs, its entry being a plain index.
    EXPECT_EQ(bus_freq(2), bus_item_freq(bus_freq_vbus[c.level]));
    EXPECT_EQ(bus_freq(3), bus_item_freq(bus_freq_vcodec[c.level]));
    EXPECT_EQ(bus_freq(4), bus_item_freq(bus_freq_ddi[c.level]));
    EXPECT_EQ(bus_freq(5), bus_item_freq(bus_freq_smu[c.level]));
    EXPECT_EQ(bus_freq(6), bus_item_freq(bus_freq_iob[c.level]));
    EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[bus_freq_mem[c.level]]);
  }
  // Closing the file returns to level 0 and leaves the voltage.
  soc_video_dec_init_appclock();
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[5]);
  EXPECT_EQ(bus_freq(2), bus_item_freq(31));
  EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[5]);
  // The last row had already set 1, and that is the value expected to remain.
  EXPECT_EQ(board_chip()->core_voltage.load(), 1);
}

TEST_F(ClockLevels, StartAndExitPresets) {
  PlayerCS_Init_Clock();
  // Entry 0 is a filler so that the bus number can be the index.
  const int start_items[7] = {0, 4, 10, 10, 3, 24, 6};
  for (int bus = 1; bus <= 6; ++bus) EXPECT_EQ(bus_freq(bus), bus_item_freq(start_items[bus])) << bus;
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[2]);
  EXPECT_EQ(board_ckc_mbus_freq(), FmbusItemValue[5]);

  // Read before PlayerCS_Deinit_Clock runs, so that its requests cannot add to the lists. The
  // vector is then cut to the number of entries actually returned.
  std::vector<board_ckc_log_entry> log(512);
  log.resize(board_ckc_log(log.data(), log.size()));
  std::vector<int> peri_off, ddi_off;
  for (const board_ckc_log_entry& e : log) {
    // The ids are gathered in the order of the calls, so the comparisons below check the
    // switch-off sequence as well as the set.
    if (e.code == CKC_IOCTL_SET_PERI && e.rec.enable == 0) peri_off.push_back(e.rec.peri_id);
    if (e.code == CKC_IOCTL_SET_DDI && e.rec.enable == 0) ddi_off.push_back(e.rec.ddi_id);
  }
  EXPECT_EQ(peri_off, (std::vector<int>{2, 5, 6, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 26, 28, 29,
                                        30, 32, 33}));
  EXPECT_EQ(ddi_off, (std::vector<int>{0, 1, 2, 5, 6, 8}));

  PlayerCS_Deinit_Clock();
  const int exit_items[7] = {0, 34, 34, 34, 1, 6, 4};
  for (int bus = 1; bus <= 6; ++bus) EXPECT_EQ(bus_freq(bus), bus_item_freq(exit_items[bus])) << bus;
}

}  // namespace
