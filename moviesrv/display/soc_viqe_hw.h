// The VIQE block's user-space driver: its 8 KiB register window and the display-bus (DDI)
// configuration page mapped from "/dev/mem", programmed register by register. Every function
// does nothing (and reports failure where it has a result) while the windows are not mapped,
// so a failed open leaves the frame path inert.
#pragma once

#include <cstdint>

inline constexpr uint32_t VIQE_REG_BASE = 0xF0252000u;
inline constexpr uint32_t VIQE_REG_SIZE = 0x2000u;
inline constexpr uint32_t VIQE_DDI_REG_BASE = 0xF0251000u;
inline constexpr uint32_t VIQE_DDI_REG_SIZE = 0x1000u;

// Register offsets of the VIQE window.
enum : uint32_t {
  VIQE_CTRL = 0x000, VIQE_SIZE = 0x004, VIQE_FIELD_ORDER = 0x010, VIQE_IMGFMT = 0x014, VIQE_CONFIG = 0x018,
  VIQE_FRM_RESTART = 0x01C, VIQE_STATUS = 0x020, VIQE_CLEAR = 0x038,
  VIQE_DI_CTRL = 0x080, VIQE_DI_SET1 = 0x084, VIQE_DI_SET2 = 0x088, VIQE_DI_SET3 = 0x08C, VIQE_DI_SET4 = 0x090,
  VIQE_DI_SET5 = 0x094, VIQE_FILM = 0x0A4, VIQE_DI_REGION0 = 0x0A8, VIQE_DI_REGION1 = 0x0AC,
  VIQE_PD_CNT0 = 0x0C0, VIQE_PD_CNT3 = 0x0CC,
  VIQE_DNTS_LUMA = 0x100, VIQE_DNTS_TLUMA = 0x110, VIQE_DNTS_CHROMA = 0x118, VIQE_DNTS_TCHROMA = 0x128,
  VIQE_DNTS_REGION = 0x138, VIQE_LPF_LUMA = 0x140, VIQE_HPF_LUMA = 0x144, VIQE_LPF_CHROMA = 0x150,
  VIQE_HPF_CHROMA = 0x154, VIQE_DN_FIFOSTATE = 0x160, VIQE_DN_CTRL = 0x16C, VIQE_DNSP_REGION = 0x170,
  VIQE_CUR_Y = 0x180, VIQE_CUR_CB = 0x184, VIQE_CUR_CR = 0x188, VIQE_CUR_OFFSET = 0x18C,
  VIQE_PREV_Y = 0x190, VIQE_PREV_OFFSET = 0x19C, VIQE_WORK = 0x1A0, VIQE_RD_FIFOSTATE = 0x1C4,
  VIQE_RD_LINE_STATE0 = 0x1C8, VIQE_RD_LINE_STATE1 = 0x1CC, VIQE_RD_CTRL = 0x1D0, VIQE_PIXELS = 0x1D4,
  VIQE_PIXELS_QUARTER = 0x1D8, VIQE_WORK_OTHER = 0x200, VIQE_DN_DMA_CTRL = 0x220,
  VIQE_OUT_Y = 0x280, VIQE_OUT_SIZE = 0x28C, VIQE_OUT_OFFSET = 0x290, VIQE_OUT_CTRL = 0x294,
  VIQE_OUT_DMA_CTRL = 0x2A4, VIQE_OD_STATE = 0x2A8,
  VIQE_GM_CTRL = 0x400, VIQE_GM_STATUS = 0x404, VIQE_GM_REGION0 = 0x408, VIQE_GM_REGION1 = 0x40C,
  VIQE_GM_INT = 0x41C,
  VIQE_HIS_CTRL = 0x600, VIQE_HIS_STATUS = 0x604, VIQE_HIS_CONFIG = 0x608, VIQE_HIS_REGION0 = 0x60C,
  VIQE_HIS_REGION1 = 0x610, VIQE_HIS_SEGMENT = 0x620, VIQE_HIS_STRENGTH = 0x660,
  VIQE_GM_TABLE = 0x1000,
};
// Offsets of the DDI page.
enum : uint32_t { VIQE_DDI_CLOCK_STOP = 0x30, VIQE_DDI_RESET = 0x34, VIQE_DDI_ROUTE = 0x38 };
inline constexpr uint32_t VIQE_DDI_VIQE_BIT = 1u << 1;
inline constexpr uint32_t VIQE_DDI_SCALER0_BIT = 1u << 5;
inline constexpr uint32_t VIQE_DDI_SCALER1_BIT = 1u << 6;
inline constexpr uint32_t VIQE_DDI_ROUTE_BITS = 3;

// Control register bits.
enum : uint32_t {
  VIQE_CTRL_START0 = 1u << 0, VIQE_CTRL_START1 = 1u << 1, VIQE_CTRL_TEMPORAL = 1u << 2,
  VIQE_CTRL_RDMA2 = 1u << 3, VIQE_CTRL_DI = 1u << 4, VIQE_CTRL_DNTS = 1u << 5, VIQE_CTRL_DNSP = 1u << 6,
  VIQE_CTRL_CDMA = 1u << 7, VIQE_CTRL_HPF = 1u << 10, VIQE_CTRL_DI_SPATIAL = 1u << 12,
  VIQE_CTRL_FIRST_DI = 1u << 13, VIQE_CTRL_OUTDMA = 1u << 16, VIQE_CTRL_GAMUT = 1u << 17,
  VIQE_CTRL_HIS = 1u << 18, VIQE_CTRL_HIS_LUT = 1u << 19, VIQE_CTRL_FMT_CONV_OFF = 1u << 20,
};
inline constexpr uint32_t VIQE_DENOISE_MODE_SHIFT = 8;
inline constexpr uint32_t VIQE_GM_BYPASS = 1u << 31;
inline constexpr uint32_t VIQE_OD_FRAME_END = 1u << 2;
inline constexpr uint32_t VIQE_RDMA_DONE = 1u << 31;

// The mode flags in this order: deinterlacer, its second (spatial-only) mode, DNTS, DNSP, HPF,
// histogram, gamut.
struct viqe_modes {
  uint32_t deintl, deintl_second, dnts, dnsp, hpf, histogram, gamut;
};
static_assert(sizeof(viqe_modes) == 7 * 4);

// Input format (0 planar 4:2:0; 4, 5 luma with interleaved CbCr), output format, height flag
// (1 doubles the height of the working buffers), two flags for the block.
struct viqe_imgfmt {
  uint32_t input_format, output_format, height_flag, flag_a, flag_b;
};
static_assert(sizeof(viqe_imgfmt) == 5 * 4);

// Output path 1: the picture goes straight to the scaler; 0: to memory.
struct viqe_cfg {
  uint32_t first, second, output_path, fourth;
};
static_assert(sizeof(viqe_cfg) == 4 * 4);

struct viqe_dma {
  uint32_t cur[3];
  uint32_t prev[3];
  uint32_t work[2][3];
  uint32_t two_sets;
  uint32_t out[3];
  uint32_t in_luma_offset, in_chroma_offset;
  uint32_t out_luma_offset, out_chroma_offset;
  uint32_t flag_a, flag_b;
  uint32_t reserved[3];
};
static_assert(sizeof(viqe_dma) == 25 * 4);

// The context for the current picture size.
struct viqe {
  uint32_t width, height;
  viqe_modes* modes;
  viqe_imgfmt* imgfmt;
  viqe_cfg* cfg;
  viqe_dma* dma;
};

extern volatile uint32_t* HwVIPET;
extern volatile uint32_t* pDDIConfigReg;
extern int viqe_dev_fd;
extern uint32_t gDeintlOnOff, gOddFirstOnOff;

// Open, close, clocks.
int soc_viqe_init();
void soc_viqe_deinit();
int viqe_swreset(int x);
void TurnOnOffVIQEClk(int on);
void TurnOnOffScaler0Clk(int on);
void TurnOnOffScaler1Clk(int on);
int viqe_set_disable_all();
int viqe_clear_internal();

// Set-up and frame path.
int viqe_init(viqe* context);
void viqe_set_imgfmt(const viqe_imgfmt* format);
void viqe_set_cfg(const viqe_cfg* cfg);
void viqe_set_dma(const viqe_dma* dma);
void viqe_set_dma_addr(const viqe_dma* dma);
void viqe_set_resolution(viqe* context, uint32_t width, uint32_t height);
void VIQE_SetOutput(uint32_t path, uint32_t output_format, const viqe_dma* dma);
void ODMAFlush();
void ODMARST();
int viqe_set_modes(const viqe_modes* modes);
void viqe_get_modes(viqe_modes* modes);
void viqe_set_frm_restart();
int viqe_get_frame_end();
void viqe_set_frame_end();
int viqe_get_rdma_done();
void VIQE_DeintlOnOff(uint32_t flag);
void VIQE_OddfirstOnOff(uint32_t flag);
int IsFilmModeErr();
int VIQE_check_filmmode();
void viqe_set_deintl_default_conf(uint32_t mode, uint32_t width);
void viqe_set_deintl_bypass(uint32_t flag);

// Per-frame tuning from the tuning record (word array).
void VIQE_FilterOnOff(uint32_t* t);
void VIQE_SetProcessingRegion(uint32_t region_flag, uint32_t width, uint32_t height);
void VIQE_SetDnspParam(uint32_t key);
void VIQE_SetHpfParam(uint32_t luma_key, uint32_t chroma_key);
void VIQE_SetDntsParam(uint32_t luma_key, uint32_t chroma_key, uint32_t temporal_luma_key, uint32_t temporal_chroma_key);
void VIQE_SetHistogramParam(const uint32_t* strengths, uint32_t parameter);
void VIQE_SetGMParam(uint32_t* t);
void VIQE_HistogramOnOff(uint32_t on);
void VIQE_GMOnOff(uint32_t on);

// Histogram and gamut mapper.
int viqe_set_histogram_enable(uint32_t a, uint32_t b, uint32_t c);
int viqe_set_histogram_basic_conf(uint32_t width, uint32_t height, uint32_t a, uint32_t b);
int viqe_set_gamut_map_init();
void viqe_bypass_gamut(uint32_t flag);
void viqe_set_gamut_enable(uint32_t flag);
void viqe_set_deintl_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable);
void viqe_set_dnts_region(uint32_t x_end, uint32_t enable);
void viqe_set_dnsp_region(uint32_t x_end, uint32_t enable);
void viqe_set_gamut_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable);
void viqe_set_his_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable);
void gen_luts_addr(int out[8], int a, int b, int c);
volatile uint32_t* GetHwVIPET();

// Diagnostics.
void ShowVIQE();
void VIQE_show();
void VIQE_show_fifo_state();

// Register helpers shared by the driver's files: a read-modify-write of one register (mask
// cleared, bits set), nothing while the window is not mapped.
uint32_t viqe_rd(uint32_t offset);
void viqe_wr(uint32_t offset, uint32_t value);
void viqe_rmw(uint32_t offset, uint32_t mask, uint32_t bits);
void viqe_bit(uint32_t offset, uint32_t bit, bool on);
void viqe_pulse(uint32_t offset, uint32_t bits);
// The function enables, then the tail every programming of the modes shares (denoise mode,
// first-deinterlace, temporal and DMA bits, then control bits 16, 1 and 0 in that order).
void viqe_write_enables(bool di, bool spatial_only, bool dnts, bool dnsp, bool hpf);
void viqe_program_modes(bool di, bool second, bool dnts, bool dnsp, bool hpf);
