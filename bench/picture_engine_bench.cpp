// Time to show a 4000 x 3000 JPEG as the viewer does: the original size read, the fit to the
// 800 x 480 screen (640 x 480), the hardware attempt, the software decode through the decoder
// component into RGB565 and the copy into the caller's surface; against libjpeg-turbo alone
// decoding the same file at the DCT scale the kit picks (2/8) into RGB565.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "bench_root.h"
#include "ik_test_jpeg.h"
#include "player_image.h"
#include "soc_image_omx_socdec.h"
#include "imagekit/soc_imagekit.h"
#include "soc_image_sink.h"
#include "sys/soc_file.h"
#include "sys/soc_image_util.h"

namespace {

constexpr int SW = 4000, SH = 3000, conRounds = 20;
constexpr const char* conPath = "/nand2/bench.jpg";

// Red ramps with x, green with y, and blue takes the low eight bits of x ^ y, which adds fine
// detail to the ramps. At (2000, 1500) red and green are both 127 and blue is 12, giving 0x7F7F0C.
uint32_t scene(int x, int y) { return uint32_t(x * 255 / SW) << 16 | uint32_t(y * 255 / SH) << 8 | uint32_t((x ^ y) & 0xFF); }

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::mutex g_mutex;
std::condition_variable g_cv;
int g_notices = 0;

// Runs as the decoder's notifier, registered in main. Counting under the mutex means wait_notice
// cannot miss a notice that lands between its check of the count and its going to sleep.
void notified() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_notices;
  g_cv.notify_all();
}

// Waits until at least n notices have arrived since engine_once zeroed the count, so one that came
// before the call still satisfies it. The wait ends after 30 seconds at the latest, and either way
// the answer is the decoder's flag as it stands then.
int wait_notice(int n) {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_cv.wait_for(lock, std::chrono::seconds(30), [n] { return g_notices >= n; });
  return soc_image_omx_socdec_get_dec_flag();
}

// One picture as the image player shows it; the status it ends with.
int engine_once(std::vector<uint16_t>& surface) {
  g_notices = 0;
  soc_image_omx_socdec_set_filepath(conPath);
  soc_image_omx_socdec_set_codec(IMAGE_CODEC_JPEG);
  soc_image_omx_socdec_set_out_format_rgb();
  soc_image_omx_socdec_set_buffer(surface.data());
  // The fit is part of the timed picture; main also times this call by itself to show its share.
  player_image_adment_dec_out_size();
  soc_image_omx_socdec_do_process();
  int status = wait_notice(1);
  if (status == IMAGE_DEC_HW_FAILED) {
    soc_image_omx_socdec_close(1);
    soc_image_omx_socdec_jpeg_sw_dec_do();
    // The count still includes the notice that reported the hardware failure, so the software
    // decode's own notice is the second.
    status = wait_notice(2);
  }
  soc_image_omx_socdec_close(status == IMAGE_DEC_DONE ? 0 : 1);
  return status;
}

// Each round builds a new decompressor, so parsing the header is timed too. Scale 2/8 turns 4000 x
// 3000 into 1000 x 750, and the smallest round time is returned.
double libjpeg_ms(const std::vector<uint8_t>& file, std::vector<uint16_t>& out) {
  double best = 1e9;
  for (int i = 0; i < conRounds; ++i) {
    double t0 = now_ms();
    ik_libjpeg lib(file);
    jpeg_decompress_struct& d = lib.d;
    d.out_color_space = JCS_RGB565;
    d.dct_method = JDCT_ISLOW;
    d.scale_num = 2;
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    out.resize(size_t(d.output_width) * d.output_height);
    while (d.output_scanline < d.output_height) {
      // Rows are packed without padding at two bytes a pixel, so row 10 starts at pixel 10000. The
      // pointer is recomputed each time because jpeg_read_scanlines advances output_scanline.
      JSAMPROW r = reinterpret_cast<JSAMPROW>(out.data() + size_t(d.output_scanline) * d.output_width);
      jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    best = std::min(best, now_ms() - t0);
  }
  return best;
}

// The kit and the RGB565 sink alone at the same output size (the design's floor: the kit hands
// over every pixel through the sink).
double kit_ms(std::vector<uint16_t>& surface, int w, int h) {
  FILE* f = SOC_fopen(conPath, "rb");
  double best = 1e9;
  for (int i = 0; i < conRounds; ++i) {
    double t0 = now_ms();
    SOC_fseek(f, 0, SEEK_SET);
    SOCXXX_JPEG_INFO info{};
    if (SOCXXX_JPEGDEC_Init2(f, w, h, nullptr, &info, SOC_fread) != 0) return -1;
    // The work area's size is known only once Init2 has filled info, so its allocation falls
    // inside the timed round.
    std::vector<uint8_t> work(size_t(info.work_size));
    soc_image_output_set_packed(surface.data());
    SOCXXX_JPEG_DECODE call{surface.data(), work.data(), SOC_CustomOutput_RGB565};
    while (SOCXXX_JPEGDEC_Decode(&call) != 0) {
    }
    best = std::min(best, now_ms() - t0);
  }
  SOC_fclose(f);
  return best;
}

}  // namespace

int main() {
  BenchRoot root("/tmp/picture_engine_bench.XXXXXX");
  if (!root.ok()) return 1;
  std::vector<uint8_t> jpg = ik_test_jpeg(SW, SH, false, scene);
  FILE* f = SOC_fopen(conPath, "wb");
  if (!f || SOC_fwrite(jpg.data(), 1, jpg.size(), f) != jpg.size()) return 1;
  // Closing flushes the buffered bytes, so the decoder that opens the path later sees the whole
  // JPEG.
  SOC_fclose(f);
  for (auto set : {image_set_image_default_width, image_set_image_dec_default_width}) set(800);
  for (auto set : {image_set_image_default_height, image_set_image_dec_default_height}) set(480);
  if (soc_image_omx_socdec_init() != 0) return 1;
  soc_image_omx_socdec_set_notifier(notified);
  // Sized for the full 800 x 480 screen, 384000 pixels, of which a 640 x 480 picture needs 307200.
  std::vector<uint16_t> surface(800 * 480), ref;
  if (engine_once(surface) != IMAGE_DEC_DONE) return 1;  // warm-up
  double engine = 1e9;
  for (int i = 0; i < conRounds; ++i) {
    double t0 = now_ms();
    if (engine_once(surface) != IMAGE_DEC_DONE) return 1;
    engine = std::min(engine, now_ms() - t0);
  }
  double lib = libjpeg_ms(jpg, ref);
  // The output size is the one the last engine_once left in the decoder, so this must follow the
  // engine rounds to compare equal sizes.
  double kit = kit_ms(surface, soc_image_omx_socdec_get_decoder_out_width(), soc_image_omx_socdec_get_decoder_out_height());
  double t0 = now_ms();
  // The calls are timed as one block and divided, so this figure is a mean, while the engine,
  // libjpeg and kit figures are minima.
  for (int i = 0; i < conRounds; ++i) player_image_adment_dec_out_size();
  double fit = (now_ms() - t0) / conRounds;
  printf("JPEG %dx%d (%zu bytes) shown at %dx%d RGB565, ms per picture, best of %d rounds\n", SW, SH, jpg.size(),
         soc_image_omx_socdec_get_decoder_out_width(), soc_image_omx_socdec_get_decoder_out_height(), conRounds);
  printf("  engine (fit, hw attempt, sw component, copy) %8.2f\n", engine);
  printf("  libjpeg-turbo at scale 2/8 to RGB565         %8.2f\n", lib);
  printf("  of which the kit and RGB565 sink alone      %8.2f\n", kit);
  printf("  of which the size read and fit             %8.2f\n", fit);
  // Above 1 the engine is slower than libjpeg-turbo: 60 ms against 40 ms would print 1.50.
  printf("  ratio                                        %8.2f\n", engine / lib);
  soc_image_omx_socdec_deinit();
  return 0;
}
