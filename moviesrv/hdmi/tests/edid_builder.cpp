/*
 * Assembles EDID images from the bottom up as byte vectors. Helpers pack timings and data blocks,
 * block builders place them at fixed offsets in a zeroed 128-byte block and close it with a
 * checksum, and edid_join puts blocks in a row. The canned sinks combine these, and edid_plug
 * stores the result as the board's EDID file. Bytes altered after a block is built need
 * edid_fix_checksums again, and the contents handed to a block must fit below its byte 127.
 */
#include "edid_builder.h"

#include "board/board.h"
#include "test_support.h"

#include <cstdio>
#include <unistd.h>

// Low bytes stand alone, and the high bits of two values share a byte. A width of 1280 (0x500)
// with 370 (0x172) blank gives 0x51 in byte 4. The clock is in 10 kHz units, low byte first: 7425
// becomes 0x01, 0x1D.
edid_bytes edid_dtd(uint16_t pclk, uint16_t ha, uint16_t hb, uint16_t va, uint16_t vb, uint16_t hf, uint16_t hs,
                    uint8_t vf, uint8_t vs) {
  return {(uint8_t)pclk, (uint8_t)(pclk >> 8), (uint8_t)ha, (uint8_t)hb,
          (uint8_t)((ha >> 8) << 4 | (hb >> 8)), (uint8_t)va, (uint8_t)vb, (uint8_t)((va >> 8) << 4 | (vb >> 8)),
          (uint8_t)hf, (uint8_t)hs, (uint8_t)((vf & 15) << 4 | (vs & 15)),
          (uint8_t)((hf >> 8) << 6 | (hs >> 8) << 4 | (vf >> 4) << 2 | (vs >> 4)), 0x40, 0x84, 0x63, 0, 0, 0x1E};
}

void edid_fix_checksums(edid_bytes& e) {
  for (size_t b = 0; b + 128 <= e.size(); b += 128) {
    // The last byte brings the block's sum to 0 modulo 256. A sum that is already 0 gives 0x100,
    // which the cast turns into 0.
    uint8_t sum = 0;
    for (size_t i = 0; i < 127; ++i) sum = (uint8_t)(sum + e[b + i]);
    e[b + 127] = (uint8_t)(0x100 - sum);
  }
}

edid_bytes edid_block0(uint8_t established, const std::vector<edid_bytes>& descriptors, uint8_t extensions) {
  edid_bytes e(128, 0);
  const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(header, header + 8, e.begin());
  e[8] = 0x4C, e[9] = 0x63, e[18] = 1, e[19] = 3, e[20] = 0x80, e[23] = 120;
  e[35] = established;
  // A pair of 1 bytes marks a standard timing slot as unused.
  for (int i = 38; i < 54; ++i) e[i] = 1;
  for (size_t i = 0; i < 4; ++i) {
    size_t at = 54 + 18 * i;
    if (i < descriptors.size()) std::copy(descriptors[i].begin(), descriptors[i].end(), e.begin() + at);
    else e[at + 3] = 0x10;  // dummy descriptor
  }
  e[126] = extensions;
  edid_fix_checksums(e);
  return e;
}

// The tag takes the top three bits and the length the low five, so a payload may have at most 31
// bytes. One video code gives the header 0x41.
static edid_bytes data_block(int tag, const edid_bytes& payload) {
  edid_bytes b{(uint8_t)(tag << 5 | payload.size())};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

edid_bytes edid_vdb(const std::vector<uint8_t>& codes) { return data_block(2, codes); }
edid_bytes edid_adb(const std::vector<uint8_t>& d) { return data_block(1, d); }
edid_bytes edid_hdmi_vsdb(const std::vector<uint8_t>& extra) {
  edid_bytes p{0x03, 0x0C, 0x00, 0x10, 0x00};
  p.insert(p.end(), extra.begin(), extra.end());
  return data_block(3, p);
}
edid_bytes edid_speaker(uint8_t a, uint8_t b, uint8_t c) { return data_block(4, {a, b, c}); }
edid_bytes edid_colorimetry(uint8_t flags, uint8_t metadata) { return data_block(7, {0x05, flags, metadata}); }

edid_bytes edid_cea(const std::vector<edid_bytes>& blocks, const std::vector<edid_bytes>& dtds, uint8_t flags,
                    int d_override) {
  edid_bytes e(128, 0);
  e[0] = 0x02, e[1] = 3, e[3] = flags;
  size_t at = 4;
  for (const edid_bytes& b : blocks) {
    std::copy(b.begin(), b.end(), e.begin() + at);
    at += b.size();
  }
  // An override changes only this byte; the timings still go right behind the data blocks.
  e[2] = (uint8_t)(d_override >= 0 ? d_override : (int)at);
  for (const edid_bytes& d : dtds) {
    std::copy(d.begin(), d.end(), e.begin() + at);
    at += 18;
  }
  edid_fix_checksums(e);
  return e;
}

edid_bytes edid_block_map(const std::vector<uint8_t>& tags) {
  edid_bytes e(128, 0);
  e[0] = 0xF0;
  std::copy(tags.begin(), tags.end(), e.begin() + 1);
  edid_fix_checksums(e);
  return e;
}

edid_bytes edid_join(const std::vector<edid_bytes>& blocks) {
  edid_bytes e;
  for (const edid_bytes& b : blocks) e.insert(e.end(), b.begin(), b.end());
  return e;
}

static edid_bytes tv(const std::vector<uint8_t>& codes, const edid_bytes& dtd) {
  return edid_join({edid_block0(0x20, {dtd}, 1),
                    edid_cea({edid_vdb(codes), edid_adb({0x09, 0x07, 0x07}), edid_speaker(0x01), edid_hdmi_vsdb()})});
}

static edid_bytes dtd_720p() { return edid_dtd(7425, 1280, 370, 720, 30, 110, 40, 5, 5); }

// 0x90 is code 16 with the native bit 0x80 set.
edid_bytes edid_tv_1080p() { return tv({0x90, 31, 4, 2, 3}, edid_dtd(14850, 1920, 280, 1080, 45)); }
edid_bytes edid_tv_1080p60() { return tv({0x90, 4, 2, 3}, edid_dtd(14850, 1920, 280, 1080, 45)); }
edid_bytes edid_tv_720p() { return tv({0x84, 19, 2, 3}, dtd_720p()); }
edid_bytes edid_dvi_monitor() { return edid_block0(0x20, {dtd_720p()}, 0); }

void edid_plug(const edid_bytes& edid) {
  if (edid.empty()) {
    unlink(test_root_path("/board/edid").c_str());
    return;
  }
  // Built from iterators because an EDID starts with a zero byte, which would end a C string.
  test_write_file("/board/edid", std::string(edid.begin(), edid.end()));
}
