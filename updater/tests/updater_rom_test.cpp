// The ROM images' CRC against a bitwise reference, the check of an image's header, the memory
// files and the NAND writer over the board's /dev/ndda.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_knob.h"
#include "board/board_ndda.h"
#include "pack_build.h"
#include "test_support.h"
#include "updater_rom.h"

namespace {

// The CRC as its definition reads: bit by bit, words 4 and 5 of the first 4 MB left out, word 6 as 0.
uint32_t bitwise_crc(const std::string& image, uint32_t length) {
  uint32_t crc = 0;
  // The division rounds down, so up to three bytes behind the last whole word never reach the CRC:
  // a length of 33 covers bytes 0-31.
  for (uint32_t w = 0; w < length / 4; ++w) {
    // Words 4 and 5 take no part at all, not even as zeros. Word 6 does: its four zero bytes still
    // shift the register 32 times, so skipping it as well would not be the same.
    if (w == 4 || w == 5) continue;
    for (int b = 0; b < 4; ++b) {
      uint8_t byte = w == 6 ? 0 : (uint8_t)image[w * 4 + b];
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
  }
  return crc;
}

// Bytes 16-27 of a later 4 MB chunk count as they are: the reference above skips them only in the first.
uint32_t bitwise_image_crc(const std::string& image) {
  uint32_t length = (uint32_t)image.size(), crc = 0;
  for (uint32_t at = 0; at < length; at += ROM_CRC_CHUNK) {
    uint32_t n = std::min(ROM_CRC_CHUNK, length - at);
    for (uint32_t w = 0; w < n / 4; ++w) {
      if (at == 0 && (w == 4 || w == 5)) continue;
      for (int b = 0; b < 4; ++b) {
        crc ^= at == 0 && w == 6 ? 0 : (uint8_t)image[at + w * 4 + b];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
      }
    }
  }
  return crc;
}

// The write leaves the position at the end, so it goes back to 0 for whatever reads the file next.
// The test closes the file itself or leaves it in a global for RomWriter's TearDown.
MemoryFile* memory_file(const std::string& data) {
  MemoryFile* f = up_CreateMemoryFile((uint32_t)data.size());
  uint32_t n = 0;
  up_WriteMemoryFile(f, data.data(), (uint32_t)data.size(), &n);
  f->position = 0;
  return f;
}

TEST(RomCrc, MatchesTheBitwiseDefinitionAcrossChunkBoundaries) {
  // The ends fall at awkward places: one byte behind a word, one byte into the first chunk's last
  // word, a second chunk without a whole word, a third with one word and 2 bytes.
  for (uint32_t size : {33u, ROM_CRC_CHUNK - 3, ROM_CRC_CHUNK + 1, ROM_CRC_CHUNK * 2 + 6}) {
    SCOPED_TRACE(size);
    std::string image = rom_build(size, size);
    EXPECT_EQ(rom_image_crc(image.data(), size), bitwise_image_crc(image));
    MemoryFile* f = memory_file(image);
    EXPECT_EQ(check_crc(f), 0);
    EXPECT_EQ(f->position, 0u);
    up_CloseMemoryFile(f);
  }
  std::string small = rom_build(64, 3);
  EXPECT_EQ(CalCRC_ROMFile(small.data(), 64, 0, 1), bitwise_crc(small, 64));
}

TEST(RomCrc, BytesSixteenToTwentyThreeAndTheTailAreLeftOut) {
  std::string image = rom_build(4099, 9);  // 3 bytes after the last whole word
  MemoryFile* f = memory_file(image);
  // These flips must go unnoticed: 4099 bytes hold 1024 whole words, so the CRC ends at byte 4095.
  // Byte 32, flipped later, lies in word 8, which counts.
  for (int i = 16; i < 24; ++i) f->data[i] ^= 0x5A;
  f->data[4098] ^= 1;
  EXPECT_EQ(check_crc(f), 0);
  f->data[32] ^= 1;
  EXPECT_EQ(check_crc(f), -1);
  up_CloseMemoryFile(f);
}

TEST(RomCrc, ShortImagesAndLengthsBeyondTheImageFail) {
  std::string image = rom_build(1000, 4);
  // Cut to 31 bytes, the image is one byte short of its header. With length 1001, rom_build takes
  // the CRC over the 1000 bytes there are, and both lengths give 250 words, so only the length
  // check can refuse it. Byte 24 belongs to the stored CRC, which counts as 0: the computed value
  // stays right and only the comparison fails.
  const struct {
    const char* what;
    std::string data;
  } cases[] = {{"shorter than the header", image.substr(0, 31)},
               {"length beyond the image", rom_build(1000, 4, 1001)},
               {"stored CRC wrong", [&] {
                  std::string d = image;
                  d[24] ^= 1;
                  return d;
                }()}};
  for (const auto& c : cases) {
    MemoryFile* f = memory_file(c.data);
    EXPECT_EQ(check_crc(f), -1) << c.what;
    EXPECT_EQ(f->position, 0u);
    up_CloseMemoryFile(f);
  }
  // A header length below the size covers only that much.
  std::string part = rom_build(1000, 4, 500);
  part[700] ^= 1;
  MemoryFile* f = memory_file(part);
  EXPECT_EQ(check_crc(f), 0);
  up_CloseMemoryFile(f);
}

TEST(MemoryFile, ReadsWritesAndSeeksWithinItsSize) {
  MemoryFile* f = up_CreateMemoryFile(10);
  ASSERT_TRUE(f);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(f) + sizeof(MemoryFile), f->data);
  uint32_t n = 0;
  // A write past the end stores what fits and still returns 1; only n tells that 10 of the 12
  // bytes went in.
  EXPECT_EQ(up_WriteMemoryFile(f, "abcdefghijkl", 12, &n), 1);
  EXPECT_EQ(n, 10u);
  // The return value is the position before the move: 10, while the file now stands at 10 - 3 = 7.
  // The read from there takes all three bytes though it reports one item, so the next seek starts
  // from 10 again and stops at 0 instead of going below it.
  EXPECT_EQ(up_SetMemoryFilePointer(f, -3, 2), 10u);
  char buf[8] = {};
  EXPECT_EQ(ram_fread(buf, 2, 4, f), 1u);  // 3 bytes left: one whole item of 2
  EXPECT_STREQ(buf, "hij");
  EXPECT_EQ(up_SetMemoryFilePointer(f, -100, 1), 10u);
  EXPECT_EQ(ram_ftell(f), 0);
  EXPECT_EQ(ram_fseek(f, 100, 0), 0);
  EXPECT_EQ(ram_ftell(f), 10);
  EXPECT_EQ(ram_fseek(f, 0, 7), 1);
  EXPECT_EQ(ram_fseek(nullptr, 0, 0), 1);
  EXPECT_EQ(ram_fread(buf, 0, 1, f), 0u);
  up_CloseMemoryFile(f);
  EXPECT_EQ(ram_fopen("other.rom", "rb"), nullptr);
  EXPECT_EQ(stricmp("TcBoot.ROM", "tcboot.rom"), 0);
}

class RomWriter : public ::testing::Test {
 protected:
  // The images hang in globals that outlive a test. FailuresReportAndStop relies on this cleanup:
  // its ramdisk write must find no image, though another test loads one.
  void TearDown() override { up_CloseAllMemoryFiles(); }
  static int write(const char* image, const char* type, int32_t code, int32_t kernel_mb = 0) {
    firmware_update_option o{image, type, kernel_mb, code};
    return firmware_update(&o);
  }
  static std::string hidden(uint32_t sector, size_t bytes) {
    std::string all = test_read_file("board/ndda.hidden");
    size_t at = (size_t)sector * 512;
    // A sector beyond the file's end gives an empty string, so the comparison fails where substr
    // would throw.
    return at < all.size() ? all.substr(at, bytes) : std::string();
  }
};

TEST_F(RomWriter, KernelAndRamdiskGoPageByPageBehindWholeMegabytes) {
  std::string kernel = rom_build(3584 * 1024, 1), ramdisk(5000, 'r');
  g_pLinuxMemoryFile = memory_file(kernel);
  g_pRamdiskMemoryFile = memory_file(ramdisk);
  ASSERT_EQ(write("linux.rom", "kernel", ROM_TYPE_KERNEL), 0);
  ASSERT_EQ(write("ramdisk.rom", "ramdisk", ROM_TYPE_RAMDISK, 4), 0);
  std::vector<std::string> log = board_ndda_log();
  // The kernel's 3670016 bytes are 896 pages of 4096, each 8 sectors long, so the last starts at 8
  // + 8 * 895 = 7168. The ramdisk starts behind the 4 MB given for the kernel, not behind the
  // kernel's own end: 4 * 2048 + 8 = sector 8200.
  ASSERT_EQ(log.size(), 896u + 2u);
  EXPECT_EQ(log.front(), "page 8");
  EXPECT_EQ(log[895], "page " + std::to_string(8 + 8 * 895));
  EXPECT_EQ(log[896], "page 8200");
  EXPECT_EQ(log[897], "page 8208");
  EXPECT_EQ(hidden(8, kernel.size()), kernel);
  EXPECT_EQ(hidden(0, 4096), std::string(4096, '\0'));  // sectors 0-7 untouched (a hole)
  // The short last page ends in zeros.
  EXPECT_EQ(hidden(8200, 8192), ramdisk + std::string(8192 - 5000, '\0'));
}

TEST_F(RomWriter, BootAreaIsOneRequestAndABadCrcWritesNothing) {
  std::string boot = rom_build(20000, 2);
  g_pBootMemoryFile = memory_file(boot);
  ASSERT_EQ(write("tcboot.rom", "bootloader", ROM_TYPE_BOOT), 0);
  EXPECT_EQ(test_read_file("board/ndda.boot"), boot);
  EXPECT_EQ(board_ndda_log(), std::vector<std::string>{"boot 20000"});
  // The same image with one bit changed is refused before anything is written, so the log keeps
  // its single entry from the first write.
  g_pBootMemoryFile->data[100] ^= 1;
  testing::internal::CaptureStdout();
  EXPECT_NE(write("tcboot.rom", "bootloader", ROM_TYPE_BOOT), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[bootloader] tcboot.rom file CRC error\n"), std::string::npos);
  EXPECT_EQ(board_ndda_log().size(), 1u);
}

TEST_F(RomWriter, FailuresReportAndStop) {
  g_pLinuxMemoryFile = memory_file(rom_build(10 * 4096, 5));
  // Sector 32 starts the fourth page. The writer must stop there: the other six of the ten pages
  // do not appear in the log.
  ASSERT_EQ(board_knob_set("ndda", "fail_sector", "32"), 0);
  testing::internal::CaptureStdout();
  EXPECT_NE(write("linux.rom", "kernel", ROM_TYPE_KERNEL), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("FAIL (page addr 0x00000020)\n"), std::string::npos);
  EXPECT_EQ(board_ndda_log(), (std::vector<std::string>{"page 8", "page 16", "page 24", "page 32 fail"}));

  board_knob_set_on("ndda", "missing", true);
  testing::internal::CaptureStdout();
  EXPECT_NE(write("linux.rom", "kernel", ROM_TYPE_KERNEL), 0);
  // The device is missing here too, yet the message is about the file: the image is looked for
  // first.
  EXPECT_NE(write("ramdisk.rom", "ramdisk", ROM_TYPE_RAMDISK, 1), 0);  // no image
  g_pBootMemoryFile = memory_file(rom_build(100, 1));
  EXPECT_NE(write("tcboot.rom", "bootloader", ROM_TYPE_BOOT), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[kernel] cannot open nand driver.\n"), std::string::npos);
  EXPECT_NE(out.find("[ramdisk] cannot open file.\n"), std::string::npos);
  EXPECT_NE(out.find("[bootloader] cannot open nand driver.\n"), std::string::npos);
  EXPECT_EQ(firmware_update(nullptr), -1);
  EXPECT_EQ(write("linux.rom", "kernel", 7), -1);
}

TEST_F(RomWriter, CommandLoadsAHostFileAndChecksItsArguments) {
  std::string kernel = rom_build(8192, 6);
  ASSERT_TRUE(test_write_file("/nand2/linux.rom", kernel));
  std::string path = test_root_path("/nand2/linux.rom");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {{{"-t", "kernel"}, "invalid type(-t) argument"},
               {{"-f", path, "-t", "kernel2"}, "invalid type(-t) argument"},
               {{"-f", path, "-t", "ramdisk"}, "invalid kernel size (0)\n"},
               {{"-x"}, "invalid argument"},
               {{"--rom_file", path, "--rom_type", "kernel"}, "SUCCESS"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"soc_firm_update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the call
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The command returns 0 for wrong arguments too, so only the printed text tells the cases
    // apart.
    EXPECT_EQ(soc_firm_update((int)args.size(), argv.data()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.says), std::string::npos) << c.says;
  }
  EXPECT_EQ(hidden(8, kernel.size()), kernel);
}

}  // namespace
