// The video encode front over SOC_VPU_ENC: work buffers from the physical pool, the sequence
// header assembled from its parts, every picture copied into a buffer that grows to the
// largest one. The codec clocks are raised while the encoder is open.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_types.h"
#include "cdk/vdec_phys.h"
#include "cdk/venc_types.h"
#include "cdk/kit/kit_video.h"
#include "soc_log.h"

namespace {

// Encodes video through SOC_VPU_ENC behind one entry point, venc_vpu, keeping a single encoder's
// state in file-level variables. Init raises the clocks, allocates the work and search buffers,
// opens the encoder, and then allocates and registers the frame buffers whose size the encoder
// reported. The sequence header and encode calls rely on the codec and bitrate stored by init, and
// both return pointers to buffers owned here. Close releases everything, including what a failed
// init left, and lowers the clocks.
constexpr uint32_t kBitWorkSize = 0xE5000;

void* gsVpuEncHandle;
vpu_enc_init_t gsVpuEncInit;
vpu_enc_input_t gsVpuEncInput;
vpu_enc_initial_info_t gsVpuEncInitialInfo;
vpu_enc_output_t gsVpuEncOutput;
vdec_phys_t gsBitWork, gsSearch, gsFrameBuf;
// Allocated by the first sequence header call and kept until close; its size is fixed by that
// call's bs_size.
uint8_t* gspSeqHeader;
int32_t gsSeqHeaderSize;
uint8_t* gspPictureData;
// Capacity of gspPictureData, not the length of the last picture; it only grows until close resets
// it.
int32_t gsiPictureDataSize;
int gsiFrameIdx;

// The format must take exactly one int. The caller gets the negated code, so a kit code of 5
// returns -5.
int fail(const char* format, int code) {
  soc_log_info(format, code);
  return -code;
}

int op_init(const venc_init_t* in) {
  if (!in) return -1;
  // The result is ignored: encoding goes on at the present clock if the bus cannot be changed.
  vpu_clock_init();
  gsVpuEncInit = {};
  gsVpuEncInput = {};
  gsVpuEncInitialInfo = {};
  gsVpuEncOutput = {};
  // This record outlives init: op_seq_header picks the header parts by its codec, and op_encode
  // checks its bitrate.
  vpu_enc_init_t& k = gsVpuEncInit;
  k.source_format = in->source_format;
  k.codec = in->codec;
  k.width = in->width;
  k.height = in->height;
  k.frame_rate = in->frame_rate;
  k.bitrate_kbps = in->bitrate_kbps;
  k.gop = in->gop;
  k.word10 = in->word7;
  k.word17_19[0] = in->word8_10[0];
  k.word17_19[1] = in->word8_10[1];
  k.word17_19[2] = in->word8_10[2];
  std::memcpy(k.word22_24, in->word11_13, sizeof k.word22_24);
  k.word9 = -1;
  k.word15 = 1;
  if (vdec_phys_alloc(&gsBitWork, kBitWorkSize, true, "[VENC] gsBitWorkBufAddr[PA] malloc() failed ",
                      "[VENC] gsBitWorkBufAddr[VA] malloc() failed ") < 0)
    return -1;
  soc_log_info("[VENC] gsBitWorkBufAddr[PA] = 0x%x, 0x%x \n", gsBitWork.phys, gsBitWork.size);
  soc_log_info("[VENC] gsBitWorkBufAddr[VA] = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsBitWork.virt),
              gsBitWork.size);
  k.bit_work_phys = gsBitWork.phys;
  k.bit_work_virt = gsBitWork.virt;
  // Needs 36 bytes per column of the width rounded up to 16, plus 2048: width 1080 gives 1088 * 36
  // + 2048 = 41216. A zero or negative width is turned down before this size is used.
  uint64_t search = static_cast<uint64_t>((static_cast<int64_t>(in->width) + 15) & ~int64_t{15}) * 36 + 2048;
  if (in->width <= 0 || vdec_phys_alloc(&gsSearch, search, true, "[CDK_CORE] gsMESearchBufAddr[PA] physical malloc() failed ",
                                        "[CDK_CORE] gsMESearchBufAddr[VA] virtual malloc() failed ") < 0)
    return -1;
  soc_log_info("[CDK_CORE] gsMESearchBufAddr[PA] = 0x%x, 0x%x \n", gsSearch.phys, gsSearch.size);
  soc_log_info("[CDK_CORE] gsMESearchBufAddr[VA] = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsSearch.virt),
              gsSearch.size);
  k.search_phys = gsSearch.phys;
  k.search_size = static_cast<int32_t>(gsSearch.size);
  int code = SOC_VPU_ENC(VPU_ENC_INIT, &gsVpuEncHandle, &gsVpuEncInit, &gsVpuEncInitialInfo);
  if (code != 0) return fail("[VENC,Err:%d] venc_vpu VPU_ENC_INIT failed \n", code);
  soc_log_info("[VENC] venc_vpu VPU_ENC_INIT ok! ");
  // The frame count and size are filled in by VPU_ENC_INIT, so this buffer cannot be allocated any
  // earlier.
  uint64_t area = vdec_area_of(gsVpuEncInitialInfo.min_frame_count, gsVpuEncInitialInfo.min_frame_size);
  char pa_fail[80], va_fail[80];
  std::snprintf(pa_fail, sizeof pa_fail, "[VENC,Err:%d] venc_vpu gsFrameBufAddr[PA] alloc failed \n", -1);
  std::snprintf(va_fail, sizeof va_fail, "[VENC,Err:%d] venc_vpu gsFrameBufAddr[VA] alloc failed \n", -1);
  if (vdec_phys_alloc(&gsFrameBuf, area, true, pa_fail, va_fail) < 0) return -1;
  soc_log_info("[VENC] gsFrameBufAddr[PA] = 0x%x, 0x%x \n", gsFrameBuf.phys, gsFrameBuf.size);
  soc_log_info("[VENC] gsFrameBufAddr[VA] = 0x%lx, 0x%x \n", reinterpret_cast<unsigned long>(gsFrameBuf.virt),
              gsFrameBuf.size);
  vpu_enc_buffer_t reg{gsFrameBuf.phys, gsFrameBuf.virt};
  code = SOC_VPU_ENC(VPU_ENC_REG_FRAME_BUFFER, &gsVpuEncHandle, &reg, nullptr);
  if (code != 0) return fail("[VENC,Err:%d] venc_vpu VPU_ENC_REG_FRAME_BUFFER failed \n", code);
  soc_log_info("[VENC] venc_vpu VPU_ENC_REG_FRAME_BUFFER ok! ");
  return 0;
}

void print_bytes(const char* label, const uint8_t* p, int n) {
  soc_log_info("%s", label);
  for (int i = 0; i < n; ++i) soc_log_info("%02X ", p[i]);
  soc_log_info("\n");
}

int op_seq_header(venc_seq_header_t* rec) {
  if (!rec || rec->bs_size <= 0 || !rec->bs_virt) return -1;
  // Later calls reuse the first buffer even if they bring a larger bs_size, which is why the parts
  // are checked against gsSeqHeaderSize.
  if (!gspSeqHeader) {
    gspSeqHeader = cdk_malloc ? static_cast<uint8_t*>(cdk_malloc(static_cast<size_t>(rec->bs_size))) : nullptr;
    if (!gspSeqHeader) {
      soc_log_error("[VENC:Err:%d] gspSeqHeader malloc failed \n", -1);
      return -1;
    }
    gsSeqHeaderSize = rec->bs_size;
    std::memset(gspSeqHeader, 0, static_cast<size_t>(gsSeqHeaderSize));
  }
  struct part_t {
    int32_t type;
    const char* fail;
    const char* print;
  };
  static constexpr part_t mpeg4[] = {{MPEG4_VOS_HEADER, "[VENC:Err:%d] venc_vpu MPEG4_VOS_HEADER failed \n", nullptr},
                                     {MPEG4_VIS_HEADER, "[VENC:Err:%d] venc_vpu MPEG4_VIS_HEADER failed \n", nullptr},
                                     {MPEG4_VOL_HEADER, "[VENC:Err:%d] venc_vpu MPEG4_VOL_HEADER failed \n", nullptr}};
  static constexpr part_t avc[] = {{AVC_SPS_RBSP, "[VENC:Err:%d] venc_vpu AVC_SPS_RBSP failed \n", "[SPS:0x"},
                                   {AVC_PPS_RBSP, "[VENC:Err:%d] venc_vpu AVC_PPS_RBSP failed \n", "[PPS:0x"}};
  // Any other codec leaves the list empty, and the call succeeds with a header length of 0.
  const part_t* parts = gsVpuEncInit.codec == STD_MPEG4 ? mpeg4 : gsVpuEncInit.codec == STD_H264 ? avc : nullptr;
  int count = gsVpuEncInit.codec == STD_MPEG4 ? 3 : gsVpuEncInit.codec == STD_H264 ? 2 : 0;
  int length = 0;
  for (int i = 0; i < count; ++i) {
    // The size goes in as the room in the stream buffer and is read back as the length of the part
    // produced.
    vpu_enc_header_in_t h{parts[i].type, rec->bs_phys, rec->bs_size};
    int code = SOC_VPU_ENC(VPU_ENC_PUT_HEADER, &gsVpuEncHandle, &h, nullptr);
    if (code != 0) return fail(parts[i].fail, code);
    // Every part is appended only while it fits the header buffer.
    if (h.size < 0 || h.size > gsSeqHeaderSize - length) return fail(parts[i].fail, VPU_RET_INVALID_PARAM);
    // Each part is written to the same stream buffer, so it must be copied out before the next
    // request. With 100 bytes of room and 30 used, a part of 70 still fits and one of 71 is
    // refused.
    std::memcpy(gspSeqHeader + length, rec->bs_virt, static_cast<size_t>(h.size));
    if (parts[i].print) print_bytes(parts[i].print, gspSeqHeader + length, h.size);
    length += h.size;
  }
  rec->header = gspSeqHeader;
  rec->length = length;
  return 0;
}

int op_encode(const venc_input_t* in, venc_output_t* out) {
  if (!in || !out) return -1;
  // The record is rebuilt for each picture, but the old quantiser is read before the assignment
  // and so carried over.
  gsVpuEncInput = {in->y_phys, in->cb_phys, in->cr_phys, 0, 0, gsVpuEncInput.quant, in->bs_phys, in->bs_size};
  // A bitrate of 0 means constant quantiser, so a fixed value is set before the encode call.
  if (gsVpuEncInit.bitrate_kbps == 0) gsVpuEncInput.quant = 23;
  int code = SOC_VPU_ENC(VPU_ENC_ENCODE, &gsVpuEncHandle, &gsVpuEncInput, &gsVpuEncOutput);
  // This only adds a hint about the buffer size; the wrap is still returned as an error below.
  if (code == VPU_ENC_ERR_WRAP)
    soc_log_warn("[VENC] Warning!! BitStream buffer wrap arounded. prepare more large buffer = %d \n", in->bs_size);
  if (code != 0) {
    soc_log_error("[VENC:Err:%d] VPU_ENC_ENCODE failed \n", code);
    return -code;
  }
  int n = gsVpuEncOutput.bytes;
  if (n > gsiPictureDataSize) {
    // The result goes into a separate pointer, so after a failure the old buffer and its size
    // still match and close can free it.
    void* p = cdk_realloc ? cdk_realloc(gspPictureData, static_cast<size_t>(n)) : nullptr;
    if (!p) {
      soc_log_error("[VENC:Err:%d] gspPictureData realloc failed \n", -2);
      return -2;
    }
    gspPictureData = static_cast<uint8_t*>(p);
    // Clears only the added tail: growing from 1000 to 1500 bytes zeroes 1000 to 1499.
    std::memset(gspPictureData + gsiPictureDataSize, 0, static_cast<size_t>(n - gsiPictureDataSize));
    gsiPictureDataSize = n;
  }
  // The caller's pointer refers to this shared buffer, so its contents last until the next encode,
  // which may also move it.
  std::memcpy(gspPictureData, gsVpuEncOutput.bitstream, static_cast<size_t>(n));
  *out = {gspPictureData, n};
  soc_log_info(gsVpuEncOutput.pic_type == 0 ? "[I:%4d] Byte:%7d(%5.1lfK) " : "[P:%4d] Byte:%7d(%5.1lfK) ", gsiFrameIdx, n,
              n / 1024.0);
  soc_log_info("\n");
  ++gsiFrameIdx;
  return 0;
}

int op_close() {
  // The kit encoder is closed too: nothing else would ever close it.
  if (gsVpuEncHandle) SOC_VPU_ENC(VPU_ENC_CLOSE, &gsVpuEncHandle, nullptr, nullptr);
  gsVpuEncHandle = nullptr;
  // The encoder is closed first because it was given these buffers at init and registration.
  vdec_phys_free(&gsBitWork);
  vdec_phys_free(&gsSearch);
  vdec_phys_free(&gsFrameBuf);
  if (gspSeqHeader && cdk_free) cdk_free(gspSeqHeader);
  if (gspPictureData && cdk_free) cdk_free(gspPictureData);
  gspSeqHeader = gspPictureData = nullptr;
  gsSeqHeaderSize = gsiPictureDataSize = 0;
  gsiFrameIdx = 0;
  // Undoes the raise made at the start of op_init, once the encoder no longer runs.
  vpu_clock_deinit();
  return 0;
}

}  // namespace

int venc_vpu(int op, void*, void* input, void* output) {
  switch (op) {
    case VENC_INIT: return op_init(static_cast<const venc_init_t*>(input));
    case VENC_CLOSE: return op_close();
    case VENC_SEQ_HEADER: return op_seq_header(static_cast<venc_seq_header_t*>(input));
    case VENC_ENCODE: return op_encode(static_cast<const venc_input_t*>(input), static_cast<venc_output_t*>(output));
    default:
      soc_log_info("[VENC] Invalid Operation!!");
      return 0;
  }
}

// Indexed by encoder number, so a caller must check for null at 1 and 2. Both filled slots share
// one function; the codec itself comes from the init record.
const venc_func_t gspfVEncList[4] = {venc_vpu, nullptr, nullptr, venc_vpu};
