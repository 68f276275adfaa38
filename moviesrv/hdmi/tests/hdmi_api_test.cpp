/*
 * Checks the transmitter API against the log the simulated board keeps of the requests it
 * receives, and against the PHY registers it exposes. A test makes a call, then compares the
 * logged codes and arguments, their order included, with the driver's own tables or with literal
 * lines. Board knobs stand in for hardware that is missing, refuses a request or never gets ready.
 * The table test needs no device, and the closed-device test stays outside the fixture because the
 * fixture insists on a successful open.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "hdmi_api.h"
#include "hdmi_test_log.h"

namespace {

struct HdmiApi : ::testing::Test {
  void SetUp() override { ASSERT_EQ(HDMIOpen(), 1); }
  void TearDown() override { HDMIClose(); }
};

// The log writes a request as its code in hex followed by the arguments in decimal, so the table
// row is spelled the same way.
std::string lcdc_line(int format) {
  std::string line = "405c681e";
  for (uint32_t w : LCDCTimimgParams[format]) line += " " + std::to_string(w);
  return line;
}

}  // namespace

TEST(HdmiTables, RowsPackTheStandardTimings) {
  // Several values share a word. In format 0, word 1 holds 525 total lines in its low 11 bits and
  // 45 blank lines above them, word 2 holds the 800 pixel line total from bit 12, and word 10 is
  // the clock in 10 kHz units.
  struct { int format; uint32_t w[11]; } rows[] = {
      {0, {160, 525 | 45 << 11, 525 | 800 << 12, 14 | 110 << 10 | 1 << 20, 12 | 10 << 12, 1 | 1 << 8, 1, 0, 0, 0, 2520}},
      {3, {280, 562 | 22 << 11, 1125 | 2200 << 12, 86 | 130 << 10, 7 | 2 << 12, 5 | 5 << 8 | 1 << 16, 0,
           585 | 1125 << 11, 569 | 564 << 12, 1188 | 1188 << 12, 7425}},
      {4, {276, 262 | 22 << 11, 525 | 1716 << 12, 36 | 160 << 10 | 1 << 20, 7 | 4 << 12,
           6 | 7 << 8 | 1 << 16 | 1 << 24, 1, 285 | 525 << 11, 269 | 266 << 12, 896 | 896 << 12, 2702}},
      {9, {280, 1125 | 45 << 11, 1125 | 2200 << 12, 86 | 130 << 10, 9 | 4 << 12, 16 | 16 << 8, 0, 0, 0, 0, 14850}},
  };
  for (const auto& r : rows)
    for (int w = 0; w < 11; ++w) EXPECT_EQ(HDMIVideoParams[r.format][w], r.w[w]) << "format " << r.format << " word " << w;
  // PHYConfig refuses a clock that has no PHY row, so a format with another clock could not be
  // set.
  const uint32_t clocks[] = {2520, 2700, 2702, 5400, 5405, 7200, 7425, 10800, 10810, 14850};
  for (int f = 0; f < HDMI_VIDEO_FORMAT_COUNT; ++f) {
    EXPECT_NE(std::find(std::begin(clocks), std::end(clocks), HDMIVideoParams[f][10]), std::end(clocks)) << f;
    EXPECT_GE(hdmi_phy_row(HDMIVideoParams[f][10]), 0) << f;
    // The EDID rows say the same as the driver's rows.
    EXPECT_EQ(aVideoParams[f].h_blank, HDMIVideoParams[f][0]);
    EXPECT_EQ(aVideoParams[f].h_total, HDMIVideoParams[f][2] >> 12);
    EXPECT_EQ(aVideoParams[f].v_total, HDMIVideoParams[f][1] & 0x7FF);
  }
  // For an interlaced format the row describes one field: 562 total lines less 22 blank ones leave
  // 540, half of 1080.
  EXPECT_EQ(aVideoParams[3].v_total - aVideoParams[3].v_blank, 540u);
  // Formats without a controller row of their own take format 9's.
  EXPECT_EQ(LCDCTimimgParams[36], LCDCTimimgParams[9]);
  EXPECT_NE(LCDCTimimgParams[18], LCDCTimimgParams[9]);
  EXPECT_EQ(LCDCTimimgParams[11][12], 439u);
  const uint8_t phy_7425[40] = {0x85, 0x88, 0x00, 0xa0, 0x2c, 0x07, 0x00, 0x06, 0xd8, 0xc2, 0xa4, 0x06, 0xd8, 0x5b,
                                0x22, 0x84, 0x03, 0x82, 0x55, 0xe0, 0x00, 0x18, 0x03, 0xa3, 0x52, 0x38, 0x40, 0x88,
                                0x7c, 0x09, 0x13, 0x06, 0x00, 0x54, 0xb9, 0x54, 0x4a, 0x02, 0x00, 0x80};
  // The first index is the clock's row (6 for 7425), the second the colour depth's column (0 for
  // 24 bits). Entry n belongs to PHY register n + 1.
  EXPECT_TRUE(std::equal(phy_7425, phy_7425 + 40, phy_config[6][0].begin()));
  for (const auto& row : phy_config)
    for (const auto& entry : row) EXPECT_EQ(entry[39], 0x80);
}

TEST_F(HdmiApi, InterlacedFormatProgramsItsProgressiveSiblingFirst) {
  HDMIVideoParameter v{HDMI_MODE_HDMI, v1920x1080i_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, HDMI_ASPECT_16_9};
  ASSERT_EQ(HDMISetVideoMode(&v), 1);
  std::vector<std::string> log = hdmi_log();
  log.erase(std::unique(log.begin(), log.end()), log.end());  // one line per run of ready reads
  std::string timing = "40286803";
  for (size_t w = 0; w < HDMI_TIMING_WORDS; ++w) timing += " " + std::to_string(HDMIVideoParams[3][w]);
  // The controller gets the timing of format 9 and the PHY is waited for before format 3's own
  // timing follows. A second wait comes last, after the mode's remaining settings.
  std::vector<std::string> expected = {lcdc_line(9), "80016800", lcdc_line(3), "40046814 1", timing, "40046815 3",
                                       "40046800 0", "40046801 2", "40046805 1", "80016800"};
  EXPECT_EQ(log, expected);
  // The PHY runs at 74.25 MHz at the end.
  for (int reg = 1; reg <= 0x28; ++reg) EXPECT_EQ(board_hdmi_phy_register(reg), phy_config[6][0][reg - 1]) << reg;
  EXPECT_TRUE(board_hdmi_phy_ready());
  HDMIVideoParameter back{};
  ASSERT_EQ(HDMIGetVideoMode(&back), 1);
  EXPECT_EQ(back.resolution, 3);
  EXPECT_EQ(back.colorDepth, HDMI_CD_24);
  EXPECT_EQ(back.pixelAspectRatio, 1);
}

TEST_F(HdmiApi, PixelLimitFollowsColourSpaceAndFormat) {
  // Colour space 0 gives code 0 for format 0 but 1 for format 2. Spaces 1 and 2 give 2, even with
  // format 0, and space 5 gives 0 with format 9.
  struct { int cs, format, code; } cases[] = {{0, 0, 0}, {0, 2, 1}, {1, 2, 2}, {2, 0, 2}, {5, 9, 0}};
  for (const auto& c : cases) {
    HDMIVideoParameter v{HDMI_MODE_HDMI, c.format, c.cs, HDMI_CD_24, 0, 0};
    ASSERT_EQ(HDMISetVideoMode(&v), 1);
    // Starts at a value no case expects, so a call that succeeds without writing its result is
    // caught.
    int code = -1;
    ASSERT_EQ(HDMIGetPixelLimit(&code), 1);
    EXPECT_EQ(code, c.code) << c.cs << " " << c.format;
  }
}

TEST_F(HdmiApi, PhyThatNeverGetsReadyStillLetsTheModeSucceed) {
  board_knob_set_on("hdmi_phy", "never_ready", true);
  HDMIVideoParameter v{HDMI_MODE_HDMI, v1280x720p_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, 1};
  EXPECT_EQ(HDMISetVideoMode(&v), 1);
  std::vector<std::string> codes = hdmi_log_codes();
  // The wait is bounded, and running out of reads is not an error. The log is left uncollapsed
  // here because the number of reads is what counts.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "80016800"), 101);
}

TEST_F(HdmiApi, PhyConfigChoosesColumnByDepthAndRefusesUnknownClocks) {
  ASSERT_EQ(PHYConfig(2520, HDMI_CD_36), 1);
  for (int reg = 1; reg <= 0x28; ++reg) EXPECT_EQ(board_hdmi_phy_register(reg), phy_config[0][2][reg - 1]) << reg;
  // Without a difference between the columns, the register check above could not tell a wrong
  // depth from the right one.
  EXPECT_NE(phy_config[0][2], phy_config[0][0]);
  testing::internal::CaptureStdout();
  EXPECT_EQ(PHYConfig(3000, HDMI_CD_24), 0);
  // The clock is a known one here, so the depth alone causes the refusal.
  EXPECT_EQ(PHYConfig(2520, 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the I2C device was never written
  uint8_t bytes[256] = {};
  ASSERT_EQ(IICOpen(), 1);
  EXPECT_EQ(IICWrite(0x70, 0x01, 256, bytes), 0);
  EXPECT_EQ(IICWrite(0x72, 0x01, 1, bytes), 0);  // no device at that address
  uint8_t regs[2] = {};
  // Register 0x27 is entry 0x26. Both registers still hold the 36-bit values of the first call, so
  // the refused calls changed neither.
  ASSERT_EQ(IICRead(0x70, 0x27, 2, regs), 1);
  EXPECT_EQ(regs[0], phy_config[0][2][0x26]);
  EXPECT_EQ(regs[1], 0x80);
  EXPECT_EQ(IICClose(), 1);
}

TEST_F(HdmiApi, AudioSetUpRequestsAndWordLengthMap) {
  // The word length goes out twice: mapped through this table in 40046104 and as the plain index
  // in 40046108. Index 4 sends 7 and 4.
  const int codes[] = {1, 5, 2, 3, 7, 11, 8, 9, 10, 6};
  for (int index = 0; index <= 9; ++index) {
    hdmi_log_clear();
    HDMIAudioParameter a{0, 0, 1, 2, 1, index, {0, 0, 2}};
    ASSERT_EQ(HDMISetAudioMode(&a), 1);
    std::vector<std::string> log = hdmi_log();
    std::vector<std::string> expected = {"00006102", "40046101 1", "40046103 2", "40046102 0", "40046107 1",
                                         "40046104 " + std::to_string(codes[index]),
                                         "40046108 " + std::to_string(index), "00006100", "400c6105 0 0 2",
                                         "40046100 0", "40046809 2", "40046808 1", "00006808", "40046807 0"};
    EXPECT_EQ(log, expected) << index;
  }
  // Reads back the loop's last round, hence word length 9.
  HDMIAudioParameter back{};
  ASSERT_EQ(HDMIGetAudioMode(&back), 1);
  EXPECT_EQ(back.channelNum, 2);
  EXPECT_EQ(back.sampleFreq, 1);
  EXPECT_EQ(back.wordLength, 9);
  EXPECT_EQ(back.words[2], 2);

  hdmi_log_clear();
  // This path sends no word-length requests and no 00006808.
  HDMIAudioParameter compressed{1, 3, 2, 2, 2, 0, {}};
  ASSERT_EQ(HDMISetAudioMode(&compressed), 1);
  EXPECT_EQ(hdmi_log(), (std::vector<std::string>{"00006102", "40046106 1", "40046100 1", "40046809 2", "40046808 2",
                                                  "40046807 3"}));
  hdmi_log_clear();
  HDMIAudioParameter port3{3, 0, 1, 2, 1, 0, {}};
  EXPECT_EQ(HDMISetAudioMode(&port3), 0);
  // The refusal comes after the first request has gone out, so that one line stays in the log.
  EXPECT_EQ(hdmi_log(), std::vector<std::string>{"00006102"});
}

TEST_F(HdmiApi, ByteRequestsAndRunState) {
  ASSERT_EQ(HDMISetAudioMute(1), 1);
  ASSERT_EQ(HDMISetAudioMute(0), 1);
  ASSERT_EQ(HDMISetAVMute(1), 1);
  // Audio mute is inverted on the wire: muting sends 0 and unmuting sends 1. The AV mute argument
  // goes out as given.
  EXPECT_EQ(hdmi_log(), (std::vector<std::string>{"40016813 0", "40016813 1", "40016806 1"}));
  EXPECT_EQ(HDMIGetRunStatus(), 0);
  ASSERT_EQ(HDMIStart(), 1);
  EXPECT_EQ(HDMIGetRunStatus(), 1);
  ASSERT_EQ(HDMIStop(), 1);
  EXPECT_EQ(HDMIGetRunStatus(), 0);
  // A refused start is a failed start.
  board_knob_set("hdmi", "fail", "6800");
  EXPECT_EQ(HDMIStart(), 0);
  EXPECT_EQ(HDMIGetRunStatus(), 0);
}

TEST(HdmiApiClosed, EveryRequestFailsWithoutTheDevice) {
  board_knob_set_on("hdmi", "missing", true);
  EXPECT_EQ(HDMIOpen(), 0);
  HDMIVideoParameter v{1, 9, 0, 2, 0, 1};
  HDMIAudioParameter a{};
  int out;
  // Success is 1 and failure 0, so a sum of 0 means that none of the nine calls got through.
  EXPECT_EQ(HDMIStart() + HDMIStop() + HDMISetVideoMode(&v) + HDMISetAudioMode(&a) + HDMIGetVideoMode(&v) +
                HDMISetPowerControl(1) + HDMIGetPowerStatus(&out) + HDMILcdcConfig(9) + HDMIPhyConfig(&v),
            0);
  EXPECT_EQ(HDMIGetRunStatus(), 0);
  EXPECT_EQ(HDMIClose(), 1);
  EXPECT_EQ(test_read_file("/board/hdmi.log"), "");
}
