// Whole-picture conversions of finished pictures (source, destination, width, height unless
// said otherwise), and their soc_image_app_ forwarders. 32-bit pixels are 0xAARRGGBB words
// (bytes blue, green, red, alpha); YUV 4:2:0 is planar (Y, Cb at w*h, Cr at w*h + w*h/4, chroma
// rows w/2 wide).
#pragma once

#include <cstdint>
#include <cstdio>

// Result: bytes written.
int rgb888_rgb565(const void* src, void* dst, int width, int height);
void rgb888_yuv420(const void* src, void* dst, int width, int height);
void yuv420_rgb565(const void* src, void* dst, int width, int height);
// Blends each source pixel over the destination word by the source's alpha (the destination's
// top byte kept).
void BlitARGBtoRGBPixelAlpha(int width, int height, const void* src, void* dst);
// The same over RGB565 with a 5-bit alpha.
void BlitARGBto565PixelAlpha(int width, int height, const void* src, void* dst);
// Length of an open file (its position kept).
long Imageflength(FILE* stream);

int soc_image_app_rgb888_rgb565(const void* src, void* dst, int width, int height);
void soc_image_app_rgb888_yuv420(const void* src, void* dst, int width, int height);
void soc_image_app_yuv420_rgb565(const void* src, void* dst, int width, int height);
void soc_image_app_Argb888_rgb888(int width, int height, const void* src, void* dst);
void soc_image_app_Argb888_rgb565(int width, int height, const void* src, void* dst);
