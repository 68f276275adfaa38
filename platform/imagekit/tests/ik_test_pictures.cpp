// Test pictures written by the image libraries' encoders (PNG, GIF) or by hand (BMP).
#include "ik_test_pictures.h"

#include <gif_lib.h>
#include <png.h>

static void put(png_structp png, png_bytep data, size_t n) {
  bytes* out = static_cast<bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
static void flush(png_structp) {}

// w x h RGBA: red rising with x, alpha rising with y; or an RGB picture, optionally interlaced.
bytes make_png(int w, int h, bool alpha, bool interlaced) {
  bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, put, flush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int n = alpha ? 4 : 3;
  std::vector<bytes> rows(size_t(h), bytes(size_t(w) * size_t(n)));
  std::vector<png_bytep> ptrs;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rows[size_t(y)].data() + size_t(x) * size_t(n);
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = 40;
      p[2] = 200;
      if (alpha) p[3] = uint8_t(y * 255 / (h - 1));
    }
    ptrs.push_back(rows[size_t(y)].data());
  }
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

static int put(GifFileType* gif, const GifByteType* data, int n) {
  bytes* out = static_cast<bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// An 8 x 8 screen, colours 0 black, 1 red, 2 blue, 3 green; index 0 transparent where asked.
bytes make_gif(const std::vector<frame>& frames) { return make_gif(8, 8, frames); }

bytes make_gif(int width, int height, const std::vector<frame>& frames) {
  bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, put, &err);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  for (const frame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent_every ? 0 : -1};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, false, nullptr);
    std::vector<GifPixelType> line(size_t(f.w));
    for (int y = 0; y < f.h; ++y) {
      for (int x = 0; x < f.w; ++x)
        line[size_t(x)] = GifPixelType(f.transparent_every && (x % f.transparent_every == 0) ? 0 : f.colour);
      EGifPutLine(gif, line.data(), f.w);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

static void le(bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A w x h BMP (24 or 8 bits): the top row red, the rest green; 8-bit with a 2-entry palette and
// one index outside it in the last column.
bytes make_bmp(int w, int h, int bits, bool top_down) {
  uint32_t stride = (uint32_t(w) * uint32_t(bits) + 31) / 32 * 4;
  uint32_t palette = bits == 8 ? 2 * 4 : 0, data = 14 + 40 + palette;
  bytes b = {'B', 'M'};
  le(b, data + stride * uint32_t(h), 4);
  le(b, 0, 4);
  le(b, data, 4);
  le(b, 40, 4);
  le(b, uint32_t(w), 4);
  le(b, uint32_t(top_down ? -h : h), 4);
  le(b, 1, 2);
  le(b, uint32_t(bits), 2);
  le(b, 0, 4);
  le(b, stride * uint32_t(h), 4);
  le(b, 2835, 4), le(b, 2835, 4);
  le(b, bits == 8 ? 2 : 0, 4);
  le(b, 0, 4);
  if (bits == 8) b.insert(b.end(), {0, 0, 255, 0, 0, 255, 0, 0});  // red, green
  for (int row = 0; row < h; ++row) {
    int y = top_down ? row : h - 1 - row;  // the picture row this file row holds
    bytes line(stride, 0);
    for (int x = 0; x < w; ++x) {
      bool red = y == 0;
      if (bits == 8) line[size_t(x)] = x == w - 1 ? 200 : red ? 0 : 1;
      else {
        line[size_t(x) * 3 + 1] = red ? 0 : 255;
        line[size_t(x) * 3 + 2] = red ? 255 : 0;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

void put16(bytes& b, uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void put32(bytes& b, uint32_t v) { put16(b, v >> 16), put16(b, v & 0xFFFF); }
void le16(bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void le32(bytes& b, uint32_t v) { le16(b, v & 0xFFFF), le16(b, v >> 16); }

// One segment: marker, length, payload.
bytes segment(int marker, const bytes& payload) {
  bytes s = {0xFF, uint8_t(marker)};
  put16(s, uint32_t(payload.size() + 2));
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// A little-endian EXIF payload: IFD0 -> EXIF sub-directory (pixel dimensions), IFD1 with the
// thumbnail (its declared length may run past the data).
bytes exif_payload(int px, int py, const bytes& thumb, uint32_t declared_len) {
  bytes t = {'I', 'I'};
  le16(t, 42);
  le32(t, 8);
  // IFD0 at 8: one entry (EXIF pointer), link to IFD1.
  uint32_t ifd0 = 8, sub = ifd0 + 2 + 12 + 4, ifd1 = sub + 2 + 24 + 4, thumb_at = ifd1 + 2 + 24 + 4;
  le16(t, 1);
  le16(t, 0x8769), le16(t, 4), le32(t, 1), le32(t, sub);
  le32(t, ifd1);
  le16(t, 2);
  le16(t, 0xA002), le16(t, 4), le32(t, 1), le32(t, uint32_t(px));
  le16(t, 0xA003), le16(t, 3), le32(t, 1), le32(t, uint32_t(py));
  le32(t, 0);
  le16(t, 2);
  le16(t, 0x0201), le16(t, 4), le32(t, 1), le32(t, thumb_at);
  le16(t, 0x0202), le16(t, 4), le32(t, 1), le32(t, declared_len);
  le32(t, 0);
  t.insert(t.end(), thumb.begin(), thumb.end());
  bytes p = {'E', 'x', 'i', 'f', 0, 0};
  p.insert(p.end(), t.begin(), t.end());
  return p;
}

// The picture with the segments put right after its SOI.
bytes with_segments(const bytes& jpeg, const bytes& segs) {
  bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segs.begin(), segs.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}
