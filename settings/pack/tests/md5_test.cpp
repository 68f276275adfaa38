// MD5 against libavutil's and the RFC's own examples, whole and in pieces, from a buffer and a file.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <cstring>
#include <string>
#include <vector>

#include "md5.h"

namespace {

// libavutil computes the expected digest, so the code under test is compared with an independent
// implementation. The length is cast to int, which the largest input here, 1 << 20 bytes, fits.
std::vector<uint8_t> reference(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(16);
  av_md5_sum(out.data(), data.data(), (int)data.size());
  return out;
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> d(n);
  uint32_t x = 7;
  // Unsigned arithmetic wraps at 32 bits, so the bytes are the same on each run. From x = 7 the
  // first state is 3429651764, whose bits 16 to 23 give the byte 108.
  for (auto& b : d) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 16);
  return d;
}

TEST(Md5, MatchesLibavutilAcrossBlockBoundariesWholeAndInPieces) {
  // MD5 padding adds at least one byte and an 8-byte length, so 55 bytes still fit one 64-byte
  // block and 56 need a second.
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 127, 128, 1000, 1 << 20}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> data = pattern(n), want = reference(data);
    uint8_t whole[16];
    MDDataEx2(data.data(), n, whole);
    EXPECT_EQ(std::vector<uint8_t>(whole, whole + 16), want);
    // Fed in uneven pieces.
    MD5_CTX ctx;
    MD5Init(&ctx);
    // The steps run 1, 4, 13, 40, 24, so the fifth piece covers bytes 58 to 81 and crosses a block
    // boundary. For n = 0 no update happens at all.
    for (size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 97 + 1)
      MD5Update(&ctx, data.data() + at, std::min(step, n - at));
    uint8_t pieces[16];
    MD5Final(pieces, &ctx);
    EXPECT_EQ(std::vector<uint8_t>(pieces, pieces + 16), want);
    EXPECT_EQ(ctx.bits, 0u);  // the context is cleared
  }
}

TEST(Md5, TextFormsGiveTheRfcDigests) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& c : cases) {
    char text[33];
    MDStringEx(c.text, text);
    EXPECT_STREQ(text, c.digest) << c.text;
    MDDataEx(c.text, strlen(c.text), text);
    EXPECT_STREQ(text, c.digest);
  }
}

TEST(Md5, FileDigestCoversTheNextBytesAndReportsAShortRead) {
  std::vector<uint8_t> data = pattern(200000);
  FILE* f = tmpfile();
  ASSERT_TRUE(f);
  ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
  // C requires a seek between writing and reading the same stream. This one also makes MDFile
  // start at byte 10.
  fseek(f, 10, SEEK_SET);
  uint8_t got[16];
  ASSERT_TRUE(MDFile(f, 150000, got));
  std::vector<uint8_t> part(data.begin() + 10, data.begin() + 150010);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 16), reference(part));
  fseek(f, 0, SEEK_SET);
  EXPECT_FALSE(MDFile(f, data.size() + 1, got));
  fclose(f);
}

}  // namespace
