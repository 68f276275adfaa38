// CPU time per frame of scaling a 1080p NV12 frame (stride 1920, 1088 rows as the decoder
// writes them) into the 800x480 video layer in 4:2:2 interleaved: through the frame path's
// calls and the board's scaler model, against libswscale doing the same conversion directly
// with the same sampling (nearest source pixel). Runs in a fresh device root of its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_mem.h"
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

void fill_frame(uint8_t* y) {
  for (uint32_t r = 0; r < H; ++r)
    for (uint32_t c = 0; c < W; ++c) y[r * W + c] = (uint8_t)(16 + (c * 8 / W) * 28 + (r & 7));
  uint8_t* uv = y + W * H;
  for (uint32_t r = 0; r < H / 2; ++r)
    for (uint32_t c = 0; c < W; ++c) uv[r * W + c] = (uint8_t)(64 + (c & 1) * 64 + (c * 4 / W) * 16);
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

double swscale_us(const uint8_t* frame, uint8_t* out, int flags) {
  SwsContext* sws = sws_getContext(W, H - 8, AV_PIX_FMT_NV12, DW, DH, AV_PIX_FMT_YUYV422, flags, nullptr, nullptr, nullptr);
  if (!sws) return -1;
  const uint8_t* src[4] = {frame, frame + W * H, nullptr, nullptr};
  int src_stride[4] = {(int)W, (int)W, 0, 0};
  uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
  int dst_stride[4] = {(int)DW * 2, 0, 0, 0};
  double t = cpu_seconds();
  for (int i = 0; i < conFrames; ++i) sws_scale(sws, src, src_stride, 0, H - 8, dst, dst_stride);
  double us = (cpu_seconds() - t) / conFrames * 1e6;
  sws_freeContext(sws);
  return us;
}

}  // namespace

int main() {
  char dir[] = "/tmp/scaler_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) {
    perror("scaler_bench: device root");
    return 1;
  }
  uint8_t* frame = static_cast<uint8_t*>(board_mem_ptr(conFrame, W * H * 3 / 2));
  if (!frame || M2M_ScalerForVideo_Enable(0) < 0) {
    fprintf(stderr, "scaler_bench: no physical memory or scaler\n");
    return 1;
  }
  fill_frame(frame);
  uint32_t dst = board_fb_phys(0);
  uint8_t* host_out = static_cast<uint8_t*>(malloc(DW * DH * 2));

  double model = model_us(dst);
  double point = swscale_us(frame, host_out, SWS_POINT);
  double bilinear = swscale_us(frame, host_out, SWS_FAST_BILINEAR);
  M2M_ScalerForVideo_Disable();

  printf("1080p NV12 -> %ux%u 4:2:2, CPU time per frame over %d frames\n", DW, DH, conFrames);
  printf("  scaler model (frame path calls)  %8.1f us\n", model);
  printf("  libswscale SWS_POINT (same sampling)  %8.1f us\n", point);
  printf("  libswscale SWS_FAST_BILINEAR (for reference)  %8.1f us\n", bilinear);
  printf("  ratio model / libswscale point: %.2f (target <= 1.20)\n", model / point);
  free(host_out);
  std::filesystem::remove_all(dir);  // the bench's own host folder
  return 0;
}
