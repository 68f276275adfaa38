// Frame rewriting: the byte layouts and hostile lengths (run under AddressSanitizer too).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cdk_test_service.h"
#include "cdk/cdmx_rewrite.h"

namespace {
using bytes = std::vector<uint8_t>;

class RewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
  }
  void TearDown() override {
    // The rewriters allocate and enlarge this buffer through the pointer they are given, so it
    // lasts from call to call and is released once here.
    if (work_) std::free(work_);
  }
  // A frame buffer of exactly cap bytes holding the frame, so an overrun shows.
  uint8_t* frame(const bytes& b, size_t cap) {
    // Every call reuses the same vector, so a pointer from an earlier call must not be used after
    // the next one.
    buf_.assign(b.begin(), b.end());
    buf_.resize(cap);
    return buf_.data();
  }
  cdk_service_table_t table_;
  bytes buf_;
  uint8_t* work_ = nullptr;
  uint32_t work_size_ = 0;
};

// avcC with one SPS {67 64 00 1E} and one PPS {68 EE 3C 80}, NAL length size 4.
const bytes conAvcc = {1, 0x64, 0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1E, 1, 0, 4, 0x68, 0xEE, 0x3C, 0x80};
}  // namespace

TEST_F(RewriteTest, AvccParameterSetsBecomeAnnexB) {
  uint8_t out[64];
  int len = 0;
  // The return value is the NAL length size: the low two bits of byte 4 (0xFF) plus one, so 4.
  EXPECT_EQ(avcc_spspps_to_annexb_spspps(conAvcc.data(), static_cast<int>(conAvcc.size()), out, sizeof out, &len), 4);
  EXPECT_EQ(bytes(out, out + len), (bytes{0, 0, 0, 1, 0x67, 0x64, 0, 0x1E, 0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0x80}));
  testing::internal::CaptureStdout();
  // Six bytes cannot hold even one set, so the record is refused before any count is followed.
  EXPECT_EQ(avcc_spspps_to_annexb_spspps(conAvcc.data(), 6, out, sizeof out, &len), -1);
  bytes v0 = conAvcc;
  v0[0] = 0;
  EXPECT_EQ(avcc_spspps_to_annexb_spspps(v0.data(), static_cast<int>(v0.size()), out, sizeof out, &len), -1);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("[CDMX] avcC too short length is 0x6 \n"), std::string::npos);
  EXPECT_NE(said.find("[CDMX] Unknown avcC version 0\n"), std::string::npos);
}

TEST_F(RewriteTest, AvccWithLengthsPastTheRecordIsRefused) {
  // Five SPS whose lengths run past the record: refused, nothing written past the output.
  bytes hostile = {1, 0x64, 0, 0x1E, 0xFF, 0xE5, 0x00, 0x10, 0x67, 0x01, 0x00, 0x40, 0x67};
  std::vector<uint8_t> out(8);
  // A value no conversion would produce, to show that a refusal leaves the length alone.
  int len = -7;
  // The record has 13 bytes and its first SPS claims 0x10, or 16, with only 5 left after its
  // length field.
  EXPECT_EQ(avcc_spspps_annexb_size(hostile.data(), static_cast<int>(hostile.size())), -1);
  EXPECT_EQ(avcc_spspps_to_annexb_spspps(hostile.data(), static_cast<int>(hostile.size()), out.data(), 8, &len), -1);
  EXPECT_EQ(len, -7);
  // Many sets fit only when the output is sized at sum(4 + L), longer than the record.
  bytes many = {1, 0x64, 0, 0x1E, 0xFF, 0xE5};
  for (int i = 0; i < 5; ++i) many.insert(many.end(), {0, 1, 0x67});
  many.insert(many.end(), {1, 0, 1, 0x68});
  int need = avcc_spspps_annexb_size(many.data(), static_cast<int>(many.size()));
  // Each set has one data byte. It takes 3 bytes in the record but 5 with a start code, so the
  // output needs 30 bytes for a record of 25.
  EXPECT_EQ(need, 6 * 5);
  EXPECT_GT(need, static_cast<int>(many.size()));
  std::vector<uint8_t> exact(need);
  EXPECT_EQ(avcc_spspps_to_annexb_spspps(many.data(), static_cast<int>(many.size()), exact.data(), need, &len), 4);
  EXPECT_EQ(len, need);
}

// A 4-byte length is as wide as a start code, so it is overwritten where it stands and the frame
// keeps its size. A unit of length 1 already looks like a start code.
TEST_F(RewriteTest, FourByteLengthsConvertInPlace) {
  bytes f = {0, 0, 0, 2, 0x65, 0xAA, 0, 0, 0, 1, 0x41};
  uint8_t* p = frame(f, f.size());
  int len = static_cast<int>(f.size());
  EXPECT_EQ(avcc_to_annexb(p, &len, f.size(), &work_, &work_size_, 4), 0);
  EXPECT_EQ(bytes(p, p + len), (bytes{0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}));
}

// Each row returns -11 with the frame's length unchanged. Nothing is undone or cut off: the bytes
// from the bad length onward stay as they came.
TEST_F(RewriteTest, FourByteLengthsThatRunPastTheFrameStop) {
  struct row_t {
    bytes frame;
    bytes after;
  };
  const row_t rows[] = {
      {{0, 0, 0, 0, 0x65}, {0, 0, 0, 0, 0x65}},                               // first length 0: unconverted
      {{0, 0, 0, 1, 0x65, 0, 0, 0, 9, 0x41}, {0, 0, 0, 1, 0x65, 0, 0, 0, 9, 0x41}},  // second unit too long
      {{0, 0, 0, 1, 0x65, 0, 0}, {0, 0, 0, 1, 0x65, 0, 0}},                    // two bytes left: no length
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x65}, {0xFF, 0xFF, 0xFF, 0xFF, 0x65}},        // negative length
  };
  for (const row_t& r : rows) {
    uint8_t* p = frame(r.frame, r.frame.size());
    int len = static_cast<int>(r.frame.size());
    EXPECT_EQ(avcc_to_annexb(p, &len, r.frame.size(), &work_, &work_size_, 4), -11);
    EXPECT_EQ(bytes(p, p + len), r.after);
  }
}

// Start codes are wider than these lengths, so the frame must be rebuilt in the work buffer. Seven
// bytes with two 2-byte lengths become 11.
TEST_F(RewriteTest, ShortLengthsGrowTheFrame) {
  bytes f = {0, 2, 0x65, 0xAA, 0, 1, 0x41};  // two units with 2-byte lengths: +2 bytes each
  uint8_t* p = frame(f, 64);
  int len = static_cast<int>(f.size());
  EXPECT_EQ(avcc_to_annexb(p, &len, 64, &work_, &work_size_, 2), 0);
  EXPECT_EQ(bytes(p, p + len), (bytes{0, 0, 0, 1, 0x65, 0xAA, 0, 0, 0, 1, 0x41}));
  // Many 1-byte units of length 0 grow fourfold; a frame buffer without that room is refused.
  bytes zeros(1000, 0);
  p = frame(zeros, 4000);
  len = 1000;
  EXPECT_EQ(avcc_to_annexb(p, &len, 4000, &work_, &work_size_, 1), 0);
  EXPECT_EQ(len, 4000);
  EXPECT_GE(work_size_, 4000u);
  // One byte less than the 4000 needed must be refused, with the length still 1000.
  p = frame(zeros, 3999);
  len = 1000;
  EXPECT_EQ(avcc_to_annexb(p, &len, 3999, &work_, &work_size_, 1), -11);
  EXPECT_EQ(len, 1000);
  // The unit claims 9 bytes and only one follows.
  bytes past = {0, 9, 0x65};
  p = frame(past, 64);
  len = 3;
  EXPECT_EQ(avcc_to_annexb(p, &len, 64, &work_, &work_size_, 2), -11);
}

TEST_F(RewriteTest, FirstFrameCarriesTheHeader) {
  const bytes hdr = {0, 0, 0, 1, 0x67, 0, 0, 0, 1, 0x68};
  bytes f = {0, 0, 0, 1, 0x65};
  uint8_t* p = frame(f, 64);
  int len = 5;
  EXPECT_EQ(set_first_frame_with_seqheader(hdr.data(), 10, p, &len, 64, &work_, &work_size_, 1, 4), 0);
  EXPECT_EQ(bytes(p, p + len), (bytes{0, 0, 0, 1, 0x67, 0, 0, 0, 1, 0x68, 0, 0, 0, 1, 0x65}));
  // The work buffer starts at 512000 bytes even for a 15-byte result. The larger frame below needs
  // 600000 + 10, so it grows to exactly that.
  EXPECT_EQ(work_size_, 512000u);
  // A first frame above the usual work buffer (a high-rate key frame) grows it to what it needs.
  bytes big(600000, 0x11);
  p = frame(big, 700000);
  len = 600000;
  EXPECT_EQ(set_first_frame_with_seqheader(hdr.data(), 10, p, &len, 700000, &work_, &work_size_, 0, 4), 0);
  EXPECT_EQ(len, 600010);
  EXPECT_EQ(work_size_, 600010u);
  // The frame's first byte now sits right behind the 10 header bytes, and its last at 600009;
  // checking both ends shows that the whole frame moved.
  EXPECT_EQ(p[10], 0x11);
  EXPECT_EQ(p[600009], 0x11);
  // No room behind the frame: the frame stays as it came.
  p = frame(f, 12);
  len = 5;
  EXPECT_EQ(set_first_frame_with_seqheader(hdr.data(), 10, p, &len, 12, &work_, &work_size_, 0, 4), -1);
  EXPECT_EQ(len, 5);
}

// The first frame gets a 36-byte sequence layer and an 8-byte frame header, so 1000 bytes become
// 1044. Later frames get only the 8 bytes, the size and the stamp, which makes 1008.
TEST_F(RewriteTest, Vc1SimpleAndMainProfileLayers) {
  const bytes hdr = {0xA1, 0xA2, 0xA3, 0xA4};
  cdmx_vc1_seq_t seq = {hdr.data(), 4, 320, 240, 25000};
  bytes f(1000, 0x5A);
  uint8_t* p = frame(f, 2100);
  // first is read and cleared by the rewrite, so the second call below, with the same variable,
  // takes the path for later frames.
  int len = 1000, first = 1;
  cdmx_vc1_rewrite(1, &seq, &first, p, &len, 2100, 1234, false);
  EXPECT_EQ(first, 0);
  ASSERT_EQ(len, 1044);
  // Reads a little-endian word. The top byte is cast before the shift because a value such as 0xF0
  // << 24 does not fit a signed int.
  auto le = [&](int at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24; };
  EXPECT_EQ(le(0), 0xC5000000u);
  EXPECT_EQ(le(4), 4u);
  EXPECT_EQ(bytes(p + 8, p + 12), hdr);
  const uint32_t words[] = {240, 320, 12, 0xF0000000u, 0, 25000, 1000u | 0x80000000u, 1234};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(le(12 + 4 * i), words[i]) << i;
  EXPECT_EQ(p[44], 0x5A);
  p = frame(f, 2100);
  len = 1000;
  cdmx_vc1_rewrite(1, &seq, &first, p, &len, 2100, 1274, false);
  EXPECT_EQ(len, 1008);
  EXPECT_EQ(le(0), 1000u);
  EXPECT_EQ(le(4), 1274u);
}

TEST_F(RewriteTest, Vc1AdvancedProfileStartCodes) {
  // The stored header has one byte, 0x25, before its first start code; the expected frames begin
  // after it.
  const bytes hdr = {0x25, 0, 0, 1, 0x0F, 0xC8};
  cdmx_vc1_seq_t seq = {hdr.data(), 6, 0, 0, 0};
  struct row_t {
    bytes frame;
    bool avi;
    bytes want;
  };
  // A first frame gets the sequence header (0x0F) unless an AVI frame already starts with one.
  // Bare data also gets a frame start code (0x0D). In AVI, 0x0D is put even before an entry point
  // (0x0E), while outside AVI the entry point stays as it is.
  const row_t rows[] = {
      {{0xAB}, false, {0, 0, 1, 0x0F, 0xC8, 0, 0, 1, 0x0D, 0xAB}},
      {{0, 0, 1, 0x0E, 0xAB}, false, {0, 0, 1, 0x0F, 0xC8, 0, 0, 1, 0x0E, 0xAB}},
      {{0, 0, 1, 0x0F, 0xAB}, true, {0, 0, 1, 0x0F, 0xAB}},
      {{0, 0, 1, 0x0D, 0xAB}, true, {0, 0, 1, 0x0F, 0xC8, 0, 0, 1, 0x0D, 0xAB}},
      {{0, 0, 1, 0x0E, 0xAB}, true, {0, 0, 1, 0x0F, 0xC8, 0, 0, 1, 0x0D, 0, 0, 1, 0x0E, 0xAB}},
  };
  for (const row_t& r : rows) {
    uint8_t* p = frame(r.frame, 64);
    int len = static_cast<int>(r.frame.size()), first = 1;
    cdmx_vc1_rewrite(2, &seq, &first, p, &len, 64, 0, r.avi);
    EXPECT_EQ(bytes(p, p + len), r.want);
  }
  // With first at 0 the header is not repeated, and only the frame start code is added.
  bytes later = {0xAB};
  uint8_t* p = frame(later, 64);
  int len = 1, first = 0;
  cdmx_vc1_rewrite(2, &seq, &first, p, &len, 64, 0, false);
  EXPECT_EQ(bytes(p, p + len), (bytes{0, 0, 1, 0x0D, 0xAB}));
}

TEST_F(RewriteTest, RealVideoSlices) {
  // One slice: count byte 0, the slice's two words, then 3 data bytes.
  bytes f = {0, 1, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0xD1, 0xD2, 0xD3};
  uint8_t* p = frame(f, 64);
  int len = static_cast<int>(f.size());
  EXPECT_EQ(cdmx_rv_rewrite(p, &len, 64, nullptr, 0), 0);
  // The count byte gives way to 20 header bytes, hence 19 more. The header's first word is the
  // data length, 3, and the slice's two words follow it with their bytes reversed: 10 20 30 40
  // becomes 40 30 20 10.
  EXPECT_EQ(len, static_cast<int>(f.size()) + 19);
  EXPECT_EQ(bytes(p, p + len), (bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1,
                                      0x40, 0x30, 0x20, 0x10, 0xD1, 0xD2, 0xD3}));
  // The count byte holds one less than the number of slices. Six slices need 48 bytes of table and
  // only 2 follow, so the frame is refused and its length kept.
  bytes lying = {5, 1, 2};  // six slices announced, no room for their table
  p = frame(lying, 64);
  len = 3;
  EXPECT_EQ(cdmx_rv_rewrite(p, &len, 64, nullptr, 0), -1);
  EXPECT_EQ(len, 3);
}
