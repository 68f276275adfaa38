/*
 * Peeks at the start of an encoded picture to learn its type without decoding it. The one public
 * function picks a scanner by codec. The H.264, MPEG-2 and MPEG-4 scanners walk start codes until
 * the first one that opens a picture, while H.263 and DIV3 read fixed bits at the front of the
 * buffer. No state is kept between calls, and a unit without a recognised header falls back to
 * type P, not key.
 */
#include "cdk/kit/kit_vpu_pic.h"

#include "cdk/cdmx_types.h"

namespace {

struct bit_reader_t {
  const uint8_t* p;
  int len;
  int pos;  // bits
  uint32_t bit() {
    // Past the end, reads give zeros and the position stays put, so a truncated header cannot read
    // outside the buffer.
    if (pos >= len * 8) return 0;
    uint32_t b = (p[pos >> 3] >> (7 - (pos & 7))) & 1;
    ++pos;
    return b;
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    while (n-- > 0) v = v << 1 | bit();
    return v;
  }
  // Exp-Golomb: count leading zeros, then read as many bits after the 1. For 00101, zeros is 2 and
  // the suffix is 1, giving 3 + 1 = 4.
  uint32_t ue() {
    int zeros = 0;
    while (!bit() && zeros < 31 && pos < len * 8) ++zeros;
    return (1u << zeros) - 1 + bits(zeros);
  }
};

// Calls fn(code, payload, payload length) for every start code 00 00 01 xx.
template <typename Fn>
void for_each_start_code(const uint8_t* d, int len, Fn fn) {
  for (int i = 0; i + 3 < len; ++i) {
    if (d[i] || d[i + 1] || d[i + 2] != 1) continue;
    int start = i + 3;
    if (fn(d[start], d + start + 1, len - start - 1)) return;
    // The loop's own increment resumes the search at the code byte.
    i = start - 1;
  }
}

kit_pic_scan_t scan_h264(const uint8_t* d, int len) {
  kit_pic_scan_t s{false, false, 1};
  for_each_start_code(d, len, [&](uint8_t nal, const uint8_t* p, int n) {
    int type = nal & 0x1F;
    if (type != 1 && type != 5) return false;
    bit_reader_t br{p, n, 0};
    br.ue();  // first_mb_in_slice
    uint32_t st = br.ue() % 5;
    s.has_picture = true;
    s.type = (st == 2 || st == 4) ? 0 : st == 1 ? 2 : 1;
    s.key = type == 5 || s.type == 0;
    return true;
  });
  return s;
}

kit_pic_scan_t scan_mpeg2(const uint8_t* d, int len) {
  kit_pic_scan_t s{false, false, 1};
  for_each_start_code(d, len, [&](uint8_t code, const uint8_t* p, int n) {
    if (code != 0x00) return false;
    bit_reader_t br{p, n, 0};
    br.bits(10);
    uint32_t t = br.bits(3);
    s.has_picture = true;
    s.type = t == 1 ? 0 : t == 3 ? 2 : 1;
    s.key = t == 1;
    return true;
  });
  return s;
}

kit_pic_scan_t scan_mpeg4(const uint8_t* d, int len) {
  kit_pic_scan_t s{false, false, 1};
  for_each_start_code(d, len, [&](uint8_t code, const uint8_t* p, int n) {
    if (code != 0xB6) return false;
    // An empty payload counts as type P.
    uint32_t t = n > 0 ? p[0] >> 6 : 1;
    s.has_picture = true;
    s.type = t == 0 ? 0 : t == 2 ? 2 : 1;
    s.key = t == 0;
    return true;
  });
  return s;
}

// Baseline H.263: the coding-type bit follows the start code, the temporal reference and
// eight bits of the picture type.
kit_pic_scan_t scan_h263(const uint8_t* d, int len) {
  bit_reader_t br{d, len, 0};
  if (br.bits(22) != 0x20) return {true, false, 1};
  br.bits(8 + 5);
  uint32_t format = br.bits(3);
  // Format 7 announces the extended header, which keeps its coding type elsewhere, so the picture
  // is reported as P.
  if (format == 7) return {true, false, 1};
  bool inter = br.bit();
  return {true, !inter, inter ? 1 : 0};
}

// DIV3: the picture header opens with the coding type less one (2 bits).
kit_pic_scan_t scan_div3(const uint8_t* d, int len) {
  bool intra = len > 0 && (d[0] >> 6) == 0;
  return {len > 0, intra, intra ? 0 : 1};
}

}  // namespace

kit_pic_scan_t kit_vpu_pic_scan(int codec, const uint8_t* data, int len) {
  if (!data || len <= 0) return {false, false, 1};
  switch (codec) {
    case STD_H264: return scan_h264(data, len);
    case STD_MPEG2: return scan_mpeg2(data, len);
    case STD_MPEG4: return scan_mpeg4(data, len);
    case STD_H263: return scan_h263(data, len);
    case STD_DIV3: return scan_div3(data, len);
    default: return {true, false, 1};
  }
}
