// Test seams of the video decoders: access units of a sample file (libavformat), libavcodec's
// own pictures of the same units as the reference, and read-back of a decoded frame from
// physical memory through a separate "/dev/mem" mapping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cdk/cdk_types.h"
#include "cdk/vdec_types.h"

struct vdec_test_stream_t {
  std::vector<std::vector<uint8_t>> units;
  std::vector<uint8_t> extra;
  uint32_t fourcc = 0;
  int codec = -1;  // video codec number
  int width = 0, height = 0;
};
// Reads every video access unit of the file; false when it cannot.
bool vdec_test_read(const std::string& path, vdec_test_stream_t* s);

// md5 (hex) of the planar Y, U, V planes of a w x h 4:2:0 picture.
std::string vdec_test_md5(const uint8_t* y, const uint8_t* u, const uint8_t* v, int y_stride, int c_stride, int w,
                          int h);
struct AVFrame;
// libavcodec's decode of access units in one thread: unit i goes in with pts i, every picture
// comes to on_frame in display order, then the decoder is drained. codec_id is an AVCodecID;
// extra data may be empty, w and h 0. False when the decoder does not open; width, when given,
// receives the width the decoder found in the stream.
bool vdec_test_av_decode(int codec_id, const std::vector<std::vector<uint8_t>>& units,
                         const std::vector<uint8_t>& extra, int w, int h,
                         const std::function<void(const AVFrame*)>& on_frame, int* width = nullptr);
// libavcodec's pictures of the stream, in display order, as md5; with order, the number of the
// unit each picture came from.
std::vector<std::string> vdec_test_reference(const vdec_test_stream_t& s, std::vector<int64_t>* order = nullptr);

// The md5 of a frame in physical memory: interleaved CbCr (stride = align16(w)) when nv12, else
// planar with Cb and Cr at their own addresses and chroma stride c_stride.
std::string vdec_test_md5_phys(uint32_t y, uint32_t cb, uint32_t cr, bool nv12, int y_stride, int c_stride, int w,
                               int h);

// The kit set up as a program does it: service table with the pool, register window and
// bitstream buffer. The table is the counting one over the C library with the physical-memory
// calls, or with device, the device's own (cdk_device_service_table).
struct vdec_test_kit_t {
  cdk_service_table_t table;
  void* handle;
};
void vdec_test_kit_setup(vdec_test_kit_t* kit, bool device = false);
// The uniform init record for the stream.
vdec_init_t vdec_test_init_record(const vdec_test_stream_t& s);
// Copies a unit into the bitstream buffer and fills the decode input.
vdec_input_t vdec_test_input(const std::vector<uint8_t>& unit);
