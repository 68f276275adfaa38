// BMP by hand: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields, bottom-up
// or top-down, rows read through the caller's functions and placed at the output size. Every
// header field is checked before use; a palette index outside the palette shows black.
#include <climits>
#include <cstring>

#include "ik_common.h"

namespace {

// Output rows delivered by one SOCXXX_BMP_Decode call at most.
constexpr uint32_t conBandRows = 16;

struct bitfield {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
};

// State of the one open picture. SOCXXX_BMP_Init replaces it whole, so a second open ends the
// decode before it.
struct bmp_decode {
  FILE* file = nullptr;
  SOCXXX_READ read = nullptr;
  int64_t pos = 0;        // bytes from the position the open started at
  uint32_t data_at = 0;
  uint32_t w = 0, h = 0, bits = 0, stride = 0, out_w = 0, out_h = 0, next_out = 0;
  bool top_down = false, fields = false;
  bitfield field[3];
  uint32_t palette[256] = {};
  uint32_t colours = 0;
  // File row now held in the caller's line buffer, -1 for none. Enlarged pictures reuse it, so the
  // caller must pass the same untouched buffer to successive Decode calls.
  int64_t row_in_buf = -1;
  std::vector<uint32_t> cols;
};
bmp_decode g_bmp;
SOCXXX_BMP_INFO g_bmp_info;

// Little-endian value of n bytes, at most 4: 36 04 (hex) gives 0x0436.
uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// Forward reads go through here to keep pos in step with the stream. After a short read pos is not
// advanced, so callers give up.
bool take(uint8_t* out, size_t n) {
  if (g_bmp.read(out, 1, n, g_bmp.file) != n) return false;
  g_bmp.pos += int64_t(n);
  return true;
}

// Moves forward by reading, since the open is given no seek function; a target already passed
// gives false.
bool skip_to(int64_t at) {
  while (g_bmp.pos < at) {
    uint8_t junk[256];
    size_t n = size_t(std::min<int64_t>(at - g_bmp.pos, int64_t(sizeof junk)));
    if (!take(junk, n)) return false;
  }
  return g_bmp.pos == at;
}

// 0x03E0 gives shift 5 and bits 5. A zero mask returns early, as the search for its lowest set bit
// would never end properly.
bitfield field_of(uint32_t mask) {
  bitfield f{mask, 0, 0};
  if (!mask) return f;
  while (!(mask >> f.shift & 1)) ++f.shift;
  while (f.shift + f.bits < 32 && (mask >> (f.shift + f.bits) & 1)) ++f.bits;
  return f;
}

// Scales a channel to 0..255: five bits of 16 give 16 * 255 / 31 = 131. Wider fields keep their
// top eight bits, and an absent one is 0.
int channel(uint32_t v, const bitfield& f) {
  if (!f.bits) return 0;
  uint32_t c = (v & f.mask) >> f.shift;
  if (f.bits >= 8) return int(c >> (f.bits - 8));
  return int((c * 255u) / ((1u << f.bits) - 1));
}

// The pixel at column sx of the row, as 0x00RRGGBB.
uint32_t pixel(const uint8_t* row, uint32_t sx) {
  const bmp_decode& b = g_bmp;
  switch (b.bits) {
    case 1: case 4: case 8: {
      // Pixels are packed from the high bit down: at 4 bits, column 3 starts at bit 12, which is
      // the low half of row[1].
      uint32_t bit = sx * b.bits, index = (row[bit / 8] >> (8 - b.bits - bit % 8)) & ((1u << b.bits) - 1);
      return index < b.colours ? b.palette[index] : 0;
    }
    case 16: case 32: {
      uint32_t v = le(row + size_t(sx) * (b.bits / 8), int(b.bits / 8));
      return uint32_t(channel(v, b.field[0])) << 16 | uint32_t(channel(v, b.field[1])) << 8 | uint32_t(channel(v, b.field[2]));
    }
    default: {
      const uint8_t* p = row + size_t(sx) * 3;
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
}

SOCXXX_BMP_INFO* open_bmp(FILE* file, SOCXXX_READ read, int out_h, int out_w) {
  g_bmp = bmp_decode{};
  g_bmp_info = SOCXXX_BMP_INFO{};
  if (!file || !read || !ik_side_ok(out_w) || !ik_side_ok(out_h)) return nullptr;
  g_bmp.file = file;
  g_bmp.read = read;
  uint8_t head[14 + 124] = {};
  // 18 bytes are the 14-byte file header and the info header's own size field, hence the header -
  // 4 bytes read later.
  if (!take(head, 18) || head[0] != 'B' || head[1] != 'M') return nullptr;
  uint32_t data_at = le(head + 10, 4), header = le(head + 14, 4);
  // Besides choosing known layouts, this bounds the next read: the largest size, 124, just fits
  // head.
  if (header != 12 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return nullptr;
  if (!take(head + 18, header - 4)) return nullptr;
  const uint8_t* h = head + 14;
  int64_t w, ht;
  uint32_t bits, compression = 0, used = 0;
  if (header == 12) {
    w = le(h + 4, 2), ht = le(h + 6, 2), bits = le(h + 10, 2);
  } else {
    w = int32_t(le(h + 4, 4)), ht = int32_t(le(h + 8, 4)), bits = le(h + 14, 2);
    compression = le(h + 16, 4), used = le(h + 32, 4);
  }
  bool top_down = ht < 0;
  // ht is 64 bits wide, so negating the lowest 32-bit height cannot overflow before the range
  // check.
  if (top_down) ht = -ht;
  if (!ik_side_ok(long(w)) || !ik_side_ok(long(ht))) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return nullptr;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == 3) {
    uint8_t m[12];
    // With a 40-byte header the masks follow it in the stream; longer headers already hold them at
    // offset 40.
    if (header == 40) {
      if (!take(m, 12)) return nullptr;
    } else {
      memcpy(m, h + 40, 12);
    }
    for (int i = 0; i < 3; ++i) masks[i] = le(m + 4 * i, 4);
  }
  for (int i = 0; i < 3; ++i) g_bmp.field[i] = field_of(masks[i]);
  if (bits <= 8) {
    uint32_t entry = header == 12 ? 3 : 4, max = 1u << bits;
    uint32_t count = used && used < max ? used : max;
    // Only the entries that lie before the pixel data.
    if (data_at < g_bmp.pos) return nullptr;
    // With data_at 62 and pos 54, two 4-byte entries remain. Reading more would run into the
    // pixels, and skip_to cannot go back.
    count = uint32_t(std::min<int64_t>(count, (int64_t(data_at) - g_bmp.pos) / entry));
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t e[4];
      if (!take(e, entry)) return nullptr;
      g_bmp.palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    g_bmp.colours = count;
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, stored in 12 bytes.
  uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
  if (stride > INT_MAX / 2) return nullptr;
  if (!skip_to(data_at)) return nullptr;
  g_bmp.data_at = data_at;
  g_bmp.w = uint32_t(w), g_bmp.h = uint32_t(ht), g_bmp.bits = bits, g_bmp.stride = uint32_t(stride);
  g_bmp.top_down = top_down;
  // out_h stays 0 until the checks have passed, so Decode after a failed open returns 0 at once.
  g_bmp.out_w = uint32_t(out_w), g_bmp.out_h = uint32_t(out_h);
  g_bmp.cols = ik_nearest(g_bmp.w, g_bmp.out_w);
  g_bmp_info.bits = int(bits);
  g_bmp_info.compression = int(compression);
  g_bmp_info.top_down = top_down ? 1 : 0;
  g_bmp_info.colours = int(g_bmp.colours);
  g_bmp_info.width = int(w);
  g_bmp_info.height = int(ht);
  g_bmp_info.out_width = out_w;
  g_bmp_info.out_height = out_h;
  // Rounded up: a stride of 12 gives 2 units. The caller's buffer must hold a whole stride.
  g_bmp_info.line_units = int((stride + 7) / 8);
  return &g_bmp_info;
}

// Reads file row r into the line buffer (seeking there from where the reads stand).
bool read_row(SOCXXX_SEEK seek, uint8_t* line, uint32_t r) {
  bmp_decode& b = g_bmp;
  if (b.row_in_buf == int64_t(r)) return true;
  int64_t at = int64_t(b.data_at) + int64_t(r) * b.stride;
  if (at != b.pos) {
    // The seek is relative to pos. Reading bottom-up at full size steps back two strides per row,
    // while top-down rows follow on without a seek.
    if (seek(b.file, long(at - b.pos), SEEK_CUR) != 0) return false;
    b.pos = at;
  }
  if (!take(line, b.stride)) return false;
  b.row_in_buf = r;
  return true;
}

}  // namespace

SOCXXX_BMP_INFO* SOCXXX_BMP_Init(FILE* file, SOCXXX_READ read, int out_height, int out_width) {
  return open_bmp(file, read, out_height, out_width);
}

int SOCXXX_BMP_Decode(SOCXXX_SEEK seek, SOCXXX_SINK sink, void* line_buf) {
  bmp_decode& b = g_bmp;
  if (!b.file || !seek || !sink || !line_buf || b.next_out >= b.out_h) return 0;
  ik_slow();
  uint8_t* line = static_cast<uint8_t*>(line_buf);
  uint32_t band_end = std::min(b.next_out + conBandRows, b.out_h);
  for (; b.next_out < band_end; ++b.next_out) {
    // For 100 source rows shown on 50, output row 10 takes picture row 20, which is file row 79
    // when stored bottom-up.
    uint32_t oy = b.next_out, sy = uint32_t(uint64_t{oy} * b.h / b.out_h);
    if (!read_row(seek, line, b.top_down ? sy : b.h - 1 - sy)) {
      b.next_out = b.out_h;  // a broken file: the rows not reached stay as they were
      return 0;
    }
    for (uint32_t x = 0; x < b.out_w; ++x) {
      uint32_t p = pixel(line, b.cols[x]);
      sink(int(p >> 16), int(p >> 8 & 0xFF), int(p & 0xFF), 255, int(oy * b.out_w + x), int(x), int(oy), 1);
    }
  }
  return b.next_out < b.out_h ? 1 : 0;
}
