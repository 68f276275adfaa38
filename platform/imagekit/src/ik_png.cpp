// PNG over libpng: every colour type expanded to 8-bit RGBA, rows placed at the output size
// with their true alpha. The decoder state lives here from the init to the last row, an
// error, or the next init.
#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

#include "ik_common.h"

namespace {

constexpr uint32_t conBandRows = 16;
// The most state init will ask the caller for, in bytes. An interlaced 8192 x 8192 picture at 4
// bytes a pixel comes to exactly this and still passes the size check.
constexpr uint64_t conMaxState = 256ull << 20;

struct png_decode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Borrowed, not copied: the caller's call record and file must outlive the last step.
  SOCXXX_PNG_CALL* call = nullptr;
  FILE* file = nullptr;
  uint32_t w = 0, h = 0, out_w = 0, out_h = 0, next_src = 0;
  size_t rowbytes = 0;
  bool interlaced = false, image_read = false;
  std::vector<uint32_t> cols;
  std::vector<png_bytep> rows;  // an interlaced picture's rows in the state buffer
  ~png_decode() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};
std::unique_ptr<png_decode> g_png;

void read_data(png_structp png, png_bytep out, size_t n) {
  png_decode* d = static_cast<png_decode*>(png_get_io_ptr(png));
  // png_error does not return; it goes through fail to the setjmp of init or decode_step.
  if (d->call->read(out, 1, n, d->file) != n) png_error(png, "short read");
}

void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warn(png_structp, png_const_charp) {}

int init(SOCXXX_PNG_PARAM* param, SOCXXX_PNG_CALL* call) {
  g_png.reset();
  if (!param || !call || !call->read || !param->file) return -1;
  if (!ik_side_ok(param->out_width) || !ik_side_ok(param->out_height)) return -1;
  auto d = std::make_unique<png_decode>();
  d->call = call;
  d->file = param->file;
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
  if (!d->png || !(d->info = png_create_info_struct(d->png))) return -1;
  if (setjmp(png_jmpbuf(d->png))) return -1;
  // Set before png_read_info so that an oversized header is rejected while it is being read.
  png_set_user_limits(d->png, SOCXXX_MAX_SIDE, SOCXXX_MAX_SIDE);
  png_set_read_fn(d->png, d.get(), read_data);
  png_read_info(d->png, d->info);
  png_uint_32 w = png_get_image_width(d->png, d->info), h = png_get_image_height(d->png, d->info);
  if (!ik_side_ok(long(w)) || !ik_side_ok(long(h))) return -1;
  int type = png_get_color_type(d->png, d->info), depth = png_get_bit_depth(d->png, d->info);
  bool trns = png_get_valid(d->png, d->info, PNG_INFO_tRNS) != 0;
  bool alpha = (type & PNG_COLOR_MASK_ALPHA) || trns;
  // From here each colour type is brought to four 8-bit channels. An opaque palette picture
  // becomes RGB and then gets a 0xFF filler as alpha; 16-bit grey with alpha is cut to 8 bits and
  // its grey tripled, with no filler.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d->png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
  if (trns) png_set_tRNS_to_alpha(d->png);
  if (depth == 16) png_set_strip_16(d->png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d->png);
  if (!alpha) png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
  // More than one pass means interlaced. This and the transforms above must come before
  // png_read_update_info, which works out the row size they lead to.
  d->interlaced = png_set_interlace_handling(d->png) > 1;
  png_read_update_info(d->png, d->info);
  d->rowbytes = png_get_rowbytes(d->png, d->info);
  if (d->rowbytes < size_t(w) * 4) return -1;
  // Interlaced passes fill in rows bit by bit, so the whole picture must be held; otherwise one
  // row is reused. At 100 x 80 that is 32000 bytes against 400.
  uint64_t state = d->interlaced ? uint64_t{d->rowbytes} * h : d->rowbytes;
  if (state > conMaxState) return -1;
  d->w = w, d->h = h;
  d->out_w = uint32_t(param->out_width), d->out_h = uint32_t(param->out_height);
  d->cols = ik_nearest(w, d->out_w);
  param->width = int(w);
  param->height = int(h);
  param->alpha = alpha ? 1 : 0;
  param->state_size = int(state);
  g_png = std::move(d);
  return 0;
}

void emit_row(png_decode* d, const uint8_t* row, uint32_t sy) {
  uint32_t first, last;
  ik_rows_of(sy, d->h, d->out_h, &first, &last);
  for (uint32_t oy = first; oy < last; ++oy)
    for (uint32_t x = 0; x < d->out_w; ++x) {
      const uint8_t* p = row + size_t(d->cols[x]) * 4;
      d->call->sink(p[0], p[1], p[2], p[3], int(oy * d->out_w + x), int(x), int(oy), 1);
    }
}

int decode_step(void* state_word) {
  png_decode* d = g_png.get();
  // The step must pass the address of the state field in the very call record given to init. The
  // caller fills that field after init, once state_size is known. A mismatch drops the decode.
  if (!d || state_word != &d->call->state || !d->call->state || !d->call->sink) return g_png.reset(), -1;
  ik_slow();
  uint8_t* state = static_cast<uint8_t*>(d->call->state);
  // Built on the first step, because the state buffer does not exist yet during init.
  if (d->interlaced && d->rows.empty()) {
    d->rows.resize(d->h);
    for (uint32_t y = 0; y < d->h; ++y) d->rows[y] = state + size_t(y) * d->rowbytes;
  }
  // Armed again on each step, as the frame init armed has returned.
  if (setjmp(png_jmpbuf(d->png))) return g_png.reset(), -1;
  long broken = ik_png_error_row();
  // The first step reads the entire interlaced picture; later steps only place rows from the
  // buffer.
  if (d->interlaced && !d->image_read) {
    png_read_image(d->png, d->rows.data());
    d->image_read = true;
  }
  uint32_t first, last;
  ik_rows_of(d->next_src, d->h, d->out_h, &first, &last);
  // Counted in output rows. A 48-row picture at its own size takes three steps: rows 0-15 and
  // 16-31 return 1, rows 32-47 return 0.
  uint32_t band_end = first + conBandRows;  // trailing rows that show nothing are read too
  while (d->next_src < d->h) {
    ik_rows_of(d->next_src, d->h, d->out_h, &first, &last);
    if (first >= band_end) break;
    // The row set by the knob fails before it is read or placed, so the rows above it have already
    // reached the sink. A negative value turns this off.
    if (broken >= 0 && d->next_src == uint32_t(broken)) return g_png.reset(), -1;
    const uint8_t* row = state + (d->interlaced ? size_t(d->next_src) * d->rowbytes : 0);
    if (!d->interlaced) png_read_row(d->png, state, nullptr);
    emit_row(d, row, d->next_src);
    ++d->next_src;
  }
  if (d->next_src < d->h) return 1;
  g_png.reset();
  return 0;
}

}  // namespace

// op 0 takes the parameters and the call record; op 1 takes the address of the state word. A step
// returns 1 for more, 0 when done and -1 on error.
int SOCXXX_PNG_Decode(int op, void* arg1, void* arg2, void*) {
  if (op == 0) return init(static_cast<SOCXXX_PNG_PARAM*>(arg1), static_cast<SOCXXX_PNG_CALL*>(arg2));
  if (op == 1) return decode_step(arg1);
  return -1;
}

// Measures the whole file wherever the position stands, then puts the position back. 0 stands for
// a failure too.
long TC_PngLength(FILE* file) {
  if (!file) return 0;
  long at = ftell(file);
  if (at < 0 || fseek(file, 0, SEEK_END) != 0) return 0;
  long end = ftell(file);
  fseek(file, at, SEEK_SET);
  return end < 0 ? 0 : end;
}
