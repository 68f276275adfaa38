// GIF over giflib, frame by frame: each frame is read a line at a time and composited at the
// output size into a canvas in the caller's heap (with its disposal and transparency), then
// copied out as RGB565. Frame rectangles are clipped to the screen; an index outside the colour
// map is left transparent.
#include <cstring>

#include <gif_lib.h>

#include "ik_common.h"

namespace {

struct gif_decode {
  GifFileType* gif = nullptr;
  SOCXXX_GIF_INIT init{};
  uint16_t* canvas = nullptr;  // out_w x out_h, then the saved copy for disposal 3
  uint16_t* saved = nullptr;
  uint32_t out_w = 0, out_h = 0, screen_w = 0, screen_h = 0;
  int frame = 0;
  bool ended = false;
  // What the previous frame asks to be done before the next one is drawn.
  int dispose = 0;
  uint32_t rect[4] = {};  // output-space x0, y0, x1, y1
  // The graphics control of the frame to come.
  int delay = 0, transparent = -1, disposal = 0;
  std::vector<uint32_t> cols, rows;
  std::vector<GifPixelType> line;
};
gif_decode g_gif;

void close_gif() {
  if (g_gif.gif) {
    int err = 0;
    DGifCloseFile(g_gif.gif, &err);
  }
  g_gif = gif_decode{};
}

int read_bytes(GifFileType* gif, GifByteType* out, int n) {
  const SOCXXX_GIF_INIT* init = static_cast<const SOCXXX_GIF_INIT*>(gif->UserData);
  return n <= 0 ? 0 : int(init->read(out, 1, size_t(n), init->file));
}

uint16_t rgb565(const GifColorType& c) { return uint16_t((c.Red & 0xF8) << 8 | (c.Green & 0xFC) << 3 | c.Blue >> 3); }

// The output span [first, last) that screen span [from, to) covers (of total screen, out positions).
void span(uint32_t from, uint32_t to, uint32_t screen, uint32_t out, uint32_t* first, uint32_t* last) {
  uint32_t f0, l0, f1, l1;
  ik_rows_of(from, screen, out, &f0, &l0);
  ik_rows_of(to - 1, screen, out, &f1, &l1);
  *first = f0;
  *last = l1;
}

void apply_disposal() {
  gif_decode& g = g_gif;
  if (g.dispose == 2) {
    for (uint32_t y = g.rect[1]; y < g.rect[3]; ++y)
      for (uint32_t x = g.rect[0]; x < g.rect[2]; ++x) g.canvas[size_t(y) * g.out_w + x] = 0;
  } else if (g.dispose == 3) {
    memcpy(g.canvas, g.saved, size_t(g.out_w) * g.out_h * 2);
  }
  g.dispose = 0;
}

// Reads one image record into the canvas; false when it is broken.
bool draw_frame() {
  gif_decode& g = g_gif;
  if (DGifGetImageDesc(g.gif) == GIF_ERROR) return false;
  const GifImageDesc& d = g.gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : g.gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0) return false;
  apply_disposal();
  if (g.disposal == 3) memcpy(g.saved, g.canvas, size_t(g.out_w) * g.out_h * 2);
  // The rectangle clipped to the screen, in screen and output space.
  uint32_t x0 = uint32_t(std::min(d.Left, int(g.screen_w))), y0 = uint32_t(std::min(d.Top, int(g.screen_h)));
  uint32_t x1 = uint32_t(std::min<int64_t>(int64_t(d.Left) + d.Width, g.screen_w));
  uint32_t y1 = uint32_t(std::min<int64_t>(int64_t(d.Top) + d.Height, g.screen_h));
  uint32_t ox0 = 0, ox1 = 0, oy0 = 0, oy1 = 0;
  if (x1 > x0 && y1 > y0) {
    span(x0, x1, g.screen_w, g.out_w, &ox0, &ox1);
    span(y0, y1, g.screen_h, g.out_h, &oy0, &oy1);
  }
  g.line.resize(size_t(d.Width));
  static constexpr int conPassStart[4] = {0, 4, 2, 1}, conPassStep[4] = {8, 8, 4, 2};
  int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int r = d.Interlace ? conPassStart[pass] : 0; r < d.Height; r += d.Interlace ? conPassStep[pass] : 1) {
      if (DGifGetLine(g.gif, g.line.data(), d.Width) == GIF_ERROR) return false;
      int64_t sy = int64_t(d.Top) + r;
      if (sy < y0 || sy >= y1) continue;
      uint32_t first, last;
      ik_rows_of(uint32_t(sy), g.screen_h, g.out_h, &first, &last);
      for (uint32_t oy = first; oy < last; ++oy)
        for (uint32_t ox = ox0; ox < ox1; ++ox) {
          int64_t sx = int64_t(g.cols[ox]) - d.Left;
          if (sx < 0 || sx >= d.Width) continue;
          int index = g.line[size_t(sx)];
          if (index == g.transparent || index >= map->ColorCount) continue;
          g.canvas[size_t(oy) * g.out_w + ox] = rgb565(map->Colors[index]);
        }
    }
  g.dispose = g.disposal;
  g.rect[0] = ox0, g.rect[1] = oy0, g.rect[2] = ox1, g.rect[3] = oy1;
  return true;
}

void read_control(int code, const GifByteType* ext) {
  if (code != GRAPHICS_EXT_FUNC_CODE || !ext) return;
  GraphicsControlBlock gcb;
  if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) != GIF_OK) return;
  g_gif.delay = gcb.DelayTime;
  g_gif.transparent = gcb.TransparentColor;
  g_gif.disposal = gcb.DisposalMode;
}

bool skip_extension() {
  int code = 0;
  GifByteType* ext = nullptr;
  if (DGifGetExtension(g_gif.gif, &code, &ext) == GIF_ERROR) return false;
  read_control(code, ext);
  while (ext)
    if (DGifGetExtensionNext(g_gif.gif, &ext) == GIF_ERROR) return false;
  return true;
}

}  // namespace

int SOCXXX_GIFDEC_GetHeapSize(int width, int height, int) {
  if (!ik_side_ok(width) || !ik_side_ok(height)) return 0;
  uint64_t bytes = uint64_t(width) * uint64_t(height) * 2 * 2;
  return bytes > INT32_MAX ? 0 : int(bytes);
}

void* SOCXXX_GIFDEC_Init(SOCXXX_GIF_INIT* init, SOCXXX_GIF_INFO* info) {
  close_gif();
  if (!init || !info || !init->file || !init->read || !init->heap || init->format != SOCXXX_GIF_RGB565) return nullptr;
  int need = SOCXXX_GIFDEC_GetHeapSize(init->width, init->height, init->format);
  if (need == 0 || init->heap_size < need) return nullptr;
  gif_decode& g = g_gif;
  g.init = *init;
  int err = 0;
  g.gif = DGifOpen(&g.init, read_bytes, &err);
  if (!g.gif) return close_gif(), nullptr;
  if (!ik_side_ok(g.gif->SWidth) || !ik_side_ok(g.gif->SHeight)) return close_gif(), nullptr;
  g.screen_w = uint32_t(g.gif->SWidth), g.screen_h = uint32_t(g.gif->SHeight);
  g.out_w = uint32_t(init->width), g.out_h = uint32_t(init->height);
  g.canvas = static_cast<uint16_t*>(init->heap);
  g.saved = g.canvas + size_t(g.out_w) * g.out_h;
  memset(g.canvas, 0, size_t(g.out_w) * g.out_h * 2);
  g.cols = ik_nearest(g.screen_w, g.out_w);
  *info = SOCXXX_GIF_INFO{int(g.screen_w), int(g.screen_h), 0, 0};
  return &g_gif;
}

int SOCXXX_GIFDEC_Decode(void* handle, SOCXXX_GIF_OUTPUT* output, SOCXXX_GIF_DEC_OUT* dec_out) {
  gif_decode& g = g_gif;
  if (!handle || handle != &g_gif || !g.gif || !output || !output->out || !dec_out) return SOCXXX_GIF_ERROR;
  if (g.ended) return close_gif(), SOCXXX_GIF_END;
  ik_slow();
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(g.gif, &type) == GIF_ERROR) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!skip_extension()) break;
      continue;
    }
    if (type == TERMINATE_RECORD_TYPE) return close_gif(), SOCXXX_GIF_END;
    if (type != IMAGE_DESC_RECORD_TYPE) break;
    bool broken = g.frame == ik_gif_error_frame();
    if (!draw_frame() || broken) break;
    memcpy(output->out, g.canvas, size_t(g.out_w) * g.out_h * 2);
    *dec_out = SOCXXX_GIF_DEC_OUT{g.frame, int(g.rect[0]), int(g.rect[1]), int(g.rect[2] - g.rect[0]),
                                  int(g.rect[3] - g.rect[1]), g.delay, {0, 0}};
    ++g.frame;
    g.delay = 0, g.transparent = -1, g.disposal = 0;
    return SOCXXX_GIF_FRAME;
  }
  // A broken frame: reported once; the stream cannot be trusted after it, so the next call ends.
  g.ended = true;
  return SOCXXX_GIF_ERROR;
}
