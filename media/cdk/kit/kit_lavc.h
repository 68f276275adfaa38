// The video entries' shared decoding engine over libavcodec (kit-internal: the only FFmpeg
// types of the video entries are here and in the entries' own files).
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct kit_lavc_t {
  AVCodecContext* ctx;
  AVPacket* pkt;
  AVFrame* frame;
  bool draining;  // end of stream sent; the next packet restarts the decoder
};

// The decoder for a video codec number (and FourCC, for the variants of one number); null when
// there is none. Width and height go to the context for streams without a header of their own.
const AVCodec* kit_lavc_find(int codec, uint32_t fourcc);
// 0, or -1 (nothing opened).
int kit_lavc_open(kit_lavc_t* d, const AVCodec* codec, int width, int height, const uint8_t* extra, int extra_len);
void kit_lavc_close(kit_lavc_t* d);
// Sends one access unit (len 0: end of stream) tagged with pts. 0 sent, 1 the decoder holds
// output first (nothing sent), -1 a broken unit.
int kit_lavc_send(kit_lavc_t* d, const uint8_t* data, int len, int64_t pts);
// 1 a picture in d->frame, 0 none yet, -1 a decoding error.
int kit_lavc_receive(kit_lavc_t* d);

// Interleaves n bytes of u and v into 2n bytes of d.
void kit_interleave_row(uint8_t* d, const uint8_t* u, const uint8_t* v, int n);
// Copies the picture (cut to w x h) into a Y plane and one interleaved CbCr plane.
void kit_copy_nv12(const AVFrame* f, uint8_t* y, uint8_t* cbcr, int stride, int w, int h);
// Only the chroma part of kit_copy_nv12.
void kit_copy_cbcr(const AVFrame* f, uint8_t* cbcr, int stride, int w, int h);
// Copies the picture into planar 4:2:0 planes of the given strides.
void kit_copy_i420(const AVFrame* f, uint8_t* y, uint8_t* u, uint8_t* v, int y_stride, int c_stride, int w, int h);
