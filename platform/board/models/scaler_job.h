// One job of the memory-to-memory scaler model: the picture a channel reads and the target it
// writes, as its registers give them (scaler_model.cpp), and the two ways it scales.
#pragma once

#include <cstdint>

enum scaler_chroma { SCALER_PLANAR_420, SCALER_PLANAR_422, SCALER_INTERLEAVED_420 };

struct scaler_picture {
  uint32_t planes[3];
  uint32_t width, height;  // pixels the channel may read
  uint32_t luma_stride, chroma_stride;
  scaler_chroma chroma;
};

struct scaler_target {
  uint32_t format;  // 0 YCbCr 4:2:2 interleaved, 3 three planes 4:2:0, 4 RGB 5:6:5
  uint32_t planes[3];
  uint32_t width, height;
  uint32_t luma_stride, chroma_stride;
};

// The source span one axis of the ratio register (8.8 fixed point, input x 256 / output)
// covers for out output pixels: the whole of have when the ratio was made from it, else the
// span the ratio steps over.
uint32_t scaler_span(uint32_t have, uint32_t out, uint32_t ratio);

// Filtered scaling of the ratio's span of the picture into the target with libswscale: area
// averaging when both axes shrink, cubic otherwise. False when the span is the target's size
// (nothing to filter: the caller copies) or libswscale refuses the conversion.
bool scaler_filter_job(const scaler_picture& p, const scaler_target& t, uint32_t ratio);
