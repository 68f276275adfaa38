// The Sorenson H.263 front over SOC_H263_DEC. Pictures go into a ring of physically contiguous
// frames (Y width x height, U and V a quarter each), the next one at every picture.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/vdec_phys.h"
#include "cdk/vdec_types.h"
#include "soc_log.h"

namespace {

// The same constant sizes the allocation and is told to the decoder in its init record, so the two
// cannot differ.
constexpr int32_t kHeapSize = 384;

// The whole state of the front. A zeroed record is the closed state: op_close and the freeing
// steps of op_seq_header accept it as it is.
struct h263_front_t {
  void* handle;
  int codec;
  uint32_t bs_phys;
  uint8_t* bs_virt;
  int32_t bs_size;
  int32_t width, height;
  kit_memcpy_t memcpy;
  kit_memset_t memset;
  uint8_t* heap;
  uint8_t* slice;
  int32_t slice_size;
  vdec_ring_t ring;
  vdec_initial_info_t info;
};
// There is one instance, so one stream can be open at a time.
h263_front_t gsS263;

// Takes the pointer by reference and clears it, so that freeing the same member again does
// nothing.
void give(uint8_t*& p) {
  if (p && cdk_free) cdk_free(p);
  p = nullptr;
}

int op_init(const vdec_init_t* in) {
  if (!in) return -1;
  // This forgets the heap, slice and ring of an earlier session without freeing them, so
  // VDEC_CLOSE has to come before another VDEC_INIT.
  gsS263 = {};
  gsS263.codec = in->codec;
  gsS263.bs_phys = in->bs_phys;
  gsS263.bs_virt = in->bs_virt;
  gsS263.bs_size = in->bs_size;
  gsS263.width = in->width;
  gsS263.height = in->height;
  gsS263.memcpy = in->memcpy;
  gsS263.memset = in->memset;
  gsS263.heap = cdk_malloc ? static_cast<uint8_t*>(cdk_malloc(kHeapSize)) : nullptr;
  if (!gsS263.heap) {
    soc_log_error("[VDEC] gsS263DecHeapAddr malloc() failed ");
    return -1;
  }
  h263_dec_init_t k{nullptr, kHeapSize, gsS263.heap, 2, in->memcpy, in->memset};
  int code = SOC_H263_DEC(H263_DEC_INIT, &gsS263.handle, &k, nullptr);
  if (code != 0) {
    soc_log_error("[VDEC] H263_DEC_INIT failed Error code is 0x%x \n", static_cast<unsigned>(code));
    // The result is made negative whichever sign the decoder used: 5 and -5 both come back as -5.
    // The heap stays held until op_close.
    return code < 0 ? code : -code;
  }
  // The decoder returns its handle in the init record. A handle that is not null is what makes
  // op_close call the decoder.
  gsS263.handle = k.handle;
  soc_log_info("[VDEC] H263_DEC_INIT OK( has seq = %d) \n", 0);
  return 0;
}

// Parses the header, then sizes the ring and the slice buffer from it and registers the slice
// buffer. It has to succeed before op_decode, and it may run again when the stream changes size.
int op_seq_header(int bytes, vdec_initial_info_t* out) {
  soc_log_info("[VDEC] H263_DEC_SEQ_HEADER start ");
  // A byte count of zero or less stands for the whole bitstream buffer; a count above the buffer
  // size is cut to it below.
  if (bytes <= 0) bytes = gsS263.bs_size;
  if (bytes <= 0) {
    soc_log_error("[VDEC] H263_DEC_SEQ_HEADER failed : BitstreamBufSize ");
    return -7;
  }
  h263_dec_seq_in_t sin{gsS263.bs_virt, bytes < gsS263.bs_size ? bytes : gsS263.bs_size};
  h263_dec_seq_out_t sout{};
  int r = SOC_H263_DEC(H263_DEC_SEQ_HEADER, &gsS263.handle, &sin, &sout);
  // Tested before the sign, so this code gets its own message and goes back unchanged.
  if (r == H263_ERR_NOT_SUPPORTED) {
    soc_log_error("[VDEC] H263_DEC_SEQ_HEADER failed Error code is 0x%x (not support)\n", static_cast<unsigned>(r));
    return r;
  }
  if (r < 0) {
    soc_log_error("[VDEC] H263_DEC_SEQ_HEADER failed Error code is 0x%x \n", static_cast<unsigned>(r));
    return r;
  }
  // Both sides are rounded up to even, since the 4:2:0 chroma planes are half as wide and half as
  // high: 175x143 becomes 176x144.
  int32_t w = (sout.width + 1) & ~1, h = (sout.height + 1) & ~1;
  // Height has no upper limit here; a picture too large for the pool is refused when the ring is
  // allocated.
  if (w < 64 || w > 1920 || h < 64) {
    soc_log_info("[VDEC] VDEC_DEC_SEQ_HEADER - don't support the resolution %dx%d  \n", w, h);
    return VDEC_ERR_RESOLUTION;
  }
  // The record is kept in the front's state because op_decode hands out its address with each
  // result.
  vdec_initial_info_t& i = gsS263.info;
  i = {};
  i.width = w;
  i.height = h;
  i.min_frame_count = 1;
  i.min_frame_size = sout.slice_size;
  i.crop_left = sout.crop[0];
  i.crop_top = sout.crop[1];
  i.crop_right = sout.crop[2];
  i.crop_bottom = sout.crop[3];
  // Filled before any buffer is taken, so the caller has the stream information even when an
  // allocation below fails.
  if (out) *out = i;
  print_dec_initial_info(gsS263.codec, &i);
  if (w != gsS263.width || h != gsS263.height) {
    soc_log_info("[VDEC] H263_DEC_SEQ_HEADER : resolution changing %dx%d => %dx%d\n", gsS263.width, gsS263.height, w, h);
    gsS263.width = w;
    gsS263.height = h;
  }
  // A second header replaces the buffers of the first.
  vdec_ring_free(&gsS263.ring);
  give(gsS263.slice);
  // Multiplied in 64 bits so that large sides cannot wrap. 176x144 gives 38016 bytes, which the
  // ring rounds up to 40960 per frame.
  uint64_t frame = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3 / 2;
  if (vdec_ring_alloc(&gsS263.ring, VDEC_SW_FRAMES, frame, "[VDEC] gsFrameBufAddr[PA] malloc() failed ",
                      "[VDEC] gsFrameBufAddr[VA] malloc() failed ") < 0)
    return -1;
  soc_log_info("[VDEC] gsFrameBufAddr [PA] = 0x%x, [VA] = 0x%lx, size = 0x%x \n", gsS263.ring.area.phys,
              reinterpret_cast<unsigned long>(gsS263.ring.area.virt), gsS263.ring.frame_size);
  gsS263.slice_size = sout.slice_size;
  // A slice size of zero or less from the header ends in the same failure as an allocation that
  // returns null.
  gsS263.slice = cdk_malloc && sout.slice_size > 0 ? static_cast<uint8_t*>(cdk_malloc(static_cast<size_t>(sout.slice_size))) : nullptr;
  if (!gsS263.slice) {
    soc_log_error("[VDEC] gsSliceBufAddr malloc() failed ");
    return -1;
  }
  soc_log_info("[VDEC] gsSliceBufAddr = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsS263.slice),
              static_cast<unsigned>(gsS263.slice_size));
  h263_dec_buffer_t reg{gsS263.slice, gsS263.slice_size};
  r = SOC_H263_DEC(H263_DEC_REG_FRAME_BUFFER, &gsS263.handle, &reg, nullptr);
  if (r < 0) {
    soc_log_error("[VDEC] H263_DEC_REG_FRAME_BUFFER failed Error code is 0x%x \n", static_cast<unsigned>(r));
    return r;
  }
  soc_log_info("[VDEC] SOC_H263_DEC H263_DEC_REG_FRAME_BUFFER OK!");
  soc_log_info("===================================================================\n");
  return r;
}

// Answers -1 until op_seq_header has mapped the ring, because the decoder writes straight into the
// current ring frame.
int op_decode(const vdec_input_t* in, vdec_output_t* out) {
  if (!in || !out || !gsS263.ring.area.virt) return -1;
  h263_dec_input_t kin{};
  kin.data = in->bs_virt;
  kin.length = in->size;
  kin.format = 2;
  kin.frame = vdec_ring_virt(&gsS263.ring);
  kin.width = gsS263.width;
  h263_dec_output_t kout{};
  int r;
  // The decoder may need several calls on one unit. A result of 0 ends the loop; after any other,
  // negative ones included, the input moves on and the call is repeated until a picture appears or
  // at most one byte is left. Only the last result is judged afterwards.
  for (;;) {
    // Cleared for each try, so that consumed and pic_status cannot be left over from the try
    // before.
    std::memset(&kout, 0, sizeof kout);
    kout.word2 = 1;
    r = SOC_H263_DEC(H263_DEC_DECODE, &gsS263.handle, &kin, &kout);
    if (r == 0) break;
    // At least one byte is skipped so that the loop ends even when the decoder reports no
    // progress: of 100 bytes, consumed 40 leaves 60 and consumed 0 leaves 99.
    int step = kout.consumed > 0 ? kout.consumed : 1;
    if (step > kin.length) step = kin.length;
    kin.data += step;
    kin.length -= step;
    bool picture = kout.pic_status == 1 || kout.pic_status == 2;
    if (picture || kin.length <= 1) break;
  }
  if (r < 0) {
    soc_log_error("[VDEC] SOC_H263_DEC failed Error code is 0x%x \n", static_cast<unsigned>(r));
    return r;
  }
  vpu_dec_output_t& o = out->out;
  // Clears only the fields in front of disp; the plane addresses stay as the caller passed them
  // unless a picture is stored below.
  std::memset(&o, 0, offsetof(vpu_dec_output_t, disp));
  bool picture = kout.pic_status == 1 || kout.pic_status == 2;
  o.pic_type = kout.pic_status == 1 ? 0 : kout.pic_status == 2 ? 1 : -1;
  o.decoding_status = 1;
  // Without a picture nothing is shown: the ring frame holds an older one.
  o.output_status = picture ? 1 : 0;
  out->info = &gsS263.info;
  // Returning before the advance means the next call decodes into the same ring frame.
  if (!picture) return r;
  // f is the size of the Y plane. For 176x144 it is 25344, so U starts at 25344 and V at 25344 +
  // 6336 = 31680, in both the physical and the virtual set.
  uint32_t f = static_cast<uint32_t>(gsS263.width) * static_cast<uint32_t>(gsS263.height);
  uint32_t phys = vdec_ring_phys(&gsS263.ring);
  uint8_t* virt = vdec_ring_virt(&gsS263.ring);
  o.disp = {{phys, phys + f, phys + f + f / 4}, {virt, virt + f, virt + f + f / 4}};
  o.decoded = o.disp;
  // Advanced only after the addresses were read, since both getters follow the ring's next index.
  vdec_ring_advance(&gsS263.ring);
  return r;
}

// The decoder is closed before its heap and slice memory are freed. If that fails, the buffers are
// kept, but the handle is already cleared, so a second close skips the decoder and frees them.
int op_close() {
  if (gsS263.handle) {
    int r = SOC_H263_DEC(H263_DEC_CLOSE, &gsS263.handle, nullptr, nullptr);
    gsS263.handle = nullptr;
    if (r != 0) {
      soc_log_error("[VDEC] H263_DEC_CLOSE failed Error code is 0x%x \n", static_cast<unsigned>(r));
      return r;
    }
  }
  give(gsS263.heap);
  give(gsS263.slice);
  vdec_ring_free(&gsS263.ring);
  return 0;
}

}  // namespace

int vdec_sorensonH263dec(int op, void*, void* input, void* output) {
  switch (op) {
    case VDEC_INIT:
      return op_init(static_cast<const vdec_init_t*>(input));
    case VDEC_DEC_SEQ_HEADER:
      return op_seq_header(static_cast<int>(reinterpret_cast<intptr_t>(input)), static_cast<vdec_initial_info_t*>(output));
    case VDEC_DECODE:
      return op_decode(static_cast<const vdec_input_t*>(input), static_cast<vdec_output_t*>(output));
    case VDEC_CLOSE:
      return op_close();
    // Ring frames are reused strictly in turn and have no display flags to clear, so both
    // operations simply succeed.
    case VDEC_BUF_FLAG_CLEAR:
    case VDEC_FLUSH:
      return 0;
    default:
      soc_log_info("Invaild Operation!!");
      return 0;
  }
}
