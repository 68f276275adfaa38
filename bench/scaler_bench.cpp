// CPU time per frame of scaling a 1080p NV12 frame (stride 1920, 1088 rows as the decoder
// writes them) into the 800x480 video layer in 4:2:2 interleaved: through the frame path's
// calls and the board's scaler model, against libswscale doing the same conversion directly
// in the same mode (area averaging, as the model filters a shrink). Then the picture quality of a
// fine-line pattern: the model's output against libswscale's of the same mode (PSNR), and the
// nearest-pixel sampling the model once did against the same reference. Runs in a fresh device
// root of its own and removes it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_mem.h"
#include "bench_root.h"
#include "soc_m2m_scaler.h"
#include "soc_viqe.h"

namespace {

constexpr uint32_t W = 1920, H = 1088, DW = 800, DH = 480;
constexpr uint32_t conFrame = 0x41000000;
constexpr int conFrames = 300;

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Fine lines: one-pixel vertical, horizontal and diagonal lines over a slow ramp, and chroma
// bars two pixels wide.
void fill_frame(uint8_t* y, bool fine) {
  for (uint32_t r = 0; r < H; ++r)
    for (uint32_t c = 0; c < W; ++c) {
      uint8_t v = (uint8_t)(16 + (c * 8 / W) * 28 + (r & 7));
      if (fine && ((c % 3 == 0 && r < H / 3) || (r % 3 == 0 && r >= H / 3 && r < 2 * H / 3) || (r >= 2 * H / 3 && (r + c) % 4 == 0)))
        v = 235;
      y[r * W + c] = v;
    }
  uint8_t* uv = y + W * H;
  for (uint32_t r = 0; r < H / 2; ++r)
    for (uint32_t c = 0; c < W; ++c)
      uv[r * W + c] = (uint8_t)(fine ? ((c / 2) % 2 ? 200 : 60) - (c & 1) * 20 : 64 + (c & 1) * 64 + (c * 4 / W) * 16);
}

double model_us(uint32_t dst) {
  SOC_TurnOnVIQE();
  SOC_InitalizeVIQE(W, H, 4);
  double t = cpu_seconds();
  for (int i = 0; i < conFrames; ++i)
    SOC_ExecuteVIQE(W, H, DW, DH, conFrame, conFrame + W * H, conFrame + W * H + 1, conFrame, conFrame + W * H,
                    conFrame + W * H + 1, dst + (i & 1) * (4u << 20), 0, 8, W);
  double us = (cpu_seconds() - t) / conFrames * 1e6;
  SOC_DeinitalizeVIQE();
  return us;
}

SwsContext* reference(int flags) {
  return sws_getContext(W, H - 8, AV_PIX_FMT_NV12, DW, DH, AV_PIX_FMT_YUYV422, flags, nullptr, nullptr, nullptr);
}

void swscale_run(SwsContext* sws, const uint8_t* frame, uint8_t* out) {
  const uint8_t* src[4] = {frame, frame + W * H, nullptr, nullptr};
  int src_stride[4] = {(int)W, (int)W, 0, 0};
  uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
  int dst_stride[4] = {(int)DW * 2, 0, 0, 0};
  sws_scale(sws, src, src_stride, 0, H - 8, dst, dst_stride);
}

double swscale_us(const uint8_t* frame, uint8_t* out, int flags) {
  SwsContext* sws = reference(flags);
  if (!sws) return -1;
  double t = cpu_seconds();
  for (int i = 0; i < conFrames; ++i) swscale_run(sws, frame, out);
  double us = (cpu_seconds() - t) / conFrames * 1e6;
  sws_freeContext(sws);
  return us;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

}  // namespace

int main() {
  BenchRoot root("/tmp/scaler_bench.XXXXXX");
  if (!root.ok()) {
    perror("scaler_bench: device root");
    return 1;
  }
  uint8_t* frame = static_cast<uint8_t*>(board_mem_ptr(conFrame, W * H * 3 / 2));
  if (!frame || M2M_ScalerForVideo_Enable(0) < 0) {
    fprintf(stderr, "scaler_bench: no physical memory or scaler\n");
    return 1;
  }
  fill_frame(frame, false);
  uint32_t dst = board_fb_phys(0);
  std::vector<uint8_t> host_out(DW * DH * 2), nearest(DW * DH * 2);

  double model = model_us(dst);
  double same_mode = swscale_us(frame, host_out.data(), SWS_AREA);
  double point = swscale_us(frame, host_out.data(), SWS_POINT);

  fill_frame(frame, true);
  SOC_TurnOnVIQE();
  SOC_InitalizeVIQE(W, H, 4);
  SOC_ExecuteVIQE(W, H, DW, DH, conFrame, conFrame + W * H, conFrame + W * H + 1, conFrame, conFrame + W * H,
                  conFrame + W * H + 1, dst, 0, 8, W);
  SOC_DeinitalizeVIQE();
  M2M_ScalerForVideo_Disable();
  const uint8_t* shown = static_cast<uint8_t*>(board_mem_ptr(dst, DW * DH * 2));
  SwsContext* same = reference(SWS_AREA);
  SwsContext* point_ctx = reference(SWS_POINT);
  swscale_run(same, frame, host_out.data());
  swscale_run(point_ctx, frame, nearest.data());
  sws_freeContext(same);
  sws_freeContext(point_ctx);

  printf("1080p NV12 -> %ux%u 4:2:2, CPU time per frame over %d frames\n", DW, DH, conFrames);
  printf("  scaler model (frame path calls, filtered)  %8.1f us\n", model);
  printf("  libswscale SWS_AREA (same mode)            %8.1f us\n", same_mode);
  printf("  libswscale SWS_POINT (nearest, for reference) %8.1f us\n", point);
  printf("  ratio model / libswscale same mode: %.2f (target <= 1.20)\n", model / same_mode);
  printf("Fine-line 1080p pattern shrunk to the panel, against libswscale SWS_AREA\n");
  printf("  scaler model PSNR   %6.1f dB\n", psnr(shown, host_out.data(), host_out.size()));
  printf("  nearest pixel PSNR  %6.1f dB (the sampling the model replaced)\n",
         psnr(nearest.data(), host_out.data(), host_out.size()));
  return 0;
}
