// The format tables of the transmitter library, all made at compile time from one list of
// CEA-861 timings, so that the driver's rows and the rows the EDID checks compare with can
// never disagree.
#include "hdmi_api.h"

namespace {

// One timing, horizontal values in pixel clocks and vertical ones in lines. For an interlaced
// format v_active and v_total cover the whole frame, while the porches and sync belong to one
// field: 1920x1080i 60 has 1080 active lines of 1125, but 2 + 5 + 15 = 22 blank lines in field 1.
struct cea_timing {
  uint32_t h_active, h_front, h_sync, h_back;
  uint32_t v_active, v_front, v_sync, v_back;  // v_active of the frame, porches of field 1
  uint32_t v_total;                            // lines of the frame
  // CEA video codes for the two picture shapes, such as 2 and 3 for 720x480p 60. A format with a
  // single code carries it in both fields.
  uint8_t code_4_3, code_16_9;
  // With repetition set, the horizontal values count the repeated pixels, so 720x480i is listed
  // with 1440 active.
  bool negative, interlaced, repetition;
  // 14850 stands for 148.5 MHz. The value must also appear in conPhyClocks, where hdmi_phy_row
  // looks for an exact match.
  uint32_t pixel_clock;  // 10 kHz units
};

// Format 0 to 36 in code order.
constexpr cea_timing conCea[HDMI_VIDEO_FORMAT_COUNT] = {
    {640, 16, 96, 48, 480, 10, 2, 33, 525, 1, 1, true, false, false, 2520},          // 640x480p 60
    {720, 16, 62, 60, 480, 9, 6, 30, 525, 2, 3, true, false, false, 2702},           // 720x480p 60
    {1280, 110, 40, 220, 720, 5, 5, 20, 750, 4, 4, false, false, false, 7425},       // 1280x720p 60
    {1920, 88, 44, 148, 1080, 2, 5, 15, 1125, 5, 5, false, true, false, 7425},       // 1920x1080i 60
    {1440, 38, 124, 114, 480, 4, 3, 15, 525, 6, 7, true, true, true, 2702},          // 720x480i 60
    {1440, 38, 124, 114, 240, 4, 3, 15, 262, 8, 9, true, false, true, 2702},         // 720x240p 60
    {2880, 76, 248, 228, 480, 4, 3, 15, 525, 10, 11, true, true, true, 5405},        // 2880x480i 60
    {2880, 76, 248, 228, 240, 4, 3, 15, 262, 12, 13, true, false, true, 5405},       // 2880x240p 60
    {1440, 32, 124, 120, 480, 9, 6, 30, 525, 14, 15, true, false, false, 5405},      // 1440x480p 60
    {1920, 88, 44, 148, 1080, 4, 5, 36, 1125, 16, 16, false, false, false, 14850},   // 1920x1080p 60
    {720, 12, 64, 68, 576, 5, 5, 39, 625, 17, 18, true, false, false, 2700},         // 720x576p 50
    {1280, 440, 40, 220, 720, 5, 5, 20, 750, 19, 19, false, false, false, 7425},     // 1280x720p 50
    {1920, 528, 44, 148, 1080, 2, 5, 15, 1125, 20, 20, false, true, false, 7425},    // 1920x1080i 50
    {1440, 24, 126, 138, 576, 2, 3, 19, 625, 21, 22, true, true, true, 2700},        // 720x576i 50
    {1440, 24, 126, 138, 288, 2, 3, 19, 312, 23, 24, true, false, true, 2700},       // 720x288p 50
    {2880, 48, 252, 276, 576, 2, 3, 19, 625, 25, 26, true, true, true, 5400},        // 2880x576i 50
    {2880, 48, 252, 276, 288, 2, 3, 19, 312, 27, 28, true, false, true, 5400},       // 2880x288p 50
    {1440, 24, 128, 136, 576, 5, 5, 39, 625, 29, 30, true, false, false, 5400},      // 1440x576p 50
    {1920, 528, 44, 148, 1080, 4, 5, 36, 1125, 31, 31, false, false, false, 14850},  // 1920x1080p 50
    {1920, 638, 44, 148, 1080, 4, 5, 36, 1125, 32, 32, false, false, false, 7425},   // 1920x1080p 24
    {1920, 528, 44, 148, 1080, 4, 5, 36, 1125, 33, 33, false, false, false, 7425},   // 1920x1080p 25
    {1920, 88, 44, 148, 1080, 4, 5, 36, 1125, 34, 34, false, false, false, 7425},    // 1920x1080p 30
    {2880, 64, 248, 240, 480, 9, 6, 30, 525, 35, 36, true, false, false, 10810},     // 2880x480p 60
    {2880, 48, 256, 272, 576, 5, 5, 39, 625, 37, 38, true, false, false, 10800},     // 2880x576p 50
    {1920, 32, 168, 184, 1080, 23, 5, 57, 1250, 39, 39, false, true, false, 7200},   // 1920x1080i 50 (1250)
    {1920, 528, 44, 148, 1080, 2, 5, 15, 1125, 40, 40, false, true, false, 14850},   // 1920x1080i 100
    {1280, 440, 40, 220, 720, 5, 5, 20, 750, 41, 41, false, false, false, 14850},    // 1280x720p 100
    {720, 12, 64, 68, 576, 5, 5, 39, 625, 42, 43, true, false, false, 5400},         // 720x576p 100
    {1440, 24, 126, 138, 576, 2, 3, 19, 625, 44, 45, true, true, true, 5400},        // 720x576i 100
    {1920, 88, 44, 148, 1080, 2, 5, 15, 1125, 46, 46, false, true, false, 14850},    // 1920x1080i 120
    {1280, 110, 40, 220, 720, 5, 5, 20, 750, 47, 47, false, false, false, 14850},    // 1280x720p 120
    {720, 16, 62, 60, 480, 9, 6, 30, 525, 48, 49, true, false, false, 5405},         // 720x480p 120
    {1440, 38, 124, 114, 480, 4, 3, 15, 525, 50, 51, true, true, true, 5405},        // 720x480i 120
    {720, 12, 64, 68, 576, 5, 5, 39, 625, 52, 53, true, false, false, 10800},        // 720x576p 200
    {1440, 24, 126, 138, 576, 2, 3, 19, 625, 54, 55, true, true, true, 10800},       // 720x576i 200
    {720, 16, 62, 60, 480, 9, 6, 30, 525, 56, 57, true, false, false, 10810},        // 720x480p 240
    {1440, 38, 124, 114, 480, 4, 3, 15, 525, 58, 59, true, true, true, 10810},       // 720x480i 240
};

// For 1920x1080p 60: 1920 + 88 + 44 + 148 = 2200.
constexpr uint32_t h_total(const cea_timing& t) { return t.h_active + t.h_front + t.h_sync + t.h_back; }
// An odd frame is rounded down: 1125 / 2 = 562 lines for field 1, which leaves 563 for field 2.
constexpr uint32_t field_lines(const cea_timing& t) { return t.interlaced ? t.v_total / 2 : t.v_total; }
constexpr uint32_t field_blank(const cea_timing& t) { return t.v_front + t.v_sync + t.v_back; }

// Packs a timing into the eleven words of an HDMIVideoParams row, several values to a word. The
// shifts work because the table's values fit their bit ranges: line counts placed below bit 11
// stay under 2048, and horizontal sync positions stay under 1024. Check a new timing against these
// limits, since a larger value would spill into its neighbour.
constexpr std::array<uint32_t, 11> pack(const cea_timing& t) {
  uint32_t total = h_total(t), lines = field_lines(t), blank = field_blank(t);
  // Unsigned, so the front porch must be at least 2; the smallest in conCea is 12. For 1920x1080p
  // 60 the sync starts at 88 - 2 = 86 and ends at 86 + 44 = 130.
  uint32_t h_start = t.h_front - 2;
  std::array<uint32_t, 11> w{};
  w[0] = total - t.h_active;
  // For 1920x1080p 60 this is 1125 | 45 << 11.
  w[1] = lines | blank << 11;
  w[2] = t.v_total | total << 12;
  w[3] = h_start | (h_start + t.h_sync) << 10 | (t.negative ? 1u : 0u) << 20;
  // Sync end in the low bits and sync start from bit 12, both in lines: 4 + 5 = 9 and 4 for
  // 1920x1080p 60.
  w[4] = (t.v_front + t.v_sync) | t.v_front << 12;
  w[5] = t.code_4_3 | t.code_16_9 << 8 | (t.interlaced ? 1u : 0u) << 16 | (t.repetition ? 1u : 0u) << 24;
  w[6] = t.negative ? 1 : 0;
  // Words 7 to 9 describe the second field and stay zero for a progressive format.
  if (t.interlaced) {
    uint32_t second_blank = t.v_total - t.v_active - blank;
    w[7] = (lines + second_blank) | t.v_total << 11;
    w[8] = (lines + t.v_front + t.v_sync) | (lines + t.v_front) << 12;
    // The second field's vertical sync is offset by half a line: 2200 / 2 + 88 = 1188 for
    // 1920x1080i 60, used for both the start and the end.
    uint32_t half = total / 2 + t.h_front;
    w[9] = half | half << 12;
  }
  w[10] = t.pixel_clock;
  return w;
}

// The format is stored with its words because the rows are sparse and cannot be indexed by format.
struct lcdc_row { int32_t format; uint32_t words[23]; };

// Written out by hand, not derived from conCea, so a changed timing there has to be carried over
// here. Words 9 to 12 are the horizontal sync, active, back porch and front porch, each less one:
// 43, 1919, 147, 87 for format 9. Formats 12 and 18 divide the porches differently from conCea but
// keep the sum: 174 + 500 = 147 + 527.
constexpr lcdc_row conLcdcRows[] = {
    {0, {0, 1, 1, 0, 0, 1, 0, 1, 0, 61, 639, 59, 37, 0, 0, 5, 479, 29, 8, 5, 479, 29, 8}},
    {1, {0, 1, 1, 0, 0, 1, 0, 1, 0, 61, 719, 59, 15, 0, 0, 5, 479, 29, 8, 5, 479, 29, 8}},
    {2, {0, 0, 0, 0, 0, 1, 0, 1, 0, 39, 1279, 219, 109, 0, 0, 4, 719, 19, 4, 4, 719, 19, 4}},
    {3, {0, 0, 0, 0, 0, 0, 1, 0, 0, 43, 1919, 147, 87, 0, 0, 9, 1079, 29, 3, 9, 1079, 31, 3}},
    {4, {0, 1, 1, 0, 1, 0, 1, 0, 0, 123, 1439, 113, 37, 0, 0, 5, 479, 29, 7, 5, 479, 31, 7}},
    {9, {0, 0, 0, 0, 0, 1, 0, 1, 0, 43, 1919, 147, 87, 0, 0, 4, 1079, 35, 3, 4, 1079, 35, 3}},
    {10, {0, 1, 1, 0, 0, 1, 0, 1, 0, 63, 719, 67, 11, 0, 0, 4, 575, 38, 4, 4, 575, 38, 4}},
    {11, {0, 0, 0, 0, 0, 1, 0, 1, 0, 39, 1279, 219, 439, 0, 0, 4, 719, 19, 4, 4, 719, 19, 4}},
    {12, {0, 0, 0, 0, 0, 0, 1, 0, 0, 43, 1919, 174, 500, 0, 0, 9, 1079, 29, 3, 9, 1079, 31, 3}},
    {13, {0, 1, 1, 0, 1, 0, 1, 0, 0, 125, 1439, 137, 23, 0, 0, 5, 575, 37, 3, 5, 575, 39, 3}},
    {18, {0, 0, 0, 0, 0, 1, 0, 1, 0, 43, 1919, 174, 500, 0, 0, 4, 1079, 35, 3, 4, 1079, 35, 3}},
};

// The formats without a row of their own use format 9's.
constexpr const lcdc_row& lcdc_row_of(int format) {
  for (const lcdc_row& r : conLcdcRows)
    if (r.format == format) return r;
  // Index 5 is the position of format 9's row; a row inserted above it would change the fallback.
  return conLcdcRows[5];
}

// PHY entries as measured for 24-bit colour; the deep-colour columns and the clocks without a
// measured entry derive from the nearest one.
constexpr uint8_t conPhy14850[40] = {0x85, 0x88, 0x00, 0xa0, 0x2c, 0x07, 0x00, 0x02, 0xd8, 0xc2, 0xa4, 0x06, 0xd8, 0x5b,
                                     0x22, 0x84, 0x03, 0x82, 0x55, 0xe0, 0x00, 0x14, 0x03, 0xa3, 0x52, 0x38, 0x40, 0x88,
                                     0x7c, 0x09, 0x13, 0x06, 0x00, 0x54, 0x5c, 0x54, 0x4a, 0x02, 0x00, 0x80};
constexpr uint8_t conPhy7425[40] = {0x85, 0x88, 0x00, 0xa0, 0x2c, 0x07, 0x00, 0x06, 0xd8, 0xc2, 0xa4, 0x06, 0xd8, 0x5b,
                                    0x22, 0x84, 0x03, 0x82, 0x55, 0xe0, 0x00, 0x18, 0x03, 0xa3, 0x52, 0x38, 0x40, 0x88,
                                    0x7c, 0x09, 0x13, 0x06, 0x00, 0x54, 0xb9, 0x54, 0x4a, 0x02, 0x00, 0x80};
constexpr uint8_t conPhy2702[40] = {0x85, 0x88, 0x00, 0xa0, 0x34, 0x07, 0x0d, 0x0b, 0xd8, 0xc2, 0xa4, 0x46, 0x28, 0x4d,
                                    0xe3, 0x84, 0x03, 0x82, 0x55, 0xe0, 0x00, 0x1c, 0x03, 0x23, 0x3c, 0x38, 0x40, 0x88,
                                    0x7c, 0x09, 0x13, 0x06, 0x00, 0x54, 0xfe, 0x15, 0x66, 0x02, 0x00, 0x80};
constexpr uint8_t conPhy2520[40] = {0x85, 0x88, 0x20, 0x50, 0x00, 0x0c, 0x00, 0x06, 0xd8, 0xc2, 0xa4, 0x46, 0x08, 0x0a,
                                    0xbb, 0x84, 0x03, 0x82, 0x55, 0xe0, 0x00, 0x0c, 0x03, 0x23, 0x38, 0x38, 0x40, 0x88,
                                    0x7c, 0x09, 0x13, 0x06, 0x00, 0x54, 0x24, 0x96, 0x6d, 0x02, 0x00, 0x80};

// The position of a clock is its row in phy_config, and hdmi_phy_row searches the same list, so
// the two stay in step. Each clock used in conCea is present.
constexpr uint32_t conPhyClocks[16] = {2520, 2517, 2700, 2702, 5400, 5405, 7425, 7417,
                                       14850, 14835, 10810, 7200, 2500, 6500, 10800, 16200};

// Chosen by threshold, not by distance: 10800 takes the 14850 entry, 7200 and 5400 take the 7425
// one, and 2517 takes the 2520 one. The result points to 40 bytes.
constexpr const uint8_t* phy_base(uint32_t clock) {
  return clock >= 10800 ? conPhy14850 : clock >= 5400 ? conPhy7425 : clock >= 2700 ? conPhy2702 : conPhy2520;
}

// The PLL divider (register 0x16) grows with the colour depth.
constexpr size_t conPhyDepthByte = 21;

}  // namespace

// Indexed by format, which is simply the position in conCea, so reordering that list would
// renumber the formats.
const hdmi_video_rows HDMIVideoParams = [] {
  hdmi_video_rows t{};
  for (int f = 0; f < HDMI_VIDEO_FORMAT_COUNT; ++f) t[f] = pack(conCea[f]);
  return t;
}();

// Each format gets a full row here, so a reader can index without a check; format 5, for example,
// holds a copy of format 9's words.
const hdmi_lcdc_rows LCDCTimimgParams = [] {
  hdmi_lcdc_rows t{};
  for (int f = 0; f < HDMI_VIDEO_FORMAT_COUNT; ++f)
    for (int w = 0; w < 23; ++w) t[f][w] = lcdc_row_of(f).words[w];
  return t;
}();

// Indexed by clock row, then by colour depth column (24, 30 and 36 bit as PHYConfig chooses them),
// then by byte.
const hdmi_phy_table phy_config = [] {
  hdmi_phy_table t{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 3; ++c) {
      for (int b = 0; b < 40; ++b) t[r][c][b] = phy_base(conPhyClocks[r])[b];
      // Byte 21 goes to register 0x01 + 21 = 0x16, because PHYConfig starts at 0x01. For 14850 the
      // three columns hold 0x14, 0x15 and 0x16.
      t[r][c][conPhyDepthByte] = (uint8_t)(t[r][c][conPhyDepthByte] + c);
    }
  return t;
}();

// The same timings as HDMIVideoParams but unpacked, one value to a field. Format 3 gives 280 blank
// pixels of 2200, 562 lines with 22 blank, codes 5 and 5, interlaced 1 and clock 7425.
const std::array<hdmi_video_timing, HDMI_VIDEO_FORMAT_COUNT> aVideoParams = [] {
  std::array<hdmi_video_timing, HDMI_VIDEO_FORMAT_COUNT> t{};
  for (int f = 0; f < HDMI_VIDEO_FORMAT_COUNT; ++f) {
    const cea_timing& c = conCea[f];
    t[f] = {h_total(c) - c.h_active, h_total(c), field_lines(c), field_blank(c), c.code_4_3, c.code_16_9,
            (uint8_t)(c.interlaced ? 1 : 0), c.pixel_clock};
  }
  return t;
}();

// Needs an exact match in 10 kHz units and returns -1 otherwise, so 14850 gives row 8 while 14800
// gives -1. Callers must test for -1 before indexing phy_config.
int hdmi_phy_row(uint32_t pixel_clock) {
  for (int r = 0; r < 16; ++r)
    if (conPhyClocks[r] == pixel_clock) return r;
  return -1;
}
