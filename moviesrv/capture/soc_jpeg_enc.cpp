/*
 * Encodes one still picture with the JPEG hardware block and writes it as a numbered capture file.
 * capture_still_encode runs the whole path: map the codec memory, take an output block from the
 * shared pool, set the size, encode, write the file, release. Callers that drive the steps
 * themselves must open hwj_virtual first, call SOC_CODEC_JPEGENC_INIT before SOC_CODEC_JPEGENC,
 * and keep the output buffer mapped until a Close call has copied it. State passes between the
 * steps in globals, so captures must run one at a time.
 */
#include "soc_jpeg_enc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "sys/soc_image_util.h"
#include "soc_log.h"
#include "sys/sys_ckc.h"
#include "sys/sys_reg.h"

sys_virtual hwj_virtual;
volatile uint32_t* m_pHWJPEGEncReg;
JPEG_ENC_SIZE m_JPEGEncSize;
JPEG_ENC_INFO m_JPEGEncInfo;
JPEG_ENC_OPTION m_JPEGEncOption;
uint32_t m_JPEGEncOutPhyBuffer;
uint8_t* m_JPEGEncOutVirBuffer;
uint32_t m_JPEGEncDataSize;
uint32_t m_JPEGEncExifSize;
uint8_t* m_JPEGHeaderBuffer;
FILE* m_hJPEGFile;
int enc_count;

namespace {

// Used for the hardware quantisers and for the header's tables; a decoder needs both to agree.
constexpr int conQuality = 3;
constexpr int conMaxCaptures = 9999;
// A done bit that does not come within this bound is a failed encode.
constexpr long conDoneWaitNs = 1000000000L;

enum : uint32_t {
  R_CTRL0 = 0x04, R_CTRL1 = 0x08, R_CTRL2 = 0x0C, R_CTRL3 = 0x10, R_SRC_Y = 0x20, R_SRC_CB = 0x24, R_SRC_CR = 0x28,
  R_SIZE = 0x2C, R_SIZE2 = 0x30, R_MODE = 0x34, R_OUT = 0x38, R_OUT_SIZE = 0x3C, R_START = 0x70, R_RESTART0 = 0x80,
  R_RESTART1 = 0x84, R_CODED = 0x88, R_RESTART2 = 0x8C, R_STATUS = 0xA0, R_LUMA_Q = 0x100, R_CHROMA_Q = 0x200,
};

// Offsets are in bytes and the pointer steps in words, so 0xA0 is word 40. Valid only while
// SOC_CODEC_JPEGENC has the registers mapped.
volatile uint32_t* reg(uint32_t offset) { return m_pHWJPEGEncReg + offset / 4; }
uint32_t rd(uint32_t offset) { return sys_readl(reg(offset)); }
void wr(uint32_t offset, uint32_t value) { sys_writel(value, reg(offset)); }
// Bits outside the mask keep what the register reads back: mask 0xF with value 1 turns 0x25 into
// 0x21.
void wr_bits(uint32_t offset, uint32_t mask, uint32_t value) { wr(offset, (rd(offset) & ~mask) | (value & mask)); }

void set_clocks(unsigned char item) {
  fbus_ckc_set(&item, 2);
  fbus_ckc_set(&item, 3);
}

// The table is taken as stored in zigzag order: coefficient c (row-major) is entry k with
// hZZ[k] == c, so the encoder and the DQT segment agree.
void write_quantiser(uint32_t offset, const uint8_t* table, int quality) {
  uint8_t zigzag_of[64];
  for (int k = 0; k < 64; ++k) zigzag_of[hZZ[k]] = static_cast<uint8_t>(k);
  // Each word carries two 12-bit quantisers. For luma at quality 3, m = 1 covers coefficients 2
  // and 3, zigzag entries 5 and 6 with bases 20 and 26; they scale to 8 and 10, so the word is
  // 0xA008.
  for (int m = 0; m < 32; ++m) {
    uint32_t lo = jpeg_enc_quantiser(table[zigzag_of[2 * m]], quality) & 0xFFF;
    uint32_t hi = jpeg_enc_quantiser(table[zigzag_of[2 * m + 1]], quality) & 0xFFF;
    wr(offset + 4 * m, lo | hi << 12);
  }
}

bool wait_done() {
  timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // The bit is read before the clock, so the encoder gets at least one look, and the monotonic
    // clock keeps changes of the system time from stretching the wait.
    if (rd(R_STATUS) & 1) return true;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) > conDoneWaitNs) return false;
    usleep(1000);
  }
}

void program_registers(const JPEG_ENC_INFO& info) {
  wr_bits(R_CTRL0, 0x000F000F, 0);
  wr_bits(R_CTRL1, 0xFF, 0);
  wr(R_CTRL2, 0);
  wr_bits(R_CTRL3, 0xF, 1);
  wr(R_SRC_Y, info.y_addr);
  wr(R_SRC_CB, info.cb_addr);
  wr(R_SRC_CR, info.cr_addr);
  wr(R_SIZE, uint32_t{info.width} << 16 | info.height);
  wr(R_SIZE2, uint32_t{info.width2} << 16 | info.height2);
  wr_bits(R_MODE, 0x80000007, info.mode);
  wr(R_OUT, info.out_addr);
  wr_bits(R_OUT_SIZE, 0xFFFF, info.out_size);
  wr(R_RESTART1, 0);
  wr(R_CODED, 0);
  wr_bits(R_RESTART0, 0xFFFF, info.restart ? info.band : 0xFFF);
  wr_bits(R_RESTART2, 0xFFFF, info.restart ? 0 : 0xFFF);
  write_quantiser(R_LUMA_Q, Y_QTable, info.quality);
  write_quantiser(R_CHROMA_Q, C_QTable, info.quality);
}

// The header of the last encode into m_JPEGHeaderBuffer; false without a buffer.
bool build_header() {
  m_JPEGHeaderBuffer = static_cast<uint8_t*>(malloc(JPEG_HEADER_BUFFER_SIZE));
  if (!m_JPEGHeaderBuffer) return false;
  m_JPEGEncOption.width = static_cast<uint16_t>(m_JPEGEncSize.width);
  m_JPEGEncOption.height = static_cast<uint16_t>(m_JPEGEncSize.height);
  m_JPEGEncOption.quality = conQuality;
  Make_JPEG_Header_EXIF(m_JPEGHeaderBuffer, &m_JPEGEncOption, &m_JPEGEncExifSize);
  return true;
}

void free_header() {
  free(m_JPEGHeaderBuffer);
  m_JPEGHeaderBuffer = nullptr;
}

// The next capture file, created exclusively so that no earlier capture is overwritten.
FILE* open_next_capture(char* name, size_t name_size) {
  // Starts after the last number used here. If enc_count is 0 and Capture_0001.jpg exists, EEXIST
  // moves on to 0002; any other error gives up at once, as does passing 9999.
  for (int n = enc_count + 1; n <= conMaxCaptures; ++n) {
    snprintf(name, name_size, "Capture_%04d.jpg", n);
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    enc_count = n;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
  }
  return nullptr;
}

}  // namespace

int extern_capture_init() { return Init_Virtual(&hwj_virtual, "/dev/mem"); }

int SOC_CODEC_JPEGENC_INIT(int width, int height) {
  m_JPEGEncDataSize = 0;
  m_JPEGEncExifSize = 0;
  uint32_t w = static_cast<uint32_t>(width);
  // Wider pictures get a smaller band: width 720 gives 32 and a last field of 720 * 32 * 2 =
  // 46080.
  uint32_t band = w <= 400 ? 64 : w <= 800 ? 32 : 16;
  m_JPEGEncSize = JPEG_ENC_SIZE{w, static_cast<uint32_t>(height), band, w * band * 2};
  return width;
}

uint32_t SOC_CODEC_JPEGENC(uint32_t y, uint32_t cb, uint32_t cr, uint32_t out_phys, uint8_t* out_vir, uint8_t restart) {
  m_pHWJPEGEncReg = static_cast<volatile uint32_t*>(SetVirtual(&hwj_virtual, JPEGENC_REG_BASE, JPEGENC_REG_SIZE));
  if (!m_pHWJPEGEncReg) {
    soc_log_info("m_pHWJPEGEncReg is NULL\r");
    return 0;
  }
  // Run on every path out once the mapping exists; the null pointer marks that the registers are
  // gone.
  auto unmap = [] {
    FreeVirtual(&hwj_virtual, const_cast<uint32_t*>(m_pHWJPEGEncReg), JPEGENC_REG_SIZE);
    m_pHWJPEGEncReg = nullptr;
  };
  m_JPEGEncOutPhyBuffer = out_phys;
  m_JPEGEncOutVirBuffer = out_vir;
  if (!out_vir) {
    soc_log_info("Out buffer is NULL\r");
    unmap();
    return 0;
  }
  auto w = static_cast<uint16_t>(m_JPEGEncSize.width), h = static_cast<uint16_t>(m_JPEGEncSize.height);
  m_JPEGEncInfo = JPEG_ENC_INFO{0, y, cb, cr, w, h, conQuality, w, h, out_phys, 0xFFF, m_JPEGEncSize.band,
                                restart == 0 ? 0x80000002u : 2u};
  program_registers(m_JPEGEncInfo);
  m_JPEGEncOption.make = 1;
  m_JPEGEncOption.opt1 = m_JPEGEncOption.opt2 = m_JPEGEncOption.opt3 = 0;
  m_JPEGEncOption.thumbnail = 0;
  // The start comes last, since the block must find its addresses, size and quantisers in place.
  wr_bits(R_START, 0xF, 1);
  if (wait_done()) {
    // The register counts in units of 16 bytes: 100 means 1600.
    m_JPEGEncDataSize = rd(R_CODED) * 16;
  } else {
    soc_log_error("%s(%d) : error : the encoder did not finish \n", __func__, __LINE__);
    m_JPEGEncDataSize = 0;
  }
  soc_log_info("m_JPEGEncDataSize : %d\r\n", m_JPEGEncDataSize);
  unmap();
  return m_JPEGEncDataSize;
}

void SOC_CODEC_JPEGENC_Close() {
  if (m_JPEGEncDataSize == 0 || !m_JPEGEncOutVirBuffer) {
    soc_log_error("%s(%d) : error : no coded data, no capture file written \n", __func__, __LINE__);
    return;
  }
  if (!build_header()) return;
  char name[32];
  m_hJPEGFile = open_next_capture(name, sizeof name);
  if (!m_hJPEGFile) {
    soc_log_error("fopen_Error ");
    free_header();
    return;
  }
  bool ok = fwrite(m_JPEGHeaderBuffer, 1, m_JPEGEncExifSize, m_hJPEGFile) == m_JPEGEncExifSize &&
            fwrite(m_JPEGEncOutVirBuffer, 1, m_JPEGEncDataSize, m_hJPEGFile) == m_JPEGEncDataSize;
  // fclose stands first so that it runs even after a failed write; it also reports data that could
  // not be flushed.
  ok = fclose(m_hJPEGFile) == 0 && ok;
  m_hJPEGFile = nullptr;
  if (!ok) soc_log_error("%s(%d) : error : writing %s failed \n", __func__, __LINE__, name);
  soc_log_info("++++++++++++++++++++++++ ");
  soc_log_info("Write Encoded File: %s \n", name);
  soc_log_info("++++++++++++++++++++++++ ");
  free_header();
}

// dest must have room for the 695-byte header and the coded data. With no coded data only the
// header is copied.
uint32_t SOC_CODEC_JPEGENC_Close_Buf(uint8_t* dest) {
  if (!build_header()) return 0;
  memcpy(dest, m_JPEGHeaderBuffer, m_JPEGEncExifSize);
  if (m_JPEGEncDataSize && m_JPEGEncOutVirBuffer) memcpy(dest + m_JPEGEncExifSize, m_JPEGEncOutVirBuffer, m_JPEGEncDataSize);
  free_header();
  return m_JPEGEncExifSize + m_JPEGEncDataSize;
}

void capture_still_encode(uint32_t y_phys, int width, int height) {
  soc_log_info("In %s\n", __func__);
  set_clocks(1);
  void* pool_vir = nullptr;
  uint32_t pool_base = 0, pool_size = 0;
  if (!Init_Virtual(&hwj_virtual, "/dev/mem")) {
    soc_log_info("PHY_MEMORY_OPEN_ERR ");
  } else {
    uint32_t mib = 0;
    // Nothing is mapped yet, so only the descriptor and the clocks need undoing.
    if (!soc_image_read_region(&pool_base, &mib, "can not open ENC PHYSICAL ADDRESS", "can not open ENC PHYSICAL SIZE")) {
      DeInit_Virtual(&hwj_virtual);
      set_clocks(31);
      return;
    }
    soc_log_info("VPU ADDRESS : 0x%x\n", pool_base);
    soc_log_info("VPU SIZE : 0x%x\n", mib);
    // The same 4 MiB reduction as the pool tests expect: 20 gives 16 MiB. A region of 4 or less
    // leaves pool_vir null, and the encode is skipped.
    pool_size = mib > 4 ? (mib - 4) << 20 : 0;
    pool_vir = pool_size ? SetVirtual(&hwj_virtual, pool_base, pool_size) : nullptr;
    soc_log_info("CHECK Physical Area_START ");
    if (pool_vir) {
      SOC_Image_Util_CallPhyMemoryInit(reinterpret_cast<uintptr_t>(pool_vir));
    } else {
      DeInit_Virtual(&hwj_virtual);
      soc_log_info("PHY_MEMORY_MALLOC_ERR ");
    }
  }
  uint32_t frame = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  // The picture is planar with quarter-size chroma: at 1280 x 720, cb lies 921600 bytes after y
  // and cr another 230400 further.
  uint32_t cb = y_phys + frame, cr = cb + frame / 4;

  // The output block comes from the codec pool's allocator, so that it never lies over the
  // buffers of an open graph; a process that never set that pool up owns the region alone.
  uint32_t out_phys = 0;
  if (pool_vir) {
    if (HW_MEM_BASE == 0) sys_init_physical_size();
    // sys_malloc_physical_addr ends the process when the pool is exhausted, so the room is checked
    // first.
    if (sys_physical_left() >= JPEGENC_OUT_SIZE) out_phys = sys_malloc_physical_addr(JPEGENC_OUT_SIZE);
    // out_vir below is worked out from pool_vir, so the block must lie wholly inside this mapping;
    // it is given back if not.
    if (out_phys && (out_phys < pool_base || out_phys - pool_base > pool_size - JPEGENC_OUT_SIZE)) {
      sys_free_physical_addr(out_phys, JPEGENC_OUT_SIZE);
      out_phys = 0;
    }
  }
  if (!out_phys) {
    soc_log_error("[ERROR]JPEG_IP_SET_MEM_DECOUT   ");
  } else {
    soc_log_info("ENC_GET_DATA_END ");
    uint8_t* out_vir = static_cast<uint8_t*>(pool_vir) + (out_phys - pool_base);
    SOC_CODEC_JPEGENC_INIT(width, height);
    soc_log_info("SOC_CODEC_JPEGENC_INIT ");
    uint32_t size = SOC_CODEC_JPEGENC(y_phys, cb, cr, out_phys, out_vir, 0);
    soc_log_info("SOC_CODEC_JPEGENC ");
    soc_log_info("JPEG Captured[%d]\n", size);
    // Reads the coded bytes through out_vir, so it has to run before the block is freed. Clearing
    // the pointer afterwards makes a later close call find no data to write.
    SOC_CODEC_JPEGENC_Close();
    soc_log_info("SOC_CODEC_JPEGENC_Close ");
    m_JPEGEncOutVirBuffer = nullptr;
    sys_free_physical_addr(out_phys, JPEGENC_OUT_SIZE);
  }
  SOC_Image_Util_CallPhyMemoryDeInit();
  soc_log_info("DEINIT MEMORY AND VALUE ");
  // The pool mapping goes after the utility that was given its address, and before the descriptor
  // FreeVirtual works with.
  if (pool_vir) FreeVirtual(&hwj_virtual, pool_vir, pool_size);
  DeInit_Virtual(&hwj_virtual);
  set_clocks(31);
}
