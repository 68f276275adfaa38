// Pixel sinks: the image codec kit hands every decoded pixel to the sink the decoder glue chose,
// which converts it and stores it into the output the glue described. The sinks write at the
// given index unchecked (the kit never gives one outside the output), without a lock: one decode
// runs at a time.
#pragma once

#include <cstdint>

// The output description read by every sink.
struct soc_image_output {
  uint8_t* base;
  uint32_t second;  // plane offsets in bytes from base (YUV 4:2:0: w*h and w*h + w*h/4)
  uint32_t third;
  uint32_t chroma_stride;  // YUV 4:2:0: w / 2
};
extern soc_image_output g_image_output;

// The planar YUV 4:2:0 layout of a width x height picture at base (Y, then Cb, then Cr).
void soc_image_output_set_yuv420(void* base, int width, int height);
void soc_image_output_set_packed(void* base);

void SOC_CustomOutput_RGB565(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_PNG_RGB565(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_YUV420(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_PNG_YUV420(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_PNG_RGB888_With_Alpha(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_RGB888(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_PNG_RGB888(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_YUV444(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
void SOC_CustomOutput_PNG_YUV444(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);
