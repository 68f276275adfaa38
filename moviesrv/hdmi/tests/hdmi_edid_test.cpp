#include <gtest/gtest.h>

#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "edid_builder.h"
#include "hdmi_ddc.h"

namespace {

struct Edid : ::testing::Test {
  void SetUp() override { ASSERT_EQ(EDIDOpen(), 1); }
  void TearDown() override { EDIDClose(); }
  // Plugs a sink and forgets the one read before.
  void plug(const edid_bytes& e) {
    edid_plug(e);
    EDIDReset();
  }
  int video(int format, int aspect, int cs = HDMI_CS_RGB, int depth = HDMI_CD_24, int colorimetry = 0) {
    HDMIVideoParameter v{HDMI_MODE_HDMI, format, cs, depth, colorimetry, aspect};
    return EDIDVideoModeSupport(&v);
  }
  int hdmi_mode() {
    HDMIVideoParameter v{HDMI_MODE_HDMI, 9, 0, 2, 0, 1};
    return EDIDHDMIModeSupport(&v);
  }
  int audio(int channels, int rate, int size) {
    HDMIAudioParameter a{0, 0, 1, channels, rate, size, {}};
    return EDIDAudioModeSupport(&a);
  }
};

}  // namespace

TEST_F(Edid, FormatsEachSinkAccepts) {
  struct { const char* sink; edid_bytes edid; int format, aspect, yes; } cases[] = {
      {"1080p TV", edid_tv_1080p(), 9, 1, 1},   // video code 16 with the native bit
      {"1080p TV", edid_tv_1080p(), 18, 1, 1},  // code 31
      {"1080p TV", edid_tv_1080p(), 0, 0, 1},   // established 640x480
      {"1080p TV", edid_tv_1080p(), 1, 0, 1},   // code 2 for 4:3
      {"1080p TV", edid_tv_1080p(), 1, 1, 1},   // code 3 for 16:9
      {"1080p TV", edid_tv_1080p(), 10, 1, 0},
      {"1080p60 TV", edid_tv_1080p60(), 18, 1, 0},
      {"720p TV", edid_tv_720p(), 2, 1, 1},
      {"720p TV", edid_tv_720p(), 9, 1, 0},
      {"720p TV", edid_tv_720p(), 3, 1, 0},
      {"DVI monitor", edid_dvi_monitor(), 2, 1, 1},  // its detailed timing
      {"DVI monitor", edid_dvi_monitor(), 0, 0, 1},
      {"DVI monitor", edid_dvi_monitor(), 9, 1, 0},
      {"no sink", {}, 0, 0, 0},
      // Clocks must be equal: a 59.94 Hz timing is not the 60 Hz format (stated behaviour).
      {"59.94 Hz monitor", edid_block0(0, {edid_dtd(14835, 1920, 280, 1080, 45)}, 0), 9, 1, 0},
  };
  for (const auto& c : cases) {
    plug(c.edid);
    EXPECT_EQ(video(c.format, c.aspect), c.yes) << c.sink << " format " << c.format << " aspect " << c.aspect;
  }
  plug(edid_tv_720p());
  EXPECT_EQ(hdmi_mode(), 1);
  plug(edid_dvi_monitor());
  EXPECT_EQ(hdmi_mode(), 0);
  HDMIVideoParameter dvi{HDMI_MODE_DVI, 0, 0, 2, 0, 0};
  EXPECT_EQ(EDIDHDMIModeSupport(&dvi), 1);
}

TEST_F(Edid, ColourSpaceDepthAndColorimetry) {
  auto sink = [](uint8_t flags, const std::vector<uint8_t>& deep, std::vector<edid_bytes> more = {}) {
    std::vector<edid_bytes> blocks = {edid_vdb({16}), edid_hdmi_vsdb(deep)};
    blocks.insert(blocks.end(), more.begin(), more.end());
    return edid_join({edid_block0(0x20, {}, 1), edid_cea(blocks, {}, flags)});
  };
  plug(sink(0x20, {0x10}));
  EXPECT_EQ(video(9, 1, HDMI_CS_YCBCR444), 1);
  EXPECT_EQ(video(9, 1, HDMI_CS_YCBCR422), 0);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_30), 1);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_36), 0);
  EXPECT_EQ(video(9, 1, HDMI_CS_YCBCR444, HDMI_CD_30), 0);  // no deep colour for 4:4:4
  plug(sink(0x20, {0x18}));
  EXPECT_EQ(video(9, 1, HDMI_CS_YCBCR444, HDMI_CD_30), 1);
  plug(sink(0x10, {}));  // vendor block of 5 payload bytes: no deep colour
  EXPECT_EQ(video(9, 1, HDMI_CS_YCBCR422), 1);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_30), 0);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_24, 4), 0);  // no colorimetry block
  plug(sink(0, {}, {edid_colorimetry(0x01, 0x01)}));
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_24, 2), 1);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_24, 3), 1);
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_24, 4), 0);
  plug(sink(0, {}, {edid_colorimetry(0x03, 0x00)}));  // no metadata profile
  EXPECT_EQ(video(9, 1, HDMI_CS_RGB, HDMI_CD_24, 4), 0);
}

TEST_F(Edid, AudioDescriptorsAndSkippedSpeakerBlock) {
  plug(edid_tv_1080p());
  EXPECT_EQ(audio(2, 1, 0), 1);
  EXPECT_EQ(audio(2, 3, 0), 0);  // 88.2 kHz not listed
  EXPECT_EQ(audio(6, 1, 0), 0);
  // No 16 bit; a speaker block with a non-zero second byte is skipped and the walk goes on.
  plug(edid_join({edid_block0(0, {}, 1),
                  edid_cea({edid_speaker(0x01, 0x02), edid_adb({0x09, 0x07, 0x06, 0x0D, 0x04, 0x04}), edid_vdb({4})})}));
  EXPECT_EQ(audio(2, 1, 0), 0);
  EXPECT_EQ(audio(2, 1, 1), 1);
  EXPECT_EQ(audio(6, 2, 2), 1);  // the second descriptor: 6 channels
  EXPECT_EQ(video(2, 1), 1);
  int address = 0;
  EXPECT_EQ(EDIDGetCECPhysicalAddress(&address), 0);
  plug(edid_tv_720p());
  EXPECT_EQ(EDIDGetCECPhysicalAddress(&address), 1);
  EXPECT_EQ(address, 0x1000);
}

TEST_F(Edid, BrokenSinksAreBoundedAndRefused) {
  edid_bytes bad = edid_tv_1080p();
  bad[127] ^= 1;
  plug(bad);
  EXPECT_EQ(EDIDRead(), 0);
  for (int f : {0, 9, 18}) EXPECT_EQ(video(f, 1), 0);
  EXPECT_EQ(hdmi_mode(), 0);

  // d = 0xFF: no data blocks (and no descriptors); the block ends at 128 bytes.
  plug(edid_join({edid_block0(0, {}, 1), edid_cea({edid_vdb({16}), edid_hdmi_vsdb()}, {}, 0x70, 0xFF)}));
  EXPECT_EQ(EDIDRead(), 1);
  EXPECT_EQ(video(9, 1), 0);
  EXPECT_EQ(hdmi_mode(), 0);

  // A block that would end beyond d ends the walk; the one before it counts.
  edid_bytes crossing = edid_join({edid_block0(0, {}, 1), edid_cea({edid_vdb({16}), edid_adb({0x09, 0x07, 0x07})})});
  crossing[128 + 2] = 4 + 2 + 2;  // d cuts the audio block
  edid_fix_checksums(crossing);
  plug(crossing);
  EXPECT_EQ(video(9, 1), 1);
  EXPECT_EQ(audio(2, 1, 0), 0);

  // The last block: a data block claiming 31 bytes right before d = 127.
  edid_bytes last = edid_join({edid_block0(0, {}, 1), edid_cea({}, {}, 0x70, 127)});
  last[128 + 120] = 0x3F;  // vendor tag, 31 payload bytes from byte 120
  for (int i = 4; i < 120; i += 4) last[128 + i] = 0x03;  // empty-ish audio blocks of 3 bytes
  edid_fix_checksums(last);
  plug(last);
  EXPECT_EQ(hdmi_mode(), 0);
  EXPECT_EQ(audio(2, 1, 0), 0);
}

TEST_F(Edid, SeveralExtensionsNeedABlockMap) {
  edid_bytes first = edid_cea({edid_vdb({4})});
  edid_bytes last = edid_cea({edid_vdb({31}), edid_hdmi_vsdb()});
  // Three extensions without a map are refused whole (stated behaviour).
  plug(edid_join({edid_block0(0, {}, 3), first, edid_cea({}), last}));
  EXPECT_EQ(EDIDRead(), 0);
  // With the map, blocks 2 and 3 come from segment 1; every extension counts.
  plug(edid_join({edid_block0(0, {}, 3), edid_block_map({2, 2}), first, last}));
  EXPECT_EQ(EDIDRead(), 1);
  EXPECT_EQ(video(18, 1), 1);
  EXPECT_EQ(video(2, 1), 1);
  EXPECT_EQ(hdmi_mode(), 1);
  // A sink swapped between plugs is read again after a reset.
  plug(edid_dvi_monitor());
  EXPECT_EQ(video(18, 1), 0);
}

TEST(Ddc, OpensAreCountedAndAMissingChannelFails) {
  edid_plug(edid_tv_1080p());
  ASSERT_EQ(DDCOpen(), 1);
  ASSERT_EQ(DDCOpen(), 1);
  EXPECT_EQ(DDCClose(), 1);
  uint8_t block[128];
  EXPECT_EQ(EDDCRead(0x60, 0, 0xA0, 128, 128, block), 1);  // still open
  EXPECT_EQ(block[0], 0x02);
  EXPECT_EQ(DDCRead(0xA0, 0, 8, block), 1);
  EXPECT_EQ(block[1], 0xFF);
  EXPECT_EQ(EDDCRead(0x60, 1, 0xA0, 0, 128, block), 0);  // past the end of the file
  EXPECT_EQ(DDCClose(), 1);
  EXPECT_EQ(EDDCRead(0x60, 0, 0xA0, 0, 128, block), 0);
  board_knob_set_on("ddc", "missing", true);
  EXPECT_EQ(EDIDOpen(), 0);
  EXPECT_EQ(EDIDRead(), 0);
  EXPECT_EQ(EDIDClose(), 1);
}
