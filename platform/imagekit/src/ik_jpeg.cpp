// Software JPEG over libjpeg-turbo: YCbCr rows at a reduced DCT scale, then placed at the
// output size. A corrupt stream ends the decode early through the error manager's longjmp.
#include <csetjmp>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "ik_common.h"

namespace {

constexpr size_t conReadChunk = 4096;
constexpr uint32_t conBandRows = 16;

struct jpeg_reader {
  // Kept as the first member so that d->src, which points at pub, can be cast back to the whole
  // jpeg_reader in the callbacks.
  jpeg_source_mgr pub;
  FILE* file;
  SOCXXX_READ read;
  JOCTET buf[conReadChunk];
};

struct jpeg_failure {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg requires error_exit not to return. The jump lands in the setjmp of the entry point now
// running, which is why Decode has to arm it again: the frame Init2 armed is gone by then.
void fail_exit(j_common_ptr c) { longjmp(reinterpret_cast<jpeg_failure*>(c->err)->jump, 1); }
void quiet(j_common_ptr) {}

void init_source(j_decompress_ptr) {}
boolean fill_input(j_decompress_ptr d) {
  jpeg_reader* r = reinterpret_cast<jpeg_reader*>(d->src);
  size_t n = r->read(r->buf, 1, conReadChunk, r->file);
  if (n == 0) {  // a stream cut short: an end marker lets libjpeg finish what it has
    r->buf[0] = 0xFF;
    r->buf[1] = JPEG_EOI;
    n = 2;
  }
  r->pub.next_input_byte = r->buf;
  r->pub.bytes_in_buffer = n;
  return TRUE;
}
void skip_input(j_decompress_ptr d, long count) {
  jpeg_reader* r = reinterpret_cast<jpeg_reader*>(d->src);
  while (count > 0) {
    // A skip may run past the buffer: with 1000 bytes left and count 5000, it drops 1000, refills,
    // then drops 4000 of the next 4096. At the end of the file each refill still gives two bytes,
    // so the loop ends.
    if (r->pub.bytes_in_buffer == 0) fill_input(d);
    size_t step = std::min<size_t>(size_t(count), r->pub.bytes_in_buffer);
    r->pub.next_input_byte += step;
    r->pub.bytes_in_buffer -= step;
    count -= long(step);
  }
}
void term_source(j_decompress_ptr) {}

// One decompressor over the caller's read function; destroyed with the record.
struct jpeg_session {
  jpeg_decompress_struct d{};
  jpeg_failure err{};
  jpeg_reader src{};
  bool created = false;
  ~jpeg_session() {
    if (created) jpeg_destroy_decompress(&d);
  }
  void create(FILE* file, SOCXXX_READ read) {
    // The error manager goes in first because creating the decompressor can already report through
    // it. The source goes in after, since jpeg_create_decompress clears the rest of the struct.
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = fail_exit;
    err.pub.output_message = quiet;
    jpeg_create_decompress(&d);
    created = true;
    src.pub = {nullptr, 0, init_source, fill_input, skip_input, jpeg_resync_to_restart, term_source};
    src.file = file;
    src.read = read;
    d.src = &src.pub;
  }
};

// The decode in progress (one at a time).
struct jpeg_decode {
  jpeg_session s;
  // next_out is the first output row not yet sent to the sink.
  uint32_t out_w = 0, out_h = 0, src_row = 0, next_out = 0;
  std::vector<uint32_t> cols;
};
std::unique_ptr<jpeg_decode> g_jpeg;

bool header(jpeg_session& s) {
  if (jpeg_read_header(&s.d, TRUE) != JPEG_HEADER_OK) return false;
  return ik_side_ok(long(s.d.image_width)) && ik_side_ok(long(s.d.image_height));
}

// The smallest DCT scale (M/8) that still gives at least the output size.
unsigned scale_for(unsigned src, unsigned out) {
  // For 320 to 100, m = 2 gives 80, too small, and m = 3 gives 120, so 3. Enlarging falls through
  // to 8, the full size.
  for (unsigned m = 1; m < 8; ++m)
    if ((uint64_t{src} * m + 7) / 8 >= out) return m;
  return 8;
}

}  // namespace

int SOCXXX_JPEGDEC_Init(FILE* file, int, int, SOCXXX_JPEG_INFO* info, SOCXXX_READ read) {
  if (!file || !info || !read) return 1;
  jpeg_session s;
  if (setjmp(s.err.jump)) return 1;
  s.create(file, read);
  if (!header(s)) return 1;
  info->width = int(s.d.image_width);
  info->height = int(s.d.image_height);
  info->progressive = s.d.progressive_mode ? 1 : 0;
  return 0;
}

int SOCXXX_JPEGDEC_Init2(FILE* file, int out_w, int out_h, void*, SOCXXX_JPEG_INFO* info, SOCXXX_READ read) {
  // Dropped before the checks, so a refused Init2 leaves no earlier decode to continue.
  g_jpeg.reset();
  if (!file || !info || !read || !ik_side_ok(out_w) || !ik_side_ok(out_h) || ik_refuse_init2()) return 1;
  auto j = std::make_unique<jpeg_decode>();
  jpeg_session& s = j->s;
  if (setjmp(s.err.jump)) return 1;
  s.create(file, read);
  if (!header(s)) return 1;
  J_COLOR_SPACE in = s.d.jpeg_color_space;
  if (in == JCS_CMYK || in == JCS_YCCK) return 1;
  s.d.out_color_space = s.d.num_components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  // One scale serves both axes, so the more demanding one decides. 320 x 240 to 100 x 75 needs 3
  // for each and decodes at 120 x 90.
  unsigned m = std::max(scale_for(s.d.image_width, unsigned(out_w)), scale_for(s.d.image_height, unsigned(out_h)));
  s.d.scale_num = m;
  s.d.scale_denom = 8;
  jpeg_start_decompress(&s.d);
  j->out_w = uint32_t(out_w);
  j->out_h = uint32_t(out_h);
  j->cols = ik_nearest(s.d.output_width, j->out_w);
  info->width = int(s.d.image_width);
  info->height = int(s.d.image_height);
  info->progressive = s.d.progressive_mode ? 1 : 0;
  // Room for one decoded row, which Decode reads into call->work: 120 pixels of 3 components make
  // 360 bytes.
  info->work_size = int(s.d.output_width * unsigned(s.d.output_components));
  g_jpeg = std::move(j);
  return 0;
}

int SOCXXX_JPEGDEC_Decode(SOCXXX_JPEG_DECODE* call) {
  jpeg_decode* j = g_jpeg.get();
  // 0 means no further calls, after an error as well as after the last row; 1 asks for another
  // call.
  if (!j || !call || !call->work || !call->sink) return g_jpeg.reset(), 0;
  ik_slow();
  jpeg_decompress_struct& d = j->s.d;
  if (setjmp(j->s.err.jump)) return g_jpeg.reset(), 0;
  JSAMPROW row = static_cast<JSAMPROW>(call->work);
  const bool grey = d.output_components == 1;
  uint32_t band_end = std::min(j->next_out + conBandRows, j->out_h);
  while (j->next_out < band_end && d.output_scanline < d.output_height) {
    uint32_t sy = d.output_scanline;
    if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
    uint32_t first, last;
    // When reducing, a decoded row may map to no output row; it is still read, to keep the stream
    // in step. When enlarging it may map to several, so a band can run a little past band_end.
    ik_rows_of(sy, d.output_height, j->out_h, &first, &last);
    for (uint32_t oy = first; oy < last; ++oy)
      for (uint32_t x = 0; x < j->out_w; ++x) {
        const JSAMPLE* p = row + size_t(j->cols[x]) * (grey ? 1 : 3);
        // Grey has no chroma samples, so both get 128, the neutral value. Alpha is fixed at 255.
        call->sink(p[0], grey ? 128 : p[1], grey ? 128 : p[2], 255, int(oy * j->out_w + x), int(x), int(oy), 0);
      }
    j->next_out = std::max(j->next_out, last);
  }
  if (j->next_out < j->out_h && d.output_scanline < d.output_height) return 1;
  g_jpeg.reset();
  return 0;
}

void Jpeg_Ip_Info_Init() {}
void Jpeg_Ip_Info_DeInit() {}
int Jpeg_Ip_Decoder_Init(FILE*, int, int) { return 0; }
int Jpeg_Ip_Decode(FILE*, uint32_t) { return 0; }
