/*
 * Turns a media file into the units, codec number and records the decode fronts take, and gives
 * MD5 sums to judge their pictures by. A stream read once feeds both sides: libavcodec decodes it
 * for the reference sums, while the fronts decode the same units and their frame buffers are
 * hashed by physical address. Both sides end in one hash over the visible samples, so strides and
 * chroma layouts do not affect the result. Kit setup has to run before an init or input record is
 * built, because both records take their addresses from the bitstream buffer it sets.
 */
#include "vdec_test_util.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "cdk_test_service.h"
#include "sys/sys_physical.h"

// Units are appended to what the stream already holds, so a caller reusing one has to reset it
// first. A file that opens but yields no video packets also returns false.
bool vdec_test_read(const std::string& path, vdec_test_stream_t* s) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fmt, nullptr);
  int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vi < 0) {
    avformat_close_input(&fmt);
    return false;
  }
  AVCodecParameters* par = fmt->streams[vi]->codecpar;
  s->width = par->width;
  s->height = par->height;
  s->fourcc = par->codec_tag;
  // Containers and raw streams without a codec tag leave this 0. The fourcc is then chosen from
  // the codec id, since the codec number below is derived from the fourcc alone.
  if (!s->fourcc) {
    switch (par->codec_id) {
      case AV_CODEC_ID_H264: s->fourcc = cdk_fourcc("H264"); break;
      case AV_CODEC_ID_MPEG2VIDEO: s->fourcc = cdk_fourcc("MPG2"); break;
      case AV_CODEC_ID_MPEG4: s->fourcc = cdk_fourcc("MP4V"); break;
      case AV_CODEC_ID_H263: s->fourcc = cdk_fourcc("H263"); break;
      case AV_CODEC_ID_FLV1: s->fourcc = cdk_fourcc("FLV1"); break;
      default: break;
    }
  }
  s->codec = cdk_video_codec_number(s->fourcc);
  if (par->extradata_size > 0) s->extra.assign(par->extradata, par->extradata + par->extradata_size);
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vi && pkt->size > 0) s->units.emplace_back(pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return !s->units.empty();
}

// Hashes only the w visible bytes of each row, in the order Y, U, V, so padding never counts.
// Chroma sizes round up: a 321x241 picture has 161x121 chroma samples per plane.
std::string vdec_test_md5(const uint8_t* y, const uint8_t* u, const uint8_t* v, int y_stride, int c_stride, int w,
                          int h) {
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (int r = 0; r < h; ++r) av_md5_update(md5, y + static_cast<ptrdiff_t>(r) * y_stride, static_cast<size_t>(w));
  for (const uint8_t* p : {u, v})
    for (int r = 0; r < (h + 1) / 2; ++r)
      av_md5_update(md5, p + static_cast<ptrdiff_t>(r) * c_stride, static_cast<size_t>((w + 1) / 2));
  uint8_t out[16];
  av_md5_final(md5, out);
  av_free(md5);
  // Each snprintf writes two digits and a terminator that the next one overwrites; the last
  // terminator lands at index 32.
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", out[i]);
  return hex;
}

// Returns false only when the decoder does not open. Frames are lent to on_frame for the duration
// of the call and unreferenced right after it, so the callback must copy what it keeps.
bool vdec_test_av_decode(int codec_id, const std::vector<std::vector<uint8_t>>& units,
                         const std::vector<uint8_t>& extra, int w, int h,
                         const std::function<void(const AVFrame*)>& on_frame, int* width) {
  const AVCodec* c = avcodec_find_decoder(static_cast<AVCodecID>(codec_id));
  AVCodecContext* ctx = avcodec_alloc_context3(c);
  ctx->thread_count = 1;
  ctx->width = w;
  ctx->height = h;
  if (!extra.empty()) {
    // Allocated with libavutil because avcodec_free_context frees it. The zeroed padding is
    // required, as libavcodec's bit readers may run past the end of the data.
    ctx->extradata = static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(ctx->extradata, extra.data(), extra.size());
    ctx->extradata_size = static_cast<int>(extra.size());
  }
  if (avcodec_open2(ctx, c, nullptr) != 0) {
    avcodec_free_context(&ctx);
    return false;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, f) == 0) {
      on_frame(f);
      av_frame_unref(f);
    }
  };
  for (const auto& u : units) {
    av_new_packet(pkt, static_cast<int>(u.size()));
    // The stamp is the unit's index, so the third unit carries 2. Reordered frames bring it back,
    // which shows which unit each displayed picture came from.
    pkt->pts = pkt->dts = static_cast<int64_t>(&u - units.data());
    std::memcpy(pkt->data, u.data(), u.size());
    // The result is ignored, so a refused unit does not end the run. Draining after each send
    // makes room for the next packet.
    avcodec_send_packet(ctx, pkt);
    av_packet_unref(pkt);
    drain();
  }
  // A null packet starts the flush: pictures held back for reordering come out only now.
  avcodec_send_packet(ctx, nullptr);
  drain();
  if (width) *width = ctx->width;
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return true;
}

// Sums come in libavcodec's output order, and order, when given, receives one stamp per sum. Codec
// numbers not named in the chain fall through to WMV1 or WMV2 by fourcc. If the decoder does not
// open, the list is empty.
std::vector<std::string> vdec_test_reference(const vdec_test_stream_t& s, std::vector<int64_t>* order) {
  std::vector<std::string> out;
  AVCodecID id = s.codec == 0 ? AV_CODEC_ID_H264 : s.codec == 2 ? AV_CODEC_ID_MPEG2VIDEO : s.codec == 3 ? AV_CODEC_ID_MPEG4
               : s.codec == 4 ? AV_CODEC_ID_H263 : s.codec == 5 ? AV_CODEC_ID_MSMPEG4V3 : s.codec == 9 ? AV_CODEC_ID_FLV1
               : s.fourcc == cdk_fourcc("WMV1") ? AV_CODEC_ID_WMV1 : AV_CODEC_ID_WMV2;
  vdec_test_av_decode(id, s.units, s.extra, s.width, s.height, [&](const AVFrame* f) {
    out.push_back(vdec_test_md5(f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1], f->width, f->height));
    if (order) order->push_back(f->pts);
  });
  return out;
}

// With nv12 set, cb addresses interleaved chroma that shares the luma stride, and cr and c_stride
// are unused. Either layout is repacked into tight planes, so the sum can equal one taken from a
// planar libavcodec frame.
std::string vdec_test_md5_phys(uint32_t y, uint32_t cb, uint32_t cr, bool nv12, int y_stride, int c_stride, int w,
                               int h) {
  int ch = (h + 1) / 2, cw = (w + 1) / 2;
  int fd = -1;
  uint32_t y_len = static_cast<uint32_t>(y_stride * h);
  uint8_t* py = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, y, y_len));
  std::vector<uint8_t> u(static_cast<size_t>(cw * ch)), v(u.size());
  if (nv12) {
    uint32_t len = static_cast<uint32_t>(y_stride * ch);
    uint8_t* c = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, cb, len));
    for (int r = 0; r < ch; ++r)
      for (int k = 0; k < cw; ++k) {
        // For a 320-wide picture with stride 320, row 1, sample 2 reads bytes 324 and 325 and
        // stores both at index 162 of their planes.
        u[static_cast<size_t>(r * cw + k)] = c[r * y_stride + 2 * k];
        v[static_cast<size_t>(r * cw + k)] = c[r * y_stride + 2 * k + 1];
      }
    sys_free_virtual_addr(&fd, c, len);
  } else {
    uint32_t len = static_cast<uint32_t>(c_stride * ch);
    uint8_t* pu = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, cb, len));
    uint8_t* pv = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, cr, len));
    for (int r = 0; r < ch; ++r) {
      std::memcpy(&u[static_cast<size_t>(r * cw)], pu + r * c_stride, static_cast<size_t>(cw));
      std::memcpy(&v[static_cast<size_t>(r * cw)], pv + r * c_stride, static_cast<size_t>(cw));
    }
    sys_free_virtual_addr(&fd, pu, len);
    sys_free_virtual_addr(&fd, pv, len);
  }
  std::string m = vdec_test_md5(py, u.data(), v.data(), y_stride, cw, w, h);
  sys_free_virtual_addr(&fd, py, y_len);
  return m;
}

// The table must be complete before it is registered, and each size is set before its address
// call.
void vdec_test_kit_setup(vdec_test_kit_t* kit, bool device) {
  sys_init_physical_size();
  if (device) {
    kit->table = cdk_device_service_table();
  } else {
    kit->table = cdk_test_service_table();
    // The test table gets the sys memory functions so that frame buffers have physical addresses
    // vdec_test_md5_phys can map.
    kit->table.sys_malloc_physical_addr = sys_malloc_physical_addr;
    kit->table.sys_free_physical_addr = sys_free_physical_addr;
    kit->table.sys_malloc_virtual_addr = sys_malloc_virtual_addr;
    kit->table.sys_free_virtual_addr = sys_free_virtual_addr;
  }
  kit->handle = cdk_test_register(&kit->table);
  SOC_CDK_SetRegBaseSize(0);
  SOC_CDK_SetRegBaseAddr();
  SOC_CDK_SetBitstreamBufSize(0);
  SOC_CDK_SetBitstreamBufAddr();
}

// The record borrows s.extra, so the stream must outlive its use. Argument 0 of the address getter
// gives the physical address of the bitstream buffer, 1 the virtual one.
vdec_init_t vdec_test_init_record(const vdec_test_stream_t& s) {
  vdec_init_t i{};
  i.codec = s.codec;
  i.has_extra = s.extra.empty() ? 0 : 1;
  i.reg_base = SOC_CDK_GetRegBaseAddr();
  i.bs_phys = static_cast<uint32_t>(SOC_CDK_GetBitstreamBufAddr(0));
  i.bs_virt = reinterpret_cast<uint8_t*>(SOC_CDK_GetBitstreamBufAddr(1));
  i.bs_size = static_cast<int32_t>(SOC_CDK_GetBitstreamBufSize());
  i.width = s.width;
  i.height = s.height;
  i.cache = 1;
  i.cbcr_interleave = 1;
  i.word15 = 1;
  i.memcpy = std::memcpy;
  i.memset = std::memset;
  i.extra = s.extra.empty() ? nullptr : s.extra.data();
  i.fourcc = s.fourcc;
  i.extra_len = static_cast<int32_t>(s.extra.size());
  return i;
}

// Every call overwrites the same bitstream buffer, so a unit must be decoded before the next
// record is built, and it has to fit that buffer. An empty unit gives size 0, which the front
// tests send to fetch the remaining pictures.
vdec_input_t vdec_test_input(const std::vector<uint8_t>& unit) {
  vdec_input_t in{};
  in.bs_phys = static_cast<uint32_t>(SOC_CDK_GetBitstreamBufAddr(0));
  in.bs_virt = reinterpret_cast<uint8_t*>(SOC_CDK_GetBitstreamBufAddr(1));
  in.size = static_cast<int32_t>(unit.size());
  std::memcpy(in.bs_virt, unit.data(), unit.size());
  return in;
}
