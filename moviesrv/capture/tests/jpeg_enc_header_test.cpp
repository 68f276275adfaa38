/*
 * Pins the JPEG header writer byte by byte, then feeds its output to the segment readers, so that
 * both are held to one layout. The offsets in the first test follow from the segment lengths. The
 * GPS and pool tests work on the globals g_GpsInfo and gPhyMemory, so their checks depend on the
 * calls made just before them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jpeg_enc_header.h"
#include "sys/soc_image_util.h"
#include "board/board_mem.h"

namespace {

// EXPECT is used here because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> header_of(int w, int h) {
  std::vector<uint8_t> b(JPEG_HEADER_BUFFER_SIZE);
  JPEG_ENC_OPTION opt{static_cast<uint16_t>(w), static_cast<uint16_t>(h), 3, 1, 0, 0, 0, 0};
  uint32_t size = 0;
  EXPECT_EQ(Make_JPEG_Header_EXIF(b.data(), &opt, &size), JPEG_EXIF_HEADER_SIZE);
  EXPECT_EQ(size, uint32_t(JPEG_EXIF_HEADER_SIZE));
  b.resize(size);
  return b;
}

std::vector<uint8_t> bytes_at(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return {b.begin() + at, b.begin() + at + n};
}

TEST(JpegHeader, ExifAndSegmentsOfA720x480Picture) {
  std::vector<uint8_t> h = header_of(720, 480);
  std::vector<uint8_t> app1 = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x68, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0,
                               0, 0, 3, 0, 0x0F, 0x01, 2, 0, 20, 0, 0, 0, 50, 0, 0, 0, 0x10, 0x01, 2, 0, 20, 0, 0,
                               0, 70, 0, 0, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0};
  // The directory's string offsets count from the 'II' at byte 12, so 50, 70 and 90 in the entries
  // become 62, 82 and 102 below. The APP1 length 0x68 is 104, which puts the next segment at 2 + 2
  // + 104 = 108.
  EXPECT_EQ(bytes_at(h, 0, app1.size()), app1);
  char make[20] = "CHIPMAKER", model[20] = "CHIPMAKER SOCXXX";
  EXPECT_EQ(memcmp(&h[62], make, 20), 0);
  EXPECT_EQ(memcmp(&h[82], model, 20), 0);
  EXPECT_EQ(bytes_at(h, 102, 6), std::vector<uint8_t>(6, 0));
  // DQT: both tables scaled by (3v + 4) >> 3 in their stored order.
  EXPECT_EQ(bytes_at(h, 108, 5), (std::vector<uint8_t>{0xFF, 0xDB, 0x00, 0x84, 0x00}));
  // 64 values follow each table's id byte, so table 0 fills 113 to 176 and the next id is at 177.
  EXPECT_EQ(h[113], 3);
  EXPECT_EQ(h[113 + 63], (3 * 50 + 4) >> 3);
  EXPECT_EQ(h[177], 1);
  EXPECT_EQ(h[178], (3 * 9 + 4) >> 3);
  EXPECT_EQ(bytes_at(h, 242, 19), (std::vector<uint8_t>{0xFF, 0xC0, 0, 17, 8, 0x01, 0xE0, 0x02, 0xD0, 3, 1, 0x21, 0, 2,
                                                        0x11, 1, 3, 0x11, 1}));
  EXPECT_EQ(bytes_at(h, 261, 5), (std::vector<uint8_t>{0xFF, 0xC4, 0x01, 0xA2, 0x00}));
  // The first Huffman table takes 1 class byte, 16 counts and 12 values, 29 bytes, so the next
  // table's class byte is at 261 + 4 + 29 = 294.
  EXPECT_EQ(h[261 + 4 + 29], 0x10);
  EXPECT_EQ(bytes_at(h, 681, 14), (std::vector<uint8_t>{0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST(JpegHeader, ReadersFindTheSegmentsOfTheWrittenHeader) {
  std::vector<uint8_t> h = header_of(320, 240);
  EXPECT_EQ(Get_Main_Image_Header_Size(h.data(), h.size()), h.size());
  std::vector<uint8_t> file = h;
  for (uint8_t b : {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9}) file.push_back(b);
  uint32_t length = file.size();
  EXPECT_EQ(GetThumbnail(file.data(), &length), 1);
  EXPECT_EQ(length, file.size());

  std::vector<uint8_t> outer(16, 0);
  outer[0] = 0xFF, outer[1] = 0xD8;
  outer.insert(outer.end(), file.begin(), file.end());
  uint32_t at = 0;
  EXPECT_EQ(IsitThumbnail(outer.data(), outer.size(), &at), 1);
  EXPECT_EQ(at, 16u);

  FILE* f = tmpfile();
  fwrite(file.data(), 1, file.size(), f);
  rewind(f);
  std::vector<uint8_t> buf(4096);
  uint32_t size = buf.size();
  EXPECT_EQ(ReadOfJPEGHeader(f, buf.data(), &size), 1);
  EXPECT_EQ(size, h.size());
  FILE* empty = tmpfile();
  size = buf.size();
  // An empty file returns 0 yet sets the size to 0x10000, larger than the buffer, so a caller must
  // test the result before using the size.
  EXPECT_EQ(ReadOfJPEGHeader(empty, buf.data(), &size), 0);
  EXPECT_EQ(size, 0x10000u);
  fclose(f);
  fclose(empty);
}

TEST(JpegHeader, GpsPositionInDegreesMinutesSeconds) {
  // 1 unit = 1/14400 degree: 10 degrees 30 minutes 15 seconds.
  uint32_t v = 10 * 14400 + 30 * 240 + 15 * 4;
  JPEG_GPS_POSITION north_east{v, v, 7};
  exif_set_gps_position(&north_east);
  EXPECT_EQ(g_GpsInfo.latitude_ref, 'N');
  EXPECT_EQ(g_GpsInfo.longitude_ref, 'E');
  EXPECT_EQ(g_GpsInfo.latitude[0], 10u);
  EXPECT_EQ(g_GpsInfo.latitude[1], 30u);
  EXPECT_EQ(g_GpsInfo.latitude[2], 15u);
  // South and west are the value subtracted from all ones, in 22 bits for latitude and 23 for
  // longitude; the conversion must undo this to get 10 degrees again.
  JPEG_GPS_POSITION south_west{0x3FFFFF - v, 0x7FFFFF - v, 7};
  exif_set_gps_position(&south_west);
  EXPECT_EQ(g_GpsInfo.latitude_ref, 'S');
  EXPECT_EQ(g_GpsInfo.longitude_ref, 'W');
  EXPECT_EQ(g_GpsInfo.longitude[0], 10u);
  EXPECT_EQ(g_GpsInfo.altitude, 7u);
}

TEST(ImagePool, AllocationRoundsAndStepsOn) {
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "8"), 0);
  SOC_Image_Util_CallPhyMemoryInit(0x1000000);
  EXPECT_EQ(gPhyMemory.size, 0x400000u);
  struct {
    uint32_t ask, rounded;
    int fits;
    uint32_t start;
  } cases[] = {
      {0, 0, 1, 0},            // nothing asked: nothing moves
      {100, 128, 1, 0},        // first block at the base
      {128, 128, 1, 128},      // the next one after it
      {0x3FFF00, 0x3FFF00, 0, 128},  // too large for the rest: no move
  };
  // The cases share one pool and must run in this order. After 128 + 128 bytes the rest is
  // 0x400000 - 0x100 = 0x3FFF00, so the last ask equals the rest exactly and is still refused.
  for (auto& c : cases) {
    uint32_t s = c.ask;
    EXPECT_EQ(SOC_Image_Util_CallPhyMemoryCheckAvailable(&s), c.fits) << c.ask;
    EXPECT_EQ(s, c.rounded);
    EXPECT_EQ(gPhyMemory.CurAddr.start_offset, c.start) << c.ask;
  }
  EXPECT_EQ(SOC_Image_Util_CallPhyMemoryGetPhyAddr(), 0x40000080u);
  EXPECT_EQ(SOC_Image_Util_CallPhyMemoryGetVirtualAddr(), 0x1000080u);
  EXPECT_EQ(SOC_Image_Util_CallPhyMemoryGetRemainSize(), 0x400000u - 256);
  SOC_Image_Util_CallPhyMemoryRecover(256);
  EXPECT_EQ(gPhyMemory.CurAddr.phy_addr, 0x40000000u);
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 0u);

  // The capture's output block fits a pool of 4 MiB, not an empty one.
  uint32_t s = 0x3FFC00;
  EXPECT_EQ(SOC_Image_Util_CallPhyMemoryCheckAvailable(&s), 1);
  SOC_Image_Util_CallPhyMemoryDeInit();
  s = 0x3FFC00;
  EXPECT_EQ(SOC_Image_Util_CallPhyMemoryCheckAvailable(&s), 0);
  s = 1;
  // The size is rounded up to 4096 even though the empty pool refuses it.
  EXPECT_EQ(SOC_Image_Util_PhyMemoryCheckAvailable4K(&s), 0);
  EXPECT_EQ(s, 4096u);
}

TEST(ImagePool, MissingRegionFilesLeaveThePoolEmpty) {
  ASSERT_EQ(board_mem_set_vcodec(nullptr, "8"), 0);
  SOC_Image_Util_CallPhyMemoryInit(0x1000000);
  EXPECT_EQ(gPhyMemory.size, 0u);
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "3"), 0);
  SOC_Image_Util_CallPhyMemoryInit(0x1000000);
  EXPECT_EQ(gPhyMemory.size, 0u);
}

}  // namespace
