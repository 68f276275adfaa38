// Bursts of synthetic AC-3 and DTS frames, byte for byte against the IEC 61937 layout, and the
// stream conversions.
#include "spdif_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spdif_bs_conv.h"
#include "spdif_test_bursts.h"

namespace {

// Frames are made of seeded random bytes with a few header fields written over them, so a failure
// repeats with the same data. The fixture brackets each parser test with init and deinit; a test
// passes a frame to spdif_parser_frame and compares the parser's whole buffer with an expectation
// computed by separate layout code. The header and packing functions are tested directly, without
// that set-up.
Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = uint8_t(g());
  return b;
}

// An AC-3 frame in natural order: sync, CRC, fscod and frmsizecod, bsid 8.
Bytes ac3_frame(int fscod, int frmsizecod, size_t length) {
  Bytes f = random_bytes(length, 7);
  f[0] = 0x0B;
  f[1] = 0x77;
  // fscod fills the top two bits: 0 with code 30 gives 0x1E, 2 with code 30 gives 0x9E. The length
  // argument is not derived from these codes, so a test can make the block and its header
  // disagree.
  f[4] = uint8_t(fscod << 6 | frmsizecod);
  f[5] = 8 << 3;
  return f;
}

// Writes bits into a big-endian stream.
void put_bits(Bytes& b, int first, int count, uint32_t v) {
  // Bit 0 is the top bit of byte 0: for first = 33, 33 % 8 = 1 gives mask 0x40 in byte 4. Zeros
  // are cleared as well as ones set, because the frame underneath holds random bytes.
  for (int i = 0; i < count; ++i) {
    const int at = first + i;
    const uint8_t bit = uint8_t(1u << (7 - at % 8));
    if (v >> (count - 1 - i) & 1)
      b[size_t(at / 8)] |= bit;
    else
      b[size_t(at / 8)] &= uint8_t(~bit);
  }
}

// A DTS core frame as 16-bit big-endian words: `blocks` blocks of 32 samples, stereo, 48 kHz.
Bytes dts_frame(int blocks, size_t length) {
  Bytes f = random_bytes(length, 11);
  const uint8_t sync[] = {0x7F, 0xFE, 0x80, 0x01};
  memcpy(f.data(), sync, 4);
  put_bits(f, 32, 1, 1);                       // FTYPE
  put_bits(f, 33, 5, 31);                      // SHORT
  put_bits(f, 38, 1, 0);                       // CPF
  // Block count and frame size are both stored less one: 16 blocks are written as 15 and stand for
  // 16 * 32 = 512 samples, and a 1000-byte frame is written as 999.
  put_bits(f, 39, 7, uint32_t(blocks - 1));    // NBLKS
  put_bits(f, 46, 14, uint32_t(length - 1));   // FSIZE
  put_bits(f, 60, 6, 2);                       // AMODE
  put_bits(f, 66, 4, 13);                      // SFREQ 48000
  put_bits(f, 85, 2, 0);                       // LFF
  return f;
}

// The 14-bit form of a 16-bit big-endian stream: words sign-extended from bit 13, as DTS has them.
Bytes dts_14bit(const Bytes& be16, bool bigEndian) {
  Bytes out(size_t(bs_conv_room(int(be16.size()))));
  out.resize(size_t(bigEndian ? bs_conv_8_14be(be16.data(), out.data(), int(be16.size()))
                              : bs_conv_8_14le(be16.data(), out.data(), int(be16.size()))));
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    // Bit 13 of the word is 0x20 in its high byte. The second sync word is packed as 0x2800 and
    // becomes 0xE800, while the first, 0x1FFF, has the bit clear and stays as it is.
    uint8_t& high = out[bigEndian ? i : i + 1];
    if (high & 0x20) high |= 0xC0;
  }
  return out;
}

class Parser : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(spdif_parse_init(), 0); }
  void TearDown() override { spdif_parse_deinit(); }
  // Takes as many bytes as the parser reports, so a wrong burst size fails the comparison just as
  // a wrong byte does.
  Bytes built() const {
    const uint8_t* b = spdif_parse_get_buf();
    return Bytes(b, b + spdif_parse_get_frame_size());
  }
};

TEST_F(Parser, BurstsMatchTheStandardLayout) {
  const Bytes ac3 = ac3_frame(0, 30, 1792);  // 48 kHz, 448 kbit/s
  const Bytes dts512 = dts_frame(16, 1000);
  const Bytes dtsLe = swab(dts_frame(16, 2040));
  const Bytes dts14be = dts_14bit(dts_frame(16, 1001), true);
  const Bytes dts14le = dts_14bit(dts_frame(16, 1001), false);
  struct Case {
    const char* name;
    Bytes frame;
    int kind;
    Bytes want;
    int endian;
  };
  // A burst lasts as long as its samples at 4 bytes each: 1536 give 6144 bytes, 512 give 2048. The
  // preamble needs 16 of them, so 1000 bytes of DTS fit, but 2040 + 16 = 2056 do not and the frame
  // goes out without one.
  const Case cases[] = {
      {"AC-3 in natural order is byte-swapped", ac3, SPDIF_KIND_AC3, burst(1, swab(ac3), 6144), 1},
      {"byte-swapped AC-3 is copied", swab(ac3), SPDIF_KIND_AC3, burst(1, swab(ac3), 6144), 1},
      {"DTS of 512 samples", dts512, SPDIF_KIND_DTS, burst(11, swab(dts512), 2048), 1},
      {"DTS of 1024 samples", dts_frame(32, 3000), SPDIF_KIND_DTS, burst(12, swab(dts_frame(32, 3000)), 4096), 1},
      {"DTS without room for the preamble goes raw", dtsLe, SPDIF_KIND_DTS, raw(dtsLe, 2048), 1},
      {"14-bit big-endian DTS is swapped", dts14be, SPDIF_KIND_DTS, burst(11, swab(dts14be), 2048), 1},
      {"14-bit little-endian DTS is copied", dts14le, SPDIF_KIND_DTS, burst(11, dts14le, 2048), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(spdif_parser_frame(k.frame.data(), int(k.frame.size()), k.kind, 0, 0), 1);
    EXPECT_EQ(built(), k.want);
    EXPECT_EQ(spdif_parse_get_endian(), k.endian);
  }
  // The 14-bit sync word keeps its last byte.
  ASSERT_EQ(spdif_parser_frame(dts14be.data(), int(dts14be.size()), SPDIF_KIND_DTS, 0, 0), 1);
  // The payload starts at 16. The big-endian words 1F FF E8 00 are swapped to FF 1F 00 E8, which
  // puts the sign-extended byte at 16 + 3.
  EXPECT_EQ(built()[19], 0xE8);
}

TEST_F(Parser, FramesThatCannotBeSentAreDropped) {
  const Bytes ac3_32k = ac3_frame(2, 30, 1792);
  // One byte too long: 6129 + 16 = 6145. The header still declares 1792 bytes, so it is the length
  // passed in that must be checked against the burst.
  const Bytes ac3_long = ac3_frame(0, 30, 6144 - 15);
  const Bytes dts_long = swab(dts_frame(16, 2100));
  const Bytes dts_few = dts_frame(5, 500);  // fewer than 6 blocks
  const Bytes three = {0x0B, 0x77, 0x00};
  Bytes bad_sync = ac3_frame(0, 30, 1792);
  bad_sync[1] = 0x78;
  struct Case {
    const char* name;
    Bytes frame;
    int kind;
    const char* message;
  };
  const Case cases[] = {
      {"32 kHz AC-3", ac3_32k, SPDIF_KIND_AC3, "ac3 HEADER PARSE eRROR"},
      {"AC-3 longer than the burst", ac3_long, SPDIF_KIND_AC3, "ERROR!!!"},
      {"no sync word", bad_sync, SPDIF_KIND_AC3, "ac3 HEADER PARSE eRROR"},
      {"DTS too long even raw", dts_long, SPDIF_KIND_DTS, "impossible to send over spdif"},
      {"DTS of five blocks", dts_few, SPDIF_KIND_DTS, "DTS HEADER PARSE eRROR"},
      {"a 3-byte AC-3 block", three, SPDIF_KIND_AC3, "ac3 HEADER PARSE eRROR"},
      {"a 3-byte DTS block", Bytes{0x7F, 0xFE, 0x80}, SPDIF_KIND_DTS, "DTS HEADER PARSE eRROR"},
      {"another kind", ac3_frame(0, 30, 1792), 3, "Error!!! not support!"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The exact length: AddressSanitizer sees a read past the block.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[k.frame.size()]);
    memcpy(exact.get(), k.frame.data(), k.frame.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(spdif_parser_frame(exact.get(), int(k.frame.size()), k.kind, 0, 0), 0);
    // The return value is 0 for every case here, so the printed text is what shows which check
    // dropped the frame.
    EXPECT_NE(testing::internal::GetCapturedStdout().find(k.message), std::string::npos);
  }
}

TEST(Ac3Header, FrameSizes) {
  struct Case {
    int fscod, frmsizecod, size, valid;
  };
  // At 44.1 kHz an odd code adds one 16-bit word, hence 834 for code 20 and 836 for 21. Code 37 is
  // the last valid one, and fscod 3 is reserved.
  const Case cases[] = {{0, 30, 1792, 1}, {1, 21, 836, 1}, {1, 20, 834, 1}, {0, 0, 128, 1},
                        {0, 37, 2560, 1}, {0, 38, 0, 0},   {3, 10, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frmsizecod);
    // 64 bytes are fewer than any valid size in the table: the header must parse without the whole
    // frame being present.
    const Bytes f = ac3_frame(k.fscod, k.frmsizecod, 64);
    spdif_parse_t p{};
    EXPECT_EQ(ac3_header_parse(f.data(), int(f.size()), &p), k.valid);
    if (k.valid) {
      EXPECT_EQ(p.frame_size, k.size);
    }
  }
  Bytes high_bsid = ac3_frame(0, 30, 64);
  // 0x60 >> 3 is a bsid of 12, which must be refused although the sync word and size codes are
  // good.
  high_bsid[5] = 0x60;
  spdif_parse_t p{};
  EXPECT_EQ(ac3_header_parse(high_bsid.data(), 64, &p), 0);
}

TEST(Conversions, FourteenBitPackingsRoundTrip) {
  struct Pair {
    const char* name;
    bs_conv_fn there, back;
  };
  const Pair pairs[] = {
      {"bytes to 14 BE", bs_conv_8_14be, bs_conv_14be_8},
      {"bytes to 14 LE", bs_conv_8_14le, bs_conv_14le_8},
      {"16 LE to 14 BE", bs_conv_16le_14be, bs_conv_14be_16le},
      {"16 LE to 14 LE", bs_conv_16le_14le, bs_conv_14le_16le},
  };
  for (const Pair& p : pairs) {
    // Seven bytes are 56 bits, or four 14-bit words in 8 bytes, so the lengths sit around
    // multiples of 7. A shorter tail is padded to a whole group: 1 byte still packs to a multiple
    // of 8.
    for (int len : {1, 2, 6, 7, 8, 13, 14, 15, 100, 1001}) {
      SCOPED_TRACE(std::string(p.name) + " " + std::to_string(len));
      const Bytes in = random_bytes(size_t(len), unsigned(len));
      Bytes packed(size_t(bs_conv_room(len) + 2));
      const int n = p.there(in.data(), packed.data(), len);
      ASSERT_GT(n, 0);
      ASSERT_LE(n, int(packed.size()));
      EXPECT_EQ(n % 8, 0);
      const bool big = p.there == bs_conv_8_14be || p.there == bs_conv_16le_14be;
      // The converters leave the two spare bits of each word zero; sign extension is not their
      // job.
      for (int i = 0; i < n; i += 2) EXPECT_EQ(packed[size_t(big ? i : i + 1)] & 0xC0, 0) << i;
      Bytes back(size_t(bs_conv_room(n)));
      const int m = p.back(packed.data(), back.data(), n);
      // Unpacking also returns the padding, so the result may be longer than the input and only
      // its first len bytes are compared.
      ASSERT_GE(m, len);
      EXPECT_TRUE(std::equal(in.begin(), in.end(), back.begin()));
    }
  }
}

TEST(Conversions, SwapPadsAnOddLengthAndTheTableNamesEachPair) {
  const uint8_t in[] = {1, 2, 3, 4, 5};
  uint8_t out[6] = {};
  EXPECT_EQ(bs_conv_swab16(in, out, 5), 6);
  // The odd last byte is paired with a zero before the swap, so 5 ends up behind it.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{2, 1, 4, 3, 0, 5}));
  EXPECT_EQ(bs_conversion(0, 2), bs_conv_swab16);
  EXPECT_EQ(bs_conversion(2, 2), bs_conv_copy);
  EXPECT_EQ(bs_conversion(5, 6), bs_conv_swab16);
  EXPECT_EQ(bs_conversion(6, 2), bs_conv_14le_16le);
  EXPECT_EQ(bs_conversion(2, 5), bs_conv_16le_14be);
  EXPECT_EQ(bs_conversion(3, 2), nullptr);
  EXPECT_TRUE(is_14bit(5) && is_14bit(6) && !is_14bit(2));
  EXPECT_EQ(spdif_swab_u32(0x11223344u), 0x44332211u);
  EXPECT_EQ(spdif_swab_s16(int16_t(0x1234)), int16_t(0x3412));
}

}  // namespace
