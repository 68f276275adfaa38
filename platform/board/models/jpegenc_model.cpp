// The JPEG encoder: one synchronous encode per start word, coded by libjpeg-turbo from the
// planes in physical memory with the quantisers of the registers; the scan is cut from its
// output so that it follows the driver's own fixed header (board/board_jpegenc.h).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "../board_held.h"
#include "../board_internal.h"
#include "board/board_jpegenc.h"
#include "board/board_knob.h"
#include "board/board_mem.h"

namespace {

// Writing 1 to the low four bits of START encodes one picture before the write returns. run_encode
// checks the size and planes, encode has libjpeg produce a complete file in memory, and scan_of
// finds where its headers end so that only the entropy-coded part reaches the output buffer. The
// result is reported through CODED_SIZE and the done bit of STATUS, while the success and failure
// counts live in the separate state record behind with_state.
constexpr uint32_t conBase = 0xF0720000u;
constexpr uint32_t conWindow = 768;

enum : uint32_t {
  SRC_Y = 0x20, SRC_CB = 0x24, SRC_CR = 0x28, SIZE = 0x2C, OUT_ADDR = 0x38, OUT_LIMIT = 0x3C, START = 0x70,
  CODED_SIZE = 0x88, STATUS = 0xA0, LUMA_Q = 0x100, CHROMA_Q = 0x200,
};

struct jpegenc_state {
  board_jpegenc_counts counts;
};

template <typename F>
int with_state(F f) {
  // The callback returns true after changing the counts and false when it only reads them.
  return board_state_with<jpegenc_state>("jpegenc.state", f);
}

bool ram(uint64_t phys, uint64_t bytes) {
  auto in = [&](uint64_t base, uint64_t size) { return phys >= base && phys + bytes <= base + size; };
  return in(BOARD_VCODEC_BASE, uint64_t{BOARD_VCODEC_MIB} << 20) || in(BOARD_FB_BASE, BOARD_FB_SIZE);
}

uint32_t word(const volatile uint32_t* regs, uint32_t offset) { return regs[offset / 4]; }

// 32 words of two 12-bit values -> 64 values in row-major coefficient order.
void quantiser(const volatile uint32_t* regs, uint32_t offset, unsigned int* out) {
  for (int m = 0; m < 32; ++m) {
    // Each word holds two values, the first in the low bits: 0xB010 gives 16, then 11.
    uint32_t w = word(regs, offset + 4 * m);
    out[2 * m] = w & 0xFFF;
    out[2 * m + 1] = (w >> 12) & 0xFFF;
  }
}

// Planes are packed without gaps, a line being as long as the plane is wide. Chroma is halved both
// ways, rounding up.
struct picture {
  const uint8_t* plane[3];
  uint32_t width, height;
};

struct coder_error {
  // Must stay the first member: coder_fail casts libjpeg's pointer to mgr back to the whole
  // coder_error.
  jpeg_error_mgr mgr;
  jmp_buf back;
};

void coder_fail(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  fprintf(stderr, "board: jpeg encoder: %s\n", text);
  // libjpeg requires that error_exit does not return; this lands in the setjmp of encode.
  longjmp(reinterpret_cast<coder_error*>(cinfo->err)->back, 1);
}

// Rows of one iMCU (8 lines) of each component, padded to whole blocks by repeating the edge.
struct band {
  std::vector<uint8_t> data[3];
  // Pointers into data, so data must not be resized once they are set.
  std::vector<JSAMPROW> rows[3];
  uint32_t width[3];
};

void fill_band(const picture& p, uint32_t top, band* b) {
  uint32_t cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  for (int c = 0; c < 3; ++c) {
    for (uint32_t r = 0; r < 8; ++r) {
      uint32_t y = std::min(top + r, p.height - 1);
      // The coded picture has full-height chroma but the source only half, so each source chroma
      // line serves two lines.
      const uint8_t* src = c == 0 ? p.plane[0] + size_t{y} * p.width : p.plane[c] + size_t{std::min(y / 2, ch - 1)} * cw;
      uint32_t n = c == 0 ? p.width : cw;
      uint8_t* dst = b->rows[c][r];
      memcpy(dst, src, n);
      memset(dst + n, src[n - 1], b->width[c] - n);
    }
  }
}

// The whole baseline file as libjpeg writes it; empty on failure.
std::vector<uint8_t> encode(const picture& p, const unsigned int* luma_q, const unsigned int* chroma_q) {
  jpeg_compress_struct cinfo;
  coder_error err;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  band b;
  // An MCU is 16 luma pixels wide because chroma is halved across: width 100 takes 7 MCUs, giving
  // 112 luma and 56 chroma samples a line.
  uint32_t mcus = (p.width + 15) / 16;
  b.width[0] = mcus * 16;
  b.width[1] = b.width[2] = mcus * 8;
  for (int c = 0; c < 3; ++c) {
    b.data[c].resize(size_t{b.width[c]} * 8);
    for (size_t r = 0; r < 8; ++r) b.rows[c].push_back(b.data[c].data() + r * b.width[c]);
  }
  // Built before setjmp, like the band, so that a longjmp skips no destructor of theirs.
  std::vector<uint8_t> file;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = coder_fail;
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    free(out);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = p.width;
  cinfo.image_height = p.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  cinfo.write_JFIF_header = FALSE;
  // Raw input bypasses libjpeg's colour conversion and downsampling, so the bands must already
  // match the sampling factors below.
  cinfo.raw_data_in = TRUE;
  // Keeps the standard Huffman tables; tables fitted to the picture would not agree with a fixed
  // header.
  cinfo.optimize_coding = FALSE;
  cinfo.restart_interval = 0;
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 1;
  for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  // Scale 100 keeps the values as given, but forcing baseline limits them to 1 to 255, so a larger
  // 12-bit value becomes 255.
  jpeg_add_quant_table(&cinfo, 0, luma_q, 100, TRUE);
  jpeg_add_quant_table(&cinfo, 1, chroma_q, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY planes[3] = {b.rows[0].data(), b.rows[1].data(), b.rows[2].data()};
  // With vertical factors of 1, one iMCU row is 8 lines, the amount each call must supply.
  for (uint32_t top = 0; top < p.height; top += 8) {
    fill_band(p, top, &b);
    jpeg_write_raw_data(&cinfo, planes, 8);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer from jpeg_mem_dest is the caller's to free, so the bytes are copied out first.
  file.assign(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return file;
}

// The entropy-coded data after the SOS segment, up to and with FF D9.
bool scan_of(const std::vector<uint8_t>& file, size_t* start) {
  // Starts past the two-byte SOI. A segment's length counts itself but not its marker, so an SOS
  // of length 12 puts the scan 14 bytes on.
  size_t i = 2;
  while (i + 4 <= file.size() && file[i] == 0xFF) {
    size_t len = size_t{file[i + 2]} << 8 | file[i + 3];
    if (file[i + 1] == 0xDA) return *start = i + 2 + len, *start < file.size();
    i += 2 + len;
  }
  return false;
}

// Bytes written at the output, 0 when the encode fails.
uint32_t run_encode(const volatile uint32_t* regs, bool fail) {
  if (fail) return 0;
  picture p{};
  uint32_t size = word(regs, SIZE);
  p.width = size >> 16;
  p.height = size & 0xFFFF;
  if (p.width == 0 || p.height == 0) return fprintf(stderr, "board: jpeg encoder: empty picture\n"), 0;
  // Chroma rounds up here: a 5x3 picture has 3x2 samples.
  uint64_t luma = uint64_t{p.width} * p.height, chroma = uint64_t{(p.width + 1) / 2} * ((p.height + 1) / 2);
  uint32_t addr[3] = {word(regs, SRC_Y), word(regs, SRC_CB), word(regs, SRC_CR)};
  for (int c = 0; c < 3; ++c) {
    if (!ram(addr[c], c == 0 ? luma : chroma))
      return fprintf(stderr, "board: jpeg encoder: plane %d at %08x outside memory\n", c, addr[c]), 0;
    p.plane[c] = static_cast<const uint8_t*>(board_mem_ptr(addr[c], c == 0 ? luma : chroma));
    if (!p.plane[c]) return 0;
  }
  unsigned int luma_q[64], chroma_q[64];
  quantiser(regs, LUMA_Q, luma_q);
  quantiser(regs, CHROMA_Q, chroma_q);
  std::vector<uint8_t> file = encode(p, luma_q, chroma_q);
  size_t start = 0;
  if (file.empty() || !scan_of(file, &start)) return 0;
  uint32_t coded = static_cast<uint32_t>(file.size() - start);
  // CODED_SIZE counts units of 16 bytes, so 1000 bytes become 1008, reported as 63. The limit is
  // checked against the padded size because the zero fill is written too.
  uint32_t padded = (coded + 15) & ~15u;
  uint32_t out_phys = word(regs, OUT_ADDR), limit = (word(regs, OUT_LIMIT) & 0xFFFF) * 1024u;
  if (padded > limit || !ram(out_phys, padded))
    return fprintf(stderr, "board: jpeg encoder: %u bytes do not fit the output at %08x\n", padded, out_phys), 0;
  uint8_t* dst = static_cast<uint8_t*>(board_mem_ptr(out_phys, padded));
  if (!dst) return 0;
  memcpy(dst, file.data() + start, coded);
  memset(dst + coded, 0, padded - coded);
  return padded;
}

void encoder_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  *reg = value;
  if (phys != conBase + START || (value & 0xF) != 1) return;
  volatile uint32_t* regs = reg - START / 4;
  regs[STATUS / 4] = regs[STATUS / 4] & ~1u;
  // A stalled encode leaves done clear and touches neither the coded size nor the counts.
  if (board_knob_on("jpegenc", "stall")) return;
  uint32_t bytes = run_encode(regs, board_knob_on("jpegenc", "failure"));
  // The size is stored before done is set, so a poller that sees done finds the new size. A failed
  // encode also sets done, with size 0.
  regs[CODED_SIZE / 4] = bytes / 16;
  regs[STATUS / 4] = regs[STATUS / 4] | 1u;
  with_state([&](jpegenc_state& s) {
    ++(bytes ? s.counts.encoded : s.counts.failed);
    return true;
  });
}

constexpr board_reg_window conEncoder = {"jpegenc", conBase, conWindow, nullptr, encoder_write};
BOARD_REG_WINDOW(conEncoder)

}  // namespace

int board_jpegenc_set_stall(bool on) { return board_knob_set_on("jpegenc", "stall", on); }

int board_jpegenc_set_failure(bool on) { return board_knob_set_on("jpegenc", "failure", on); }

int board_jpegenc_counts_get(board_jpegenc_counts* out) {
  return with_state([&](jpegenc_state& s) { return *out = s.counts, false; });
}
