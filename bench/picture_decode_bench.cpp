// Time per picture of decoding a 4000 x 3000 JPEG to 800 x 600 YUV 4:2:0 through the image
// codec kit and the pixel sink, against libjpeg alone decoding the same file at the same DCT
// scale (the floor: the kit adds the per-pixel sink and the placement at the output size).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ik_test_jpeg.h"
#include "imagekit/soc_imagekit.h"
#include "soc_image_sink.h"

namespace {

constexpr int SW = 4000, SH = 3000, OW = 800, OH = 600, conRounds = 10;

uint32_t scene(int x, int y) { return uint32_t(x * 255 / SW) << 16 | uint32_t(y * 255 / SH) << 8 | uint32_t((x ^ y) & 0xFF); }

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

size_t mem_read(void* ptr, size_t size, size_t count, FILE* f) { return fread(ptr, size, count, f); }

double kit_ms(FILE* f, std::vector<uint8_t>& out) {
  double t0 = now_ms();
  for (int i = 0; i < conRounds; ++i) {
    fseek(f, 0, SEEK_SET);
    SOCXXX_JPEG_INFO info{};
    if (SOCXXX_JPEGDEC_Init2(f, OW, OH, nullptr, &info, mem_read) != 0) return -1;
    std::vector<uint8_t> work(size_t(info.work_size));
    soc_image_output_set_yuv420(out.data(), OW, OH);
    SOCXXX_JPEG_DECODE call{out.data(), work.data(), SOC_CustomOutput_YUV420};
    while (SOCXXX_JPEGDEC_Decode(&call) != 0) {
    }
  }
  return (now_ms() - t0) / conRounds;
}

double libjpeg_ms(const std::vector<uint8_t>& file) {
  double t0 = now_ms();
  for (int i = 0; i < conRounds; ++i) {
    ik_libjpeg lib(file);
    jpeg_decompress_struct& d = lib.d;
    d.out_color_space = JCS_YCbCr;
    d.scale_num = 2;
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(size_t(d.output_width) * 3);
    JSAMPROW r = row.data();
    while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, &r, 1);
    jpeg_finish_decompress(&d);
  }
  return (now_ms() - t0) / conRounds;
}

}  // namespace

int main() {
  std::vector<uint8_t> jpg = ik_test_jpeg(SW, SH, false, scene);
  FILE* f = tmpfile();
  if (!f || fwrite(jpg.data(), 1, jpg.size(), f) != jpg.size()) return 1;
  std::vector<uint8_t> out(size_t(OW) * OH * 3 / 2);
  double kit = kit_ms(f, out), lib = libjpeg_ms(jpg);
  fclose(f);
  printf("JPEG %dx%d (%zu bytes) -> %dx%d YUV 4:2:0, ms per picture over %d rounds\n", SW, SH, jpg.size(), OW, OH,
         conRounds);
  printf("  kit + pixel sink      %8.2f\n", kit);
  printf("  libjpeg at scale 2/8  %8.2f\n", lib);
  printf("  sink and placement    %8.2f\n", kit - lib);
  return kit < 0 ? 1 : 0;
}
