/*
 * Checks how the kit recognises containers and codecs. For containers, small files are written to
 * the device root and opened again through the registered service hooks, so a table must be
 * registered first; the leading bytes are tried before the file name's extension. The codec
 * functions map a FourCC or an audio tag to the kit's codec number, with a negative result for
 * unknown values, and their log output is checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"
#include "soc_log.h"

namespace {
struct container_case_t {
  const char* name;
  std::vector<uint8_t> bytes;
  int expected;
};

// Takes the length explicitly because several signatures contain zero bytes, which would end a C
// string.
std::vector<uint8_t> bytes_of(const char* s, size_t n) { return std::vector<uint8_t>(s, s + n); }
}  // namespace

TEST(CdkDetect, ContainerByLeadingBytesThenName) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  const std::vector<uint8_t> asf = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  const std::vector<uint8_t> junk = bytes_of("junkjunkjunkjunk", 16);
  // "ftyp" at byte 4 wins even after RIFF, giving 2. A known start with an unknown rest, as in
  // midi.mp4 and notasf.avi, gives 0 and does not fall back to the name. With junk or too few
  // bytes the extension decides, without regard to case and without a full match: tsv gives 5. No
  // extension gives 8.
  const container_case_t cases[] = {
      {"riff_ftyp.avi", bytes_of("RIFFftypAVI ", 12), 2},
      {"clip.mkv", bytes_of("RIFF\0\0\0\0AVI ", 12), 3},
      {"clip.dat", bytes_of("RIFF\0\0\0\0AVIX", 12), 3},
      {"vcd.dat", bytes_of("RIFF\0\0\0\0CDXA", 12), 4},
      {"song.avi", bytes_of("RIFF\0\0\0\0WAVE", 12), 8},
      {"midi.mp4", bytes_of("RIFF\0\0\0\0RMID", 12), 0},
      {"real.bin", bytes_of(".RMF\0\0\0\0\0\0\0\0", 12), 7},
      {"ogg.mkv", bytes_of("OggS\0\0\0\0\0\0\0\0", 12), 9},
      {"win.wmv", asf, 6},
      {"notasf.avi", bytes_of("0\x26\xB2\x75xxxxxxxxxxxx", 16), 0},
      {"ebml.avi", {0x1A, 0x45, 0xDF, 0xA3, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"movie.AVI", junk, 3},
      {"movie.avi", junk, 3},
      {"clip.tsv", junk, 5},
      {"clip.m2ts", junk, 5},
      {"film.flv", junk, 11},
      {"film.mov", junk, 2},
      {"film.3gp", junk, 2},
      {"film.VOB", junk, 4},
      {"film.mpeg", junk, 4},
      {"song.m4a", junk, 8},
      {"noextension", junk, 8},
      {"empty.mkv", {}, 1},
      {"empty", {}, 8},
      {"short.flv", {0x00, 0x01}, 11},
      {"long.aviaviaviaviavi", junk, 3},
  };
  for (const container_case_t& c : cases) {
    std::string path = cdk_test_write_file(c.name, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(get_input_container_type(path.c_str()), c.expected) << c.name;
  }
  EXPECT_EQ(get_input_container_type("/nonexistent/dir/file.mkv"), -1);
  // The missing file counts as an open but leaves nothing to close, hence the one extra; any other
  // difference would mean a leaked file.
  EXPECT_EQ(g_cdk_test_service.fopen_calls, g_cdk_test_service.fclose_calls + 1);
}

TEST(CdkDetect, ExtensionIsCutToTheDestination) {
  // Nine bytes hold eight characters and the terminator, so the long extension ends at "h".
  char ext[9];
  get_ext_name("/nand2/a.b/file.abcdefghijklmnop", ext, sizeof ext);
  EXPECT_STREQ(ext, "abcdefgh");
  get_ext_name("/nand2/noext", ext, sizeof ext);
  EXPECT_STREQ(ext, "");
  // Filled with 'x' to prove that the terminator is written even when there is room for nothing
  // else.
  char tiny[1] = {'x'};
  get_ext_name("a.mkv", tiny, sizeof tiny);
  EXPECT_EQ(tiny[0], 0);
}

TEST(CdkDetect, VideoCodecNumbers) {
  // Letter case is not simply ignored: "mpg1" gives 2 but "MPG1" fails, and "XviD" is known while
  // "DivX" is not. Adding a spelling therefore does not cover its variants.
  const std::pair<const char*, int> cases[] = {
      {"avc1", 0}, {"X264", 0}, {"vssh", 0}, {"VC1 ", 1}, {"wmva", 1}, {"mpg1", 2}, {"MPG1", -3},
      {"XVID", 3}, {"XviD", 3}, {"DivX", -3}, {"SEDG", 3}, {"s263", 4}, {"div4", 5}, {"TROM", 6},
      {"WMV1", 8}, {"wmv2", 8}, {"FLV1", 9}, {"ABCD", -3},
  };
  for (auto& [fourcc, expected] : cases) EXPECT_EQ(get_video_codec_type(cdk_fourcc(fourcc)), expected) << fourcc;
  const soc_log_scope chatter(soc_log_level::debug);  // the choice is said at the debug level
  testing::internal::CaptureStdout();
  get_video_codec_type(cdk_fourcc("XVID"));
  get_video_codec_type(cdk_fourcc("DivX"));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CDK_CORE] Video Codec is MPEG-4"), std::string::npos);
  // The code is printed in hexadecimal with the first character in the lowest byte: 0x44 is 'D'
  // and 0x58 is 'X'.
  EXPECT_NE(out.find("[CDK_CORE:Err-3] get_video_codec_type failed FourCC(58766944)"), std::string::npos);
}

TEST(CdkDetect, AudioCodecNumbers) {
  // 0x3674F has the same low 16 bits as 0x674F and gives the same 18, yet four-character tags such
  // as 0x636F6F6B ("cook", first letter in the highest byte) need all 32 bits.
  const std::pair<uint32_t, int> cases[] = {
      {0x0001, 16}, {0x0011, 16}, {0x000A, 9}, {0x0163, 9}, {0xCDBA, 20}, {0x0050, 5}, {0x0055, 1},
      {0x0057, 2},  {0x0058, 8},  {0x00FF, 0}, {0xAAC0, 0}, {0x72616370, 0}, {0x0A9E, 15},
      {0x2000, 3},  {0x2001, 6},  {0x674F, 18}, {0x6770, 18}, {0x6772, -4}, {0x3674F, 18},
      {0xCC00, 7},  {0xCD01, 10}, {0xF1AC, 11}, {0x636F6F6B, 12}, {0, -4},
  };
  for (auto& [tag, expected] : cases) EXPECT_EQ(get_audio_codec_type(tag), expected) << std::hex << tag;
  testing::internal::CaptureStdout();
  get_audio_codec_type(0x6772);
  // Unlike the video message, this one prints the tag in decimal: 0x6772 is 26482.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDK_CORE] Not supported Audio Codec Type iFourId(26482) FIXME\n");
}
