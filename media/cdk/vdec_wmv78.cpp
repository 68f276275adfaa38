// The WMV7/WMV8 front over SOC_WMV78_DEC: the decoder works in two ordinary frames; every
// picture is copied into the next frame of a physically contiguous ring, so a descriptor in
// flight keeps its own picture.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_types.h"
#include "cdk/vdec_phys.h"
#include "cdk/vdec_types.h"
#include "soc_log.h"

namespace {

// Runs WMV7/WMV8 decoding behind one entry point, vdec_WMV78, with its state in the single record
// gsWmv, so one stream can be open at a time. Init checks the size, allocates the ring, two
// frames, three tables and a work area, then hands the tables to SOC_WMV78_DEC. A decode that
// yields a picture copies it from the output table into the current ring frame, reports that
// frame's addresses and moves the ring on. Init must succeed before decode, and close ends the
// decoder before freeing its memory.
constexpr int32_t kWorkSize = 0x20000;

struct wmv78_front_t {
  bool initialised;
  bool first_decode;
  void* handle;
  int codec;
  int32_t width, height;
  // Counts the luma plane only, aligned width times aligned height; a whole 4:2:0 picture takes F
  // * 3 / 2 bytes.
  uint32_t frame_bytes;  // F
  vdec_ring_t ring;
  uint8_t* frames[2];
  uint8_t* work;
  wmv78_frame_t* tables[3];  // current, reference, output
  vdec_initial_info_t info;
};
wmv78_front_t gsWmv;

void* take(size_t n) { return cdk_malloc ? cdk_malloc(n) : nullptr; }
void give(void*& p) {
  if (p && cdk_free) cdk_free(p);
  p = nullptr;
}
template <typename T>
void give_typed(T*& p) {
  // A T*& cannot bind to void*&, so give works on a copy and the caller's pointer has to be
  // cleared separately.
  void* v = p;
  give(v);
  p = nullptr;
}

void release_all() {
  for (auto& f : gsWmv.frames) give_typed(f);
  for (auto& t : gsWmv.tables) give_typed(t);
  give_typed(gsWmv.work);
  vdec_ring_free(&gsWmv.ring);
}

int op_init(const vdec_init_t* in, const cdk_service_table_t* table) {
  if (!in || !table) return -1;
  // Frees what an earlier or half-finished init left behind; it must precede the reset, which
  // wipes the pointers.
  release_all();
  gsWmv = {};
  int64_t w16 = (static_cast<int64_t>(in->width) + 15) & ~int64_t{15};
  // Rounding in 64 bits keeps a height near the int32 maximum from overflowing; 1080 becomes 1088.
  // The check below tests the width first, so the product fits 64 bits, and its limit also keeps f
  // * 3 within 32 bits for the frame allocations.
  int64_t h16 = (static_cast<int64_t>(in->height) + 15) & ~int64_t{15};
  // Sizes from the container: the hardware front's limits hold here too.
  if (in->width < 64 || in->width > 1920 || in->height < 64 || w16 * h16 * 3 / 2 > 0x7FFFFFFF) {
    soc_log_error("[VDEC_WMV78:Err%d] unsupported size %dx%d \n", -1, in->width, in->height);
    return -1;
  }
  uint32_t f = static_cast<uint32_t>(w16 * h16);
  gsWmv.codec = in->codec;
  gsWmv.width = in->width;
  gsWmv.height = in->height;
  gsWmv.frame_bytes = f;
  char va_fail[96];
  std::snprintf(va_fail, sizeof va_fail, "[VDEC_WMV78:Err%d] gsWMV78DecodedFrameAddress_NC virtual alloc failed \n", -1);
  if (vdec_ring_alloc(&gsWmv.ring, VDEC_SW_FRAMES, uint64_t{f} * 3 / 2, va_fail, va_fail) < 0) return -1;
  for (auto& fr : gsWmv.frames)
    if (!(fr = static_cast<uint8_t*>(take(f * 3 / 2)))) return -1;
  for (auto& t : gsWmv.tables) {
    if (!(t = static_cast<wmv78_frame_t*>(take(sizeof(wmv78_frame_t))))) return -1;
    std::memset(t, 0, sizeof *t);
  }
  if (!(gsWmv.work = static_cast<uint8_t*>(take(kWorkSize)))) return -1;
  // Only the current and reference tables get planes; the output table stays zeroed here and
  // op_decode reads its y after a decode. For 1920x1080, F is 2088960, so u starts at that offset
  // and v at 2611200.
  for (int k = 0; k < 2; ++k) {
    wmv78_frame_t& t = *gsWmv.tables[k];
    t.y = gsWmv.frames[k];
    t.u = t.y + f;
    t.v = t.u + f / 4;
    t.y_stride = static_cast<int32_t>(w16);
    t.uv_stride = static_cast<int32_t>(w16 / 2);
    t.width = in->width;
    t.height = in->height;
  }
  wmv78_dec_init_t k{};
  k.malloc = table->malloc;
  k.free = table->free;
  k.memcpy = table->memcpy;
  k.memset = table->memset;
  k.realloc = table->realloc;
  k.memmove = table->memmove;
  k.width = in->width;
  k.height = in->height;
  k.fourcc = in->fourcc;
  // A null pointer or a length of zero or less both become "no extra data", so pointer and length
  // agree.
  k.extra_len = in->extra && in->extra_len > 0 ? in->extra_len : 0;
  k.extra = k.extra_len ? in->extra : nullptr;
  k.work = gsWmv.work;
  k.work_size = kWorkSize;
  k.huff_table = WMV78_Huff_table;
  k.current = gsWmv.tables[0];
  k.reference = gsWmv.tables[1];
  k.output = gsWmv.tables[2];
  int code = SOC_WMV78_DEC(WMV78_DEC_INIT, &gsWmv.handle, &k, nullptr);
  if (code != 0) {
    soc_log_error("[VDEC_WMV78] WMV78_DEC_INIT failed Error code is 0x%x \n", static_cast<unsigned>(code));
    return -code;
  }
  soc_log_info("[VDEC_WMV78] WMV78_DEC_INIT OK ");
  gsWmv.initialised = true;
  gsWmv.first_decode = true;
  return 0;
}

// Parses no bitstream: the size is the one op_init stored. The caller's record gets width and
// height only, while the minimum frame count goes into the shared info record.
int op_seq_header(vdec_initial_info_t* out) {
  vdec_initial_info_t& i = gsWmv.info;
  i = {};
  i.width = gsWmv.width;
  i.height = gsWmv.height;
  i.min_frame_count = 1;
  if (out) {
    out->width = i.width;
    out->height = i.height;
  }
  print_dec_initial_info(gsWmv.codec, &i);
  soc_log_info("[VDEC_WMV78] VDEC_DEC_SEQ_HEADER - Success ");
  return 0;
}

int op_decode(const vdec_input_t* in, vdec_output_t* out) {
  if (!gsWmv.initialised || !in || !out) return -1;
  if (gsWmv.first_decode) {
    soc_log_info("[VDEC_WMV78] VDEC_DEC_SEQ_HEADER start ");
    gsWmv.first_decode = false;
  }
  // The caller receives a pointer to the shared record, not a copy, so a later sequence header
  // call changes what it sees.
  out->info = &gsWmv.info;
  wmv78_dec_input_t kin{in->bs_virt, in->size};
  wmv78_dec_output_t kout{};
  int code = SOC_WMV78_DEC(WMV78_DEC_DECODE, &gsWmv.handle, &kin, &kout);
  if (code != 0) {
    soc_log_error("[VDEC_WMV78] VDEC_DECODE failed Error code is 0x%x \n", static_cast<unsigned>(code));
    return -code;
  }
  vpu_dec_output_t& o = out->out;
  o.pic_type = kout.pic_type;
  o.disp_index = o.decoded_index = 0;
  o.decoding_status = kout.decoding_status;
  o.err_mbs = 0;
  o.pic_structure = 0;
  // A call without a picture shows nothing (the ring frame still holds an older picture).
  o.output_status = kout.decoding_status == 1 ? 1 : 0;
  // Leaving here skips both the copy and the advance, so the same ring frame serves the next
  // picture.
  if (o.output_status != 1) return 0;
  uint32_t f = gsWmv.frame_bytes;
  uint8_t* dst = vdec_ring_virt(&gsWmv.ring);
  // The planes lie back to back, so one copy moves all three.
  std::memcpy(dst, gsWmv.tables[2]->y, static_cast<size_t>(f) * 3 / 2);
  uint32_t phys = vdec_ring_phys(&gsWmv.ring);
  o.disp = {{phys, phys + f, phys + f + f / 4}, {dst, dst + f, dst + f + f / 4}};
  vdec_ring_advance(&gsWmv.ring);
  return 0;
}

int op_close() {
  if (gsWmv.initialised) {
    // A failed close returns before anything is freed and leaves initialised set, so another
    // VDEC_CLOSE tries again.
    int code = SOC_WMV78_DEC(WMV78_DEC_CLOSE, &gsWmv.handle, nullptr, nullptr);
    if (code != 0) {
      soc_log_error("[VDEC_WMV78] WMV78_DEC_CLOSE failed Error code is 0x%x \n", static_cast<unsigned>(code));
      return -code;
    }
    gsWmv.initialised = false;
  }
  release_all();
  return 0;
}

}  // namespace

int vdec_WMV78(int op, void*, void* input, void* output) {
  switch (op) {
    case VDEC_INIT:
      return op_init(static_cast<const vdec_init_t*>(input), static_cast<const cdk_service_table_t*>(output));
    case VDEC_DEC_SEQ_HEADER:
      return op_seq_header(static_cast<vdec_initial_info_t*>(output));
    case VDEC_DECODE:
      return op_decode(static_cast<const vdec_input_t*>(input), static_cast<vdec_output_t*>(output));
    case VDEC_CLOSE:
      return op_close();
    case VDEC_BUF_FLAG_CLEAR:
    case VDEC_FLUSH:
      return 0;
    default:
      soc_log_info("Invaild Operation!!");
      return 0;
  }
}
