// The hardware decoder's front: the uniform operations over SOC_VPU_DEC, its work and frame
// buffers from the physical pool, and the completion wait on "/dev/soc-intr-vc".
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_types.h"
#include "soc_log.h"
#include "sys/sys_physical.h"
#include "cdk/vdec_phys.h"
#include "cdk/vdec_types.h"

namespace {

// These sizes are multiples of 4096, so vdec_phys_alloc takes exactly these amounts.
constexpr uint32_t kBitWorkSize = 0xE5000;
constexpr uint32_t kSpsPpsSize = 0x80000;
constexpr uint32_t kSliceSize = 0x40000;

// Set by op_init and read by vpu_interrupt_poll, which gets no context argument; -1 means closed.
int vpu_intr_fd = -1;
void* gsVpuDecHandle;
// Kept after init because later operations need it: the codec number decides the buffers in
// op_seq_header, and VDEC_FILL_RING_BUFFER passes the whole record again.
vpu_dec_init_t gsVpuDecInit;
vpu_dec_initial_info_t gsVpuDecInitialInfo;
vpu_dec_buffer_t gsVpuDecBuffer;
vpu_dec_input_t gsVpuDecInput;
vpu_dec_output_t gsVpuDecOutput;

// All zero at the start, so op_seq_header and op_close can free them whether or not they were ever
// taken.
vdec_phys_t gsBitWork, gsSpsPps, gsSlice, gsFrameBuf;

// The last picture's field layout, published for the renderer's thread: it never reads the
// decoder's output record, which the decoding thread rewrites.
std::atomic<int> g_vdec_interlaced{0};
std::atomic<int> g_vdec_odd_first{0};

// Interlaced needs both pic_structure 3 and progressive 0. Odd-first is the inverse of
// top_field_first, so a zeroed record publishes 0 and 1. The release stores pair with the acquire
// loads in the two getters.
void publish_fields(const vpu_dec_output_t& o) {
  g_vdec_interlaced.store(o.pic_structure == 3 && o.progressive == 0 ? 1 : 0, std::memory_order_release);
  g_vdec_odd_first.store(o.top_field_first == 0 ? 1 : 0, std::memory_order_release);
}

// Expects a positive decoder code and negates it, so 3 becomes -3. The format must have exactly
// one unsigned conversion.
int fail_code(const char* format, int code) {
  soc_log_info(format, static_cast<unsigned>(code));
  return -code;
}

// Opens the interrupt device, fills the init record, takes the work buffers and starts the
// decoder. in must not be null. When a step fails, what was taken before it stays held, and
// VDEC_CLOSE releases it.
int op_init(const vdec_init_t* in) {
  int fd = open("/dev/soc-intr-vc", O_RDWR);
  if (fd < 0) {
    soc_log_error("vpu fd open error");
    return -1;
  }
  // Stored before the decoder is started, because vpu_interrupt_poll, handed over below as its
  // completion wait, polls this descriptor.
  vpu_intr_fd = fd;
  gsVpuDecHandle = nullptr;
  gsVpuDecInit = {};
  gsVpuDecInitialInfo = {};
  gsVpuDecBuffer = {};
  gsVpuDecInput = {};
  gsVpuDecOutput = {};
  // Replaces the field flags of the previous stream before the first picture of this one arrives.
  publish_fields(gsVpuDecOutput);

  vpu_dec_init_t& k = gsVpuDecInit;
  k.reg_base = in->reg_base;
  k.codec = in->codec;
  k.bs_phys = in->bs_phys;
  k.bs_virt = in->bs_virt;
  k.bs_size = in->bs_size;
  k.width = in->width;
  k.height = in->height;
  // Deblocking is taken from any nonzero value but only for MPEG-4; the frame skip needs exactly 1
  // and is not tied to a codec here.
  if (in->codec == STD_MPEG4 && in->mpeg4_deblock) k.options |= VPU_OPT_MPEG4_DEBLOCK;
  if (in->gmc_skip == 1) k.options |= VPU_OPT_GMC_FRAME_SKIP;
  k.user_data = in->user_data;
  k.cache = in->cache;
  k.cbcr_interleave = in->cbcr_interleave;
  k.word15 = in->word15;
  k.memcpy = in->memcpy;
  k.memset = in->memset;
  k.interrupt = vpu_interrupt_poll;

  int r = vdec_phys_alloc(&gsBitWork, kBitWorkSize, true, "[VDEC] bit_work_buf_addr[PA] malloc() failed ",
                          "[VDEC] bit_work_buf_addr[VA] malloc() failed ");
  if (r < 0) return r;
  soc_log_debug("[VDEC] bit_work_buf_addr[PA] = 0x%x, 0x%x \n", gsBitWork.phys, gsBitWork.size);
  soc_log_debug("[VDEC] bit_work_buf_addr[VA] = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsBitWork.virt),
              gsBitWork.size);
  k.bit_work_phys = gsBitWork.phys;
  k.bit_work_virt = gsBitWork.virt;
  if (in->codec == STD_H264) {
    // Not mapped: the decoder is given just the physical address and size of this block, unlike
    // the work buffer, for which it gets both addresses.
    r = vdec_phys_alloc(&gsSpsPps, kSpsPpsSize, false, "[VDEC] sps_pps_buf_addr malloc() failed ", nullptr);
    if (r < 0) return r;
    soc_log_debug("[VDEC] sps_pps_buf_addr = 0x%x, 0x%x \n", gsSpsPps.phys, gsSpsPps.size);
    k.sps_pps_phys = gsSpsPps.phys;
    k.sps_pps_size = static_cast<int32_t>(gsSpsPps.size);
  }
  soc_log_debug(k.cache ? "[VDEC] Cache ON" : "[VDEC] Cache OFF");
  soc_log_debug(k.cbcr_interleave ? "[VDEC] CbCrInterleaveMode ON" : "[VDEC] CbCrInterleaveMode OFF");
  if (k.options & VPU_OPT_MPEG4_DEBLOCK) soc_log_debug("\33[33m[VDEC] MPEG-4 Deblocking ON\n\33[0m");
  if (k.options & VPU_OPT_GMC_FRAME_SKIP) soc_log_debug("\33[33m[VDEC] MPEG-4 GMC Frame Skip\n\33[0m");

  int code = SOC_VPU_DEC(VPU_DEC_INIT, &gsVpuDecHandle, &gsVpuDecInit, nullptr);
  if (code != 0) return fail_code("[VDEC] VPU_DEC_INIT failed Error code is 0x%x \n", code);
  soc_log_debug("[VDEC] VPU_DEC_INIT OK( has seq = %d) \n", 0);
  return 0;
}

// Width must be 64 to 1920 and height at least 64. Height has no upper limit; the frame area is
// checked against the pool instead.
bool size_supported(const vpu_dec_initial_info_t& i) { return i.width >= 64 && i.width <= 1920 && i.height >= 64; }

// Reads the header, then takes the frame buffers it calls for and registers them, which has to be
// done before decoding. It can run again for a new header in the same session.
int op_seq_header(int bytes, vdec_initial_info_t* info) {
  int32_t count_in = bytes;
  int code = SOC_VPU_DEC(VPU_DEC_SEQ_HEADER, &gsVpuDecHandle, &count_in, &gsVpuDecInitialInfo);
  if (code != 0) return -code;
  // Copied before the size check, so the caller can read the dimensions even when the answer is
  // VDEC_ERR_RESOLUTION.
  if (info) *info = gsVpuDecInitialInfo;
  print_dec_initial_info(gsVpuDecInit.codec, &gsVpuDecInitialInfo);
  const vpu_dec_initial_info_t& ii = gsVpuDecInitialInfo;
  // The size is checked before anything is allocated for it.
  if (!size_supported(ii)) {
    soc_log_info("[VDEC] VDEC_DEC_SEQ_HEADER - don't support the resolution %dx%d  \n", ii.width, ii.height);
    return VDEC_ERR_RESOLUTION;
  }
  // A second header replaces the buffers of the first.
  vdec_phys_free(&gsSlice);
  // vdec_phys_alloc clears the record it fills, so without these frees the old blocks would be
  // lost to the pool.
  vdec_phys_free(&gsFrameBuf);
  if (gsVpuDecInit.codec == STD_H264) {
    int r = vdec_phys_alloc(&gsSlice, kSliceSize, false, "[VDEC] slice_buf_addr malloc() failed ", nullptr);
    if (r < 0) return r;
    soc_log_debug("[VDEC] slice_buf_addr = 0x%x, 0x%x \n", gsSlice.phys, gsSlice.size);
    gsVpuDecBuffer.slice_phys = gsSlice.phys;
    gsVpuDecBuffer.slice_size = static_cast<int32_t>(gsSlice.size);
  }
  // Adds spare frames to the decoder's minimum: a minimum of 3 gives 9 frames for H.264 and 7 for
  // the other codecs.
  int count = ii.min_frame_count + (gsVpuDecInit.codec == STD_H264 ? 6 : 4);
  soc_log_debug("[VDEC] FrameBufDelay %d\n", ii.frame_delay);
  soc_log_debug("[VDEC] MinFrameBufferCount %d\n", ii.min_frame_count);
  soc_log_debug("[VDEC] FrameBufferCount %d\n", count);
  soc_log_debug("[VDEC] MinFrameBufferSize %d bytes \n", ii.min_frame_size);
  // The total is rounded, not each frame: 7 frames of 38016 bytes are 266112, rounded up to
  // 266240. 0 means that the count or size was not positive or the area does not fit in 32 bits.
  uint64_t area = vdec_area_of(count, ii.min_frame_size);
  if (area == 0) {
    soc_log_error("[VDEC] frame_buf_addr[PA] malloc() failed ");
    return -1;
  }
  int r = vdec_phys_alloc(&gsFrameBuf, area, true, "[VDEC] frame_buf_addr[PA] malloc() failed ",
                          "[VDEC] frame_buf_addr[VA] malloc() failed ");
  if (r < 0) return r;
  soc_log_debug("[VDEC] frame_buf_addr[PA] = 0x%x, 0x%x \n", gsFrameBuf.phys, gsFrameBuf.size);
  soc_log_debug("[VDEC] frame_buf_addr[VA] = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsFrameBuf.virt),
              gsFrameBuf.size);
  gsVpuDecBuffer.frame_phys = gsFrameBuf.phys;
  gsVpuDecBuffer.frame_virt = gsFrameBuf.virt;
  // Must be the same count the area was sized with, since the decoder is told this number of
  // frames and not the size of the area.
  gsVpuDecBuffer.count = count;
  code = SOC_VPU_DEC(VPU_DEC_REG_FRAME_BUFFER, &gsVpuDecHandle, &gsVpuDecBuffer, nullptr);
  if (code != 0) return fail_code("[VDEC] DEC_REG_FRAME_BUFFER failed Error code is 0x%x \n", code);
  soc_log_debug("[VDEC] SOC_VPU_DEC VPU_DEC_REG_FRAME_BUFFER OK!");
  soc_log_debug("[VDEC] VDEC_DEC_SEQ_HEADER - Success ");
  return 0;
}

int op_decode(const vdec_input_t* in, vdec_output_t* out) {
  if (!in || !out) return -1;
  // Works on a copy, so the caller's record is not changed by the next lines and VDEC_FLUSH can
  // start from the last input.
  gsVpuDecInput = *in;
  bool skipping = in->frame_search > 0 || in->skip_mode > 0;
  // The skip count is passed on only while a frame search or skip mode is active; a count of 3
  // with both at 0 becomes 0.
  gsVpuDecInput.skip_count = skipping ? in->skip_count : 0;
  int code = SOC_VPU_DEC(VPU_DEC_DECODE, &gsVpuDecHandle, &gsVpuDecInput, &gsVpuDecOutput);
  // Running out of input is told apart from a decoder error: it gives -1 and no log line.
  if (code == VPU_RET_NO_INPUT) return -1;
  if (code != 0) return fail_code("[VDEC] VPU_DEC_DECODE failed Error code is 0x%x \n", code);
  // Done only after a good decode, so a failed one leaves the flags of the last good picture.
  publish_fields(gsVpuDecOutput);
  out->out = gsVpuDecOutput;
  // Points at the front's own record, not a copy: the next sequence header or init changes what
  // the caller sees through it.
  out->info = &gsVpuDecInitialInfo;
  return 0;
}

// The decoder goes first, while its interrupt descriptor and memory still exist. If it reports an
// error, the descriptor and all blocks stay held. After a full close the descriptor is -1 and the
// blocks are empty, so those steps do nothing when repeated.
int op_close() {
  if (gsVpuDecHandle) {
    int code = SOC_VPU_DEC(VPU_DEC_CLOSE, &gsVpuDecHandle, nullptr, &gsVpuDecOutput);
    if (code != 0) return fail_code("[VDEC] VPU_DEC_CLOSE failed Error code is 0x%x \n", code);
  }
  if (vpu_intr_fd >= 0) close(vpu_intr_fd);
  vpu_intr_fd = -1;
  vdec_phys_free(&gsBitWork);
  vdec_phys_free(&gsSlice);
  vdec_phys_free(&gsSpsPps);
  vdec_phys_free(&gsFrameBuf);
  return 0;
}

}  // namespace

int vdec_vpu(int op, void*, void* input, void* output) {
  switch (op) {
    case VDEC_INIT:
      return op_init(static_cast<const vdec_init_t*>(input));
    case VDEC_DEC_SEQ_HEADER:
      return op_seq_header(static_cast<int>(reinterpret_cast<intptr_t>(input)),
                           static_cast<vdec_initial_info_t*>(output));
    case VDEC_DECODE:
      return op_decode(static_cast<const vdec_input_t*>(input), static_cast<vdec_output_t*>(output));
    case VDEC_BUF_FLAG_CLEAR: {
      // The index travels in the pointer value itself; the decoder wants an address, so it goes
      // through a local variable.
      int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(input));
      int code = SOC_VPU_DEC(VPU_DEC_BUF_FLAG_CLEAR, &gsVpuDecHandle, &index, nullptr);
      return code ? fail_code("[VDEC] VPU_DEC_BUF_FLAG_CLEAR failed Error code is 0x%x \n", code) : 0;
    }
    case VDEC_CLOSE:
      return op_close();
    case VDEC_FLUSH: {
      const auto* in = static_cast<const vdec_input_t*>(input);
      // Starts from the last decode input with its size and skip settings cleared. A null input
      // keeps the last bitstream address as well.
      gsVpuDecInput.frame_search = gsVpuDecInput.skip_mode = gsVpuDecInput.skip_count = 0;
      gsVpuDecInput.size = 0;
      if (in) {
        gsVpuDecInput.bs_phys = in->bs_phys;
        gsVpuDecInput.bs_virt = in->bs_virt;
      }
      int code = SOC_VPU_DEC(VPU_DEC_BUF_FLUSH, &gsVpuDecHandle, &gsVpuDecInput, &gsVpuDecOutput);
      // Published before the code is tested, so here, unlike in op_decode, the flags follow the
      // output record even when the flush fails.
      publish_fields(gsVpuDecOutput);
      return code ? fail_code("[VDEC] VPU_DEC_BUF_FLAG_CLEAR failed Error code is 0x%x \n", code) : 0;
    }
    case VDEC_GET_RING_BUFFER_STATUS: {
      int code = SOC_VPU_DEC(VPU_DEC_GET_RING_BUFFER_STATUS, &gsVpuDecHandle, nullptr, output);
      return code ? fail_code("[VDEC] GET_RING_BUFFER_STATUS failed Error code is 0x%x \n", code) : 0;
    }
    case VDEC_FILL_RING_BUFFER: {
      // The arguments are placed differently here: the stored init record goes in as the decoder's
      // input, and the caller's input takes the output position.
      int code = SOC_VPU_DEC(VPU_DEC_FILL_RING_BUFFER_AUTO, &gsVpuDecHandle, &gsVpuDecInit, input);
      return code ? fail_code("[VDEC] FILL_RING_BUFFER_AUTO failed Error code is 0x%x \n", code) : 0;
    }
    default:
      soc_log_info("Invaild Operation!!");
      return 0;
  }
}

int GetCodecInfoInterlaced() { return g_vdec_interlaced.load(std::memory_order_acquire); }

int GetCodecInfoOddFirst() { return g_vdec_odd_first.load(std::memory_order_acquire); }

// Blocks the decoding thread until the device signals the end of a run. Answers 1 on completion, 0
// when a wait of 1000 ms passes without an event, and a negative value on an error.
int vpu_interrupt_poll() {
  pollfd p{vpu_intr_fd, POLLIN, 0};
  for (;;) {
    p.revents = 0;
    int r = poll(&p, 1, 1000);
    if (r < 0) {
      soc_log_error("vpu poll error");
      return r;
    }
    if (r == 0) {
      soc_log_info("vpu poll timeout");
      return 0;
    }
    // Tested before POLLIN, so when both are reported the run counts as failed.
    if (p.revents & POLLERR) {
      soc_log_info("vpu poll POLLERR");
      return -1;
    }
    if (p.revents & POLLIN) return 1;
  }
}
