/*
 * Runs the whole still capture on a known picture and judges it from outside: by the file on disk,
 * the clock log, the encoder's counts and the codec pool. Each test builds a source_frame, which
 * writes the planes to the memory the capture reads, and then calls capture_still_encode. The
 * capture returns nothing, so the tests look for the numbered file to tell success from failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "board/board_ckc.h"
#include "board/board_jpegenc.h"
#include "board/board_mem.h"
#include "soc_jpeg_enc.h"
#include "sys/sys_ckc.h"
#include "sys/sys_physical.h"
#include "test_support.h"

namespace {

constexpr int W = 720, H = 480;

// A picture with bars, a gradient and fine detail, in the scaler area at the region's end.
struct source_frame {
  uint32_t phys = 0;
  std::vector<uint8_t> y, cb, cr;

  source_frame() : y(W * H), cb(W * H / 4), cr(W * H / 4) {
    // The modulo keeps luma within 16 to 235. In the shifted bars the sum reaches 220 at column
    // 625, where the value drops from 235 to 16 and gives the encoder a sharp edge.
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) y[r * W + c] = static_cast<uint8_t>(16 + (c * 219 / W + ((r / 60) % 2) * 30) % 220);
    for (int r = 0; r < H / 2; ++r)
      for (int c = 0; c < W / 2; ++c) {
        cb[r * W / 2 + c] = static_cast<uint8_t>(64 + (c / 45) * 16);
        cr[r * W / 2 + c] = static_cast<uint8_t>(200 - r * 120 / (H / 2));
      }
    sys_init_physical_size();
    phys = HW_MEM_BASE;
    int fd = -1;
    uint32_t bytes = W * H * 3 / 2;
    auto* p = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, phys, bytes));
    EXPECT_NE(p, nullptr);
    // The capture is given the luma address alone, so Cb and Cr must follow it without gaps:
    // 345600 + 86400 + 86400 = 518400 bytes.
    memcpy(p, y.data(), y.size());
    memcpy(p + y.size(), cb.data(), cb.size());
    memcpy(p + y.size() + cb.size(), cr.data(), cr.size());
    sys_free_virtual_addr(&fd, p, bytes);
  }
};

struct decode_error {
  // Must stay the first member: the error handler casts libjpeg's pointer to mgr back to the whole
  // struct.
  jpeg_error_mgr mgr;
  jmp_buf back;
};

// PSNR of the file's YCbCr against the source (chroma at half resolution); -1 when libjpeg
// cannot decode it or the size differs.
double psnr_of(const std::string& file, const source_frame& src) {
  std::string data = test_read_file(file.c_str());
  jpeg_decompress_struct d;
  decode_error err;
  d.err = jpeg_std_error(&err.mgr);
  // libjpeg's default error_exit ends the process; the jump turns an undecodable file into -1. The
  // jump target must be set before the first decoder call, since that call can already fail.
  err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<decode_error*>(c->err)->back, 1); };
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&d);
    return -1;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&d, TRUE);
  // Set after jpeg_read_header, which fills in the defaults, and before decompression starts.
  // YCbCr output skips the RGB conversion, so its rounding does not add to the error.
  d.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&d);
  if (d.output_width != W || d.output_height != H) return jpeg_destroy_decompress(&d), -1;
  std::vector<uint8_t> row(W * 3);
  double sum = 0;
  for (int r = 0; r < H; ++r) {
    JSAMPROW rp = row.data();
    jpeg_read_scanlines(&d, &rp, 1);
    for (int c = 0; c < W; ++c) {
      int ref[3] = {src.y[r * W + c], src.cb[(r / 2) * W / 2 + c / 2], src.cr[(r / 2) * W / 2 + c / 2]};
      for (int k = 0; k < 3; ++k) sum += std::pow(row[c * 3 + k] - ref[k], 2);
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  double mse = sum / (W * H * 3.0);
  // Equal pictures would divide by zero and get 99 instead. The 30 dB asked for below allows a
  // mean square error of about 65.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_root_path("/nand2/captures");
    mkdir(dir_.c_str(), 0755);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The counter is a global that outlives a test, so without the reset the expected file numbers
    // would depend on test order.
    enc_count = 0;
  }
  bool exists(const char* name) {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  std::string dir_;
};

TEST_F(Capture, FileIsTheHeaderAndABaselineScanThatDecodesToThePicture) {
  source_frame src;
  capture_still_encode(src.phys, W, H);
  std::string data = test_read_file("/nand2/captures/Capture_0001.jpg");
  ASSERT_GT(data.size(), size_t(JPEG_EXIF_HEADER_SIZE));
  std::vector<uint8_t> header(JPEG_HEADER_BUFFER_SIZE);
  JPEG_ENC_OPTION opt{W, H, 3, 1, 0, 0, 0, 0};
  ASSERT_EQ(Make_JPEG_Header_EXIF(header.data(), &opt, nullptr), JPEG_EXIF_HEADER_SIZE);
  EXPECT_EQ(memcmp(data.data(), header.data(), JPEG_EXIF_HEADER_SIZE), 0);
  // The coded part is a multiple of 16 bytes, so padding may follow the end marker, which is
  // therefore searched for and not expected last.
  EXPECT_EQ(data.size() % 16, size_t(JPEG_EXIF_HEADER_SIZE % 16));
  EXPECT_NE(data.find("\xFF\xD9", JPEG_EXIF_HEADER_SIZE), std::string::npos);
  EXPECT_EQ(m_JPEGEncSize.band, 32u);
  EXPECT_GE(psnr_of("/nand2/captures/Capture_0001.jpg", src), 30.0);

  // Buses 2 and 3 go to item 1 for the encode and back to item 31.
  board_ckc_log_entry log[64];
  size_t n = board_ckc_log(log, 64);
  std::vector<std::pair<int, int>> sets;
  for (size_t i = 0; i < n; ++i)
    if (log[i].code == CKC_IOCTL_SET_PBUS) sets.push_back({log[i].rec.pbus_id, log[i].rec.pbus_freq});
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0].second, FbusItemValue[0]);
  EXPECT_EQ(sets[3].second, FbusItemValue[30]);
  EXPECT_NE(sets[0].first, sets[1].first);
}

TEST_F(Capture, NumbersStepOnAndNeverOverwrite) {
  ASSERT_TRUE(test_write_file("/nand2/captures/Capture_0001.jpg", "keep"));
  source_frame src;
  for (int i = 0; i < 3; ++i) capture_still_encode(src.phys, W, H);
  EXPECT_EQ(test_read_file("/nand2/captures/Capture_0001.jpg"), "keep");
  for (const char* name : {"Capture_0002.jpg", "Capture_0003.jpg", "Capture_0004.jpg"}) EXPECT_TRUE(exists(name)) << name;
  EXPECT_EQ(enc_count, 4);
}

TEST_F(Capture, AnEncoderThatFailsOrNeverFinishesWritesNoFile) {
  source_frame src;
  ASSERT_EQ(board_jpegenc_set_stall(true), 0);
  capture_still_encode(src.phys, W, H);
  EXPECT_EQ(m_JPEGEncDataSize, 0u);
  // The stall is lifted first so that the second run can reach the failure. The counts below show
  // one failed encode, so the stalled run counts neither as failed nor as encoded.
  ASSERT_EQ(board_jpegenc_set_stall(false), 0);
  ASSERT_EQ(board_jpegenc_set_failure(true), 0);
  capture_still_encode(src.phys, W, H);
  EXPECT_FALSE(exists("Capture_0001.jpg"));
  board_jpegenc_counts counts{};
  ASSERT_EQ(board_jpegenc_counts_get(&counts), 0);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(counts.encoded, 0u);
}

// An open graph's blocks in the codec pool are neither overwritten nor reset by a capture.
TEST_F(Capture, OutputBlockComesFromTheCodecPoolBesideLiveBlocks) {
  source_frame src;
  uint32_t live = sys_malloc_physical_addr(1 << 20);
  int fd = -1;
  auto* p = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, live, 1 << 20));
  memset(p, 0x5A, 1 << 20);
  capture_still_encode(src.phys, W, H);
  EXPECT_TRUE(exists("Capture_0001.jpg"));
  EXPECT_GE(m_JPEGEncOutPhyBuffer, live + (1u << 20));
  EXPECT_EQ(std::count(p, p + (1 << 20), 0x5A), 1 << 20);
  sys_free_virtual_addr(&fd, p, 1 << 20);
  EXPECT_EQ(sys_physical_left(), ((BOARD_VCODEC_MIB - 4) << 20) - (1u << 20));

  // A pool too full for the output block: no encode, no file.
  sys_malloc_physical_addr(sys_physical_left() - JPEGENC_OUT_SIZE + 1);
  // At most 0x3FFBFF bytes are left here, one short of the output block.
  capture_still_encode(src.phys, W, H);
  EXPECT_FALSE(exists("Capture_0002.jpg"));
}

TEST_F(Capture, MissingRegionFilesEndTheCaptureWithClocksRestored) {
  source_frame src;
  // Changed only after the source frame is written to the region. The capture then ends early, yet
  // the last clock entry must still be the restoring one.
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", nullptr), 0);
  capture_still_encode(src.phys, W, H);
  EXPECT_FALSE(exists("Capture_0001.jpg"));
  board_ckc_log_entry log[64];
  size_t n = board_ckc_log(log, 64);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(log[n - 1].rec.pbus_freq, FbusItemValue[30]);
}

}  // namespace
