/*
 * Draws one step of a transition by deciding for each sample whether it comes from the past
 * picture, the last one or a mix of both. NexImage_Transition checks all three pictures first,
 * then runs draw_plane on Y, Cb and Cr; the blend types mix by step, and the others compare a
 * fixed per-position threshold with the step's share. Finished calls go into a process-wide log
 * guarded by g_lock, which the query functions read. No drawing state survives between steps, so
 * steps can be drawn in any order.
 */
#include "neximage/neximage.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<NexImage_Call> g_calls;

bool blend_type(int32_t type) {
  return type == NEXIMAGE_FADE_WITH_BLACK || type == NEXIMAGE_OVERLAP || type == NEXIMAGE_NEW_FLASH;
}

// Where a pixel of a w x h picture turns: a share in [0, 1) per transition type; the pixel
// shows the last picture once the step's share passes it.
double threshold(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
  const double fx = double(x) / w, fy = double(y) / h;
  switch (type) {
    case NEXIMAGE_BLIND: return double(y % 16) / 16;
    case NEXIMAGE_COVER: return fx;
    // Runs from right to left: with w = 96, column 95 gets about 0 and column 0 gets 95/96, still
    // below 1.
    case NEXIMAGE_UNCOVER: return 1.0 - 1.0 / w - fx;
    // Unsigned arithmetic wraps, so the scatter is the same on each call and a pixel that has
    // turned stays turned at later steps.
    case NEXIMAGE_RANDOM: return double((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) % 1024u) / 1024;
    case NEXIMAGE_BOX: {
      const double dx = std::abs(fx - 0.5), dy = std::abs(fy - 0.5);
      // The factor keeps the outermost pixels at 0.999 instead of 1; a threshold of 1 would never
      // turn, not even at step 14.
      return 2 * (dx > dy ? dx : dy) * 0.999;
    }
    case NEXIMAGE_CHECKERBOARD: return ((x / 32 + y / 32) % 2) * 0.5 + fx * 0.499;
    case NEXIMAGE_COMB: return (y / 16) % 2 ? fx : 1.0 - 1.0 / w - fx;
    case NEXIMAGE_SPLIT: return std::abs(fx - 0.5) * 2 * 0.999;
    case NEXIMAGE_STRIPS: return (fx + fy) / 2;
    case NEXIMAGE_WEDGE: return std::abs(fx - 0.5) * 0.999 + fy * 0.5;
    case NEXIMAGE_WHEEL: return double((x * 7 + y * 13) % 360) / 360;
    case NEXIMAGE_SHAPE: return ((fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5)) * 1.99;
    default: return fy;  // wipe, push and the rest: top to bottom
  }
}

void draw_plane(uint8_t* out, int32_t out_stride, const uint8_t* a, int32_t a_stride, const uint8_t* b,
                int32_t b_stride, int32_t w, int32_t h, int32_t scale, int32_t type, int32_t step, int32_t full_w,
                int32_t full_h) {
  const int32_t shown = step + 1;  // of NEXIMAGE_STEPS
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* ra = a + ptrdiff_t(y) * a_stride;
    const uint8_t* rb = b + ptrdiff_t(y) * b_stride;
    uint8_t* ro = out + ptrdiff_t(y) * out_stride;
    for (int32_t x = 0; x < w; ++x) {
      if (blend_type(type)) {
        // Adding half the divisor rounds to nearest: 0 and 150 at step 4 give (150 * 5 + 7) / 15 =
        // 50. At step 14 the past weight is 0 and the result is exactly rb[x].
        ro[x] = uint8_t((ra[x] * (NEXIMAGE_STEPS - shown) + rb[x] * shown + NEXIMAGE_STEPS / 2) / NEXIMAGE_STEPS);
      } else if (type == NEXIMAGE_NONE) {
        ro[x] = rb[x];
      } else {
        // Chroma positions are scaled to full-size coordinates so that colour turns together with
        // the luma it covers. For a cover 96 wide, step 0 turns the columns with x / 96 * 15 < 1,
        // that is 0 to 6.
        const bool turned = threshold(type, x * scale, y * scale, full_w, full_h) * NEXIMAGE_STEPS < shown;
        ro[x] = turned ? rb[x] : ra[x];
      }
    }
  }
}

bool valid(const NexImage_Image* image, int32_t w, int32_t h) {
  if (!image || image->format != NEXIMAGE_FORMAT_YUV420 || image->width != w || image->height != h) return false;
  // Chroma sizes round up, so a picture 5 wide needs at least 3 bytes per chroma row.
  for (int i = 0; i < 3; ++i)
    if (!image->plane[i] || image->stride[i] < (i == 0 ? w : (w + 1) / 2)) return false;
  return true;
}

}  // namespace

int NexImage_Transition(NexImage_Image* output, const NexImage_Image* past, const NexImage_Image* last,
                        const int32_t* parameters, int32_t step) {
  if (!output || !parameters || step < 0 || step >= NEXIMAGE_STEPS) return -1;
  const int32_t w = output->width, h = output->height;
  if (w <= 0 || h <= 0 || !valid(output, w, h) || !valid(past, w, h) || !valid(last, w, h)) return -1;
  // Only word 0 is read; a type without a case of its own is drawn top to bottom.
  const int32_t type = parameters[0];
  for (int i = 0; i < 3; ++i) {
    const int32_t scale = i == 0 ? 1 : 2;
    draw_plane(output->plane[i], output->stride[i], past->plane[i], past->stride[i], last->plane[i], last->stride[i],
               i == 0 ? w : (w + 1) / 2, i == 0 ? h : (h + 1) / 2, scale, type, step, w, h);
  }
  // The lock is taken after the drawing, so it covers just the log, and concurrent calls are
  // listed in the order they finish.
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back({type, step});
  return 0;
}

size_t NexImage_Call_Count() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls.size();
}

NexImage_Call NexImage_Get_Call(size_t index) {
  std::lock_guard<std::mutex> hold(g_lock);
  return index < g_calls.size() ? g_calls[index] : NexImage_Call{-1, -1};
}

void NexImage_Reset_Calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}
