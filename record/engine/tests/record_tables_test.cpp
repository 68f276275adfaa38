// The engine's tables and arithmetic: capture format, kit encoder numbers, bit rates, the
// remaining time from the free space statfs answers, the level of a read and the header sizes.
#include <gtest/gtest.h>

#include "board/board_fs.h"
#include "omx_alsasrc_component.h"
#include "omx_filewriter_component.h"
#include "soc_audio_omx_socenc.h"

// Checks the engine's lookups and arithmetic with literal codec numbers: 1 is MP3, 2 PCM, 3 ADPCM,
// 4 WMA and 5 AAC. The pure functions are called directly with tables of cases. The remaining-time
// and path tests need the engine's shared private data, so they run between init and deinit and
// reach into it through the global pointer. No recording is started; free space and recorded time
// are set by hand.
TEST(RecordTables, CaptureFormatByCodecAndIndex) {
  struct Case {
    int32_t codec, index;
    uint32_t channels, rate;
  } const cases[] = {
      {1, 3, 1, 16000},  {1, 1, 1, 16000},  {1, 4, 2, 16000}, {1, 5, 2, 22050},  {1, 9, 2, 22050},
      {1, 10, 2, 32000}, {1, 11, 2, 44100}, {2, 1, 2, 8000},  {3, 3, 2, 22050},  {2, 9, 2, 44100},
      {4, 1, 1, 44100},  {4, 2, 2, 32000},  {4, 3, 2, 44100}, {5, 1, 2, 8000},   {5, 3, 2, 11025},
      {5, 5, 2, 12000},  {5, 6, 2, 16000},  {5, 11, 2, 44100}, {5, 16, 2, 48000}, {5, 0, 2, 48000},
  };
  // The codec and index are printed with a failure, as the loop alone would not tell which case
  // broke.
  for (const Case& c : cases) {
    soc_enc_capture_format f = soc_audio_omx_socenc_capture_format(c.codec, c.index);
    EXPECT_EQ(f.channels, c.channels) << c.codec << "/" << c.index;
    EXPECT_EQ(f.rate, c.rate) << c.codec << "/" << c.index;
  }
}

TEST(RecordTables, KitEncoderAndBitRates) {
  EXPECT_EQ(soc_audio_omx_socenc_kit_encoder(1), 1);
  EXPECT_EQ(soc_audio_omx_socenc_kit_encoder(4), 9);
  EXPECT_EQ(soc_audio_omx_socenc_kit_encoder(5), 0);
  // PCM and ADPCM have no encoder here: AAC frames in a ".wav", a number past the kit's table.
  EXPECT_EQ(soc_audio_omx_socenc_kit_encoder(2), -1);
  EXPECT_EQ(soc_audio_omx_socenc_kit_encoder(3), -1);
  // Cases 1/11, 2/0, 3/9 and 4/6 have no row and take their codec's fallback; 7 is no known codec
  // and gives 0.
  struct Case {
    int32_t codec, index;
    uint32_t kbps;
  } const cases[] = {{1, 3, 32}, {1, 11, 128}, {1, 13, 192}, {2, 4, 1024}, {2, 0, 1411}, {3, 1, 67},
                     {3, 9, 356}, {4, 5, 96},  {4, 6, 128},  {5, 8, 72},   {5, 16, 288}, {7, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(soc_audio_omx_socenc_kbps(c.codec, c.index), c.kbps) << c.codec << "/" << c.index;
}

TEST(RecordTables, RemainingTimeFromTheFreeSpaceOfTheStorage) {
  ASSERT_EQ(soc_audio_omx_socenc_init(), 1);
  soc_audio_omx_socenc_set_codec(1);
  // Index 3 of MP3 is 32 kbit/s, the rate behind the seconds below.
  soc_audio_omx_socenc_set_bitrate(3);
  // At 1025 KB one kilobyte is usable, 8192 bits, less than a second's 32000. The last case leaves
  // 231 KB, and 231 * 8192 / 32000 is 59.1, cut to 59.
  struct Case {
    long free_kb;
    uint32_t seconds;
  } const cases[] = {{0, 0}, {1024, 0}, {1025, 0}, {33024, 8192}, {1024 + 59 * 32000 / 8192 + 1, 59}};
  for (const Case& c : cases) {
    ASSERT_EQ(board_fs_set_space("/nand2", 1 << 20, c.free_kb), 0);
    EXPECT_EQ(soc_audio_omx_socenc_get_remain_size(), uint64_t(c.free_kb));
    EXPECT_EQ(soc_audio_omx_socenc_update_remain_time(), c.seconds) << c.free_kb;
  }
  // A codec without a bit rate gives 0 rather than a division by zero.
  soc_audio_omx_socenc_set_codec(7);
  EXPECT_EQ(soc_audio_omx_socenc_update_remain_time(), 0u);
  // Large free sizes stay in 64 bits.
  EXPECT_EQ(soc_audio_omx_socenc_remain_seconds(uint64_t(1) << 40, 16), UINT32_MAX);
  // The time left never wraps once the recording passes it.
  soc_audio_omx_socenc_set_codec(1);
  ASSERT_EQ(board_fs_set_space("/nand2", 1 << 20, 33024), 0);
  // Run again because the update before it was for codec 7 and gave 0; the time left is now
  // counted down from 8192 seconds.
  soc_audio_omx_socenc_update_remain_time();
  // 9000 seconds recorded exceeds the 8192 available, where an unsigned difference would turn
  // huge.
  g_pOMX_Audio_Enc_AppPriv->recordedms = 9000 * 1000;
  EXPECT_EQ(soc_audio_omx_socenc_get_remain_time(), 0u);
  // The odd 999 ms are dropped before subtracting: 8192 - 192 is 8000.
  g_pOMX_Audio_Enc_AppPriv->recordedms = 192 * 1000 + 999;
  EXPECT_EQ(soc_audio_omx_socenc_get_remain_time(), 8000u);
  soc_audio_omx_socenc_deinit();
}

TEST(RecordTables, PathSetterRefusesAPathThatDoesNotFit) {
  ASSERT_EQ(soc_audio_omx_socenc_init(), 1);
  EXPECT_EQ(soc_audio_omx_socenc_set_filepath("/nand2/record/mic-000001.mp3"), 28);
  // The two lengths sit on either side of the limit: 1023 characters and the terminator take 1024
  // bytes.
  std::string longest(1023, 'a'), too_long(1024, 'a');
  EXPECT_EQ(soc_audio_omx_socenc_set_filepath(longest.c_str()), 1023);
  EXPECT_EQ(soc_audio_omx_socenc_set_filepath(too_long.c_str()), -1);
  // The refused path must leave the earlier one whole, neither cut nor cleared.
  EXPECT_EQ(std::string(g_pOMX_Audio_Enc_AppPriv->filepath), longest);
  soc_audio_omx_socenc_deinit();
}

TEST(RecordTables, LevelHeaderSizesAndComponentTable) {
  const OMX_U8 bytes[] = {0x00, 0x7F, 0x80, 0xFF};
  // A byte with its top bit set counts as 511 minus its value, so 0x80 adds 383 and 0xFF adds 256;
  // the sum 766 over 4 bytes gives 191.
  EXPECT_EQ(omx_alsasrc_level(bytes, 4), int32_t((0 + 127 + 383 + 256) / 4));
  // An empty read has no bytes to divide by and must give 0.
  EXPECT_EQ(omx_alsasrc_level(bytes, 0), 0);
  EXPECT_EQ(omx_filewriter_header_size(4), 512u);
  EXPECT_EQ(omx_filewriter_header_size(2), 44u);
  EXPECT_EQ(omx_filewriter_header_size(1), 90u);
  EXPECT_EQ(omx_filewriter_header_size(3), 90u);
  EXPECT_EQ(omx_filewriter_header_size(5), 0u);
  for (int role : {1, 2, 3}) {
    // Asserted non-null first, since the entry is dereferenced next.
    const soc_enc_component_entry* e = soc_audio_omx_socenc_get_components(SOC_ENC_Contents, role);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->role, role);
  }
  EXPECT_EQ(soc_audio_omx_socenc_get_components(SOC_ENC_Contents, 4), nullptr);
}
