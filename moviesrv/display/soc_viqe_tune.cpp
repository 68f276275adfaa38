// The VIQE's per-frame tuning from the tuning record: filters on and off, processing regions,
// the denoise and sharpening coefficient rows by key, histogram strengths, the gamut table
// load; and the register dumps.
#include <cstdio>

#include "soc_log.h"
#include "soc_viqe_cui.h"
#include "soc_viqe_hw.h"
#include "viqe_gamut.h"

namespace {

// Turns the words of a tuning record into register writes for one frame. VIQE_FilterOnOff settles
// which filters may run together and notes a refusal in the record; the parameter setters then
// pick coefficient rows by key, and a key beyond the tables leaves its registers as they were.
// Low-pass and high-pass settings share two registers, so their setters replace just their own
// bits. The gamut table is loaded once for each time it is marked ready, and the dump functions
// read registers into the log.
constexpr uint32_t conKeys = 5;

// The words fill a low-pass register each, while the bytes go into bits 0-7 of the first luma and
// chroma high-pass registers.
struct lpf_row {
  uint32_t luma_word, luma_byte, chroma_word, chroma_byte;
};
constexpr lpf_row conLpf[conKeys] = {
    {0x12320F0A, 0x0E, 0x11190705, 0x06}, {0x12641E14, 0x1C, 0x12320F0A, 0x0E}, {0x12C83C28, 0x38, 0x12641E14, 0x1C},
    {0x12FF5A3C, 0x54, 0x12962D1E, 0x2A}, {0x12FF7850, 0x70, 0x12C83C28, 0x38},
};
// The first word of every row, here and in the chroma table, ends in a zero byte, the place of the
// low-pass byte. A new row must keep this layout.
constexpr uint32_t conHpfLuma[conKeys][3] = {
    {0x3A3C0200, 0x9B2040FF, 0x001C01FE}, {0x573C0200, 0x0FF260AC, 0x002D01FD}, {0x742C0200, 0xFF408081, 0x003801FC},
    {0x7F3C0200, 0xFF468C75, 0x003F01FC}, {0x913C0200, 0xFF4CA068, 0x004901FB},
};
constexpr uint32_t conHpfChroma[conKeys][3] = {
    {0x2C2D0100, 0x952040FF, 0x001501FF}, {0x422D0100, 0xFF2C60AB, 0x002201FF}, {0x582D0100, 0xFF408080, 0x002B01FE},
    {0x602D0100, 0xFF468C74, 0x002F01FE}, {0x6E2D0100, 0xFF4CA067, 0x003701FE},
};
// The words of a row are in register order, as write_row stores them at consecutive offsets.
constexpr uint32_t conDntsLuma[conKeys][4] = {
    {0x154, 0, 0x154, 0}, {0x5554, 0, 0x5554, 0}, {0x15556A94, 0, 0x15556A94, 0},
    {0x55AAAA94, 0x155, 0x55AAAA94, 0x155}, {0xAABFFEA4, 0x55555A, 0xAAAAAAA4, 0x55555A},
};
constexpr uint32_t conDntsChroma[conKeys][4] = {
    {0x14, 0, 0x14, 0}, {0x154, 0, 0x154, 0}, {0x555554, 0, 0x555554, 0},
    {0x15556A94, 0, 0x15556A94, 0}, {0x55AAAA94, 0x155, 0x55AAAA94, 0x155},
};
constexpr uint32_t conDntsTLuma[conKeys][2] = {
    {0x555554, 0}, {0x15556A94, 0}, {0x555AAA94, 0x5}, {0x55AAAA94, 0x155}, {0x6AAAAA94, 0x15555},
};
constexpr uint32_t conDntsTChroma[conKeys][2] = {
    {0x154, 0}, {0x5554, 0}, {0x555554, 0}, {0x15556A94, 0}, {0x555AAA94, 0x5},
};

// N comes from the table, so a row of four words fills offset to offset + 12 and a row of two
// stops at offset + 4.
template <size_t N>
void write_row(uint32_t offset, uint32_t key, const uint32_t (&rows)[conKeys][N]) {
  if (key >= conKeys) return;
  for (size_t i = 0; i < N; ++i) viqe_wr(offset + 4 * uint32_t(i), rows[key][i]);
}

// The high-pass row's first word shares its register with the low-pass byte (bits 0-7).
void write_hpf(uint32_t offset, uint32_t key, const uint32_t (&rows)[conKeys][3]) {
  if (key >= conKeys) return;
  // The mask limits the change to bits 8-31. With luma key 0 in both setters the register ends up
  // as 0x3A3C020E: 0x3A3C0200 from here and 0x0E from VIQE_SetDnspParam.
  viqe_rmw(offset, 0xFFFFFF00u, rows[key][0]);
  viqe_wr(offset + 4, rows[key][1]);
  viqe_wr(offset + 8, rows[key][2]);
}

}  // namespace

void VIQE_FilterOnOff(uint32_t* t) {
  bool manual = t[CUI_MANUAL] != 0;
  // In manual mode the record decides on deinterlacing and field order; otherwise the global flags
  // do.
  bool D = manual ? t[CUI_DEINTL] != 0 : gDeintlOnOff != 0;
  bool O = manual ? t[CUI_ODD_FIRST] != 0 : gOddFirstOnOff != 0;
  bool S = t[CUI_DEINTL_SECOND] != 0, N = t[CUI_DNTS] != 0;
  bool P = t[CUI_DNSP] != 0, H = t[CUI_HPF] != 0;
  // The deinterlacer's full mode takes no spatial filter; the others not both at once.
  if ((D && !S && (P || H)) || ((!D || S) && P && H)) {
    P = H = false;
    // SOC_ConfigVIQEMain copies these zeros back to the shared record, so later frames also start
    // with both filters off.
    t[CUI_DNSP] = t[CUI_HPF] = 0;
  }
  VIQE_HistogramOnOff(t[CUI_HISEQ]);
  VIQE_GMOnOff(t[CUI_GAMUT]);
  viqe_bit(VIQE_FIELD_ORDER, 1, O);
  // The second deinterlacer mode counts only while deinterlacing is on, hence D && S.
  viqe_write_enables(D, D && S, N, P, H);
  viqe_program_modes(D, S, N, P, H);
}

void VIQE_SetProcessingRegion(uint32_t region_flag, uint32_t width, uint32_t height) {
  // Any nonzero flag becomes 1, the value handed on to the region calls.
  uint32_t flag = region_flag ? 1 : 0;
  viqe_set_deintl_region(0, width / 2, 0, height, flag);
  viqe_set_dnts_region(width / 2, flag);
  viqe_set_dnsp_region(width / 2, flag);
  // Unlike the other regions, this one passes 1 as its last argument in both cases and varies the
  // second: for a width of 720 it is 360 with the flag set and 0 without.
  viqe_set_gamut_region(0, flag ? width / 2 : 0, 0, height, 1);
  viqe_set_his_region(0, width / 2, 0, height, flag);
}

void VIQE_SetDnspParam(uint32_t key) {
  if (key >= conKeys) return;
  const lpf_row& r = conLpf[key];
  viqe_wr(VIQE_LPF_LUMA, r.luma_word);
  // Replaces the low byte alone, so the high-pass bits from VIQE_SetHpfParam survive in either
  // call order.
  viqe_rmw(VIQE_HPF_LUMA, 0xFF, r.luma_byte);
  viqe_wr(VIQE_LPF_CHROMA, r.chroma_word);
  viqe_rmw(VIQE_HPF_CHROMA, 0xFF, r.chroma_byte);
}

void VIQE_SetHpfParam(uint32_t luma_key, uint32_t chroma_key) {
  write_hpf(VIQE_HPF_LUMA, luma_key, conHpfLuma);
  write_hpf(VIQE_HPF_CHROMA, chroma_key, conHpfChroma);
}

// Each key is checked on its own, so one out of range does not stop the other three rows.
void VIQE_SetDntsParam(uint32_t luma_key, uint32_t chroma_key, uint32_t temporal_luma_key, uint32_t temporal_chroma_key) {
  write_row(VIQE_DNTS_LUMA, luma_key, conDntsLuma);
  write_row(VIQE_DNTS_CHROMA, chroma_key, conDntsChroma);
  write_row(VIQE_DNTS_TLUMA, temporal_luma_key, conDntsTLuma);
  write_row(VIQE_DNTS_TCHROMA, temporal_chroma_key, conDntsTChroma);
}

void VIQE_SetHistogramParam(const uint32_t* strengths, uint32_t parameter) {
  for (uint32_t r = 0; r < 4; ++r) {
    uint32_t v = 0;
    // Four strengths are packed into a word, the first in the lowest byte: 1, 2, 3, 4 give
    // 0x04030201. The mask keeps a value above 255 out of its neighbours.
    for (uint32_t i = 0; i < 4; ++i) v |= (strengths[4 * r + i] & 0xFF) << (8 * i);
    viqe_wr(VIQE_HIS_STRENGTH + 4 * r, v);
  }
  // Bits 17-19 take the parameter; the on/off bit 7 in the same register is untouched.
  viqe_rmw(VIQE_HIS_CTRL, 7u << 17, (parameter & 7) << 17);
}

void VIQE_SetGMParam(uint32_t* t) {
  // All three conditions must hold: a mapped block, gamut switched on with exactly 1, and a table
  // marked ready.
  if (!HwVIPET || t[CUI_GAMUT] != 1 || cui_load(t, CUI_GAMUT_READY) != 1) return;
  LoadHwLUT3D(HwVIPET);
  // Clearing the word keeps later frames from loading the same table again.
  cui_store(t, CUI_GAMUT_READY, 0);
}

// Only 1 switches the histogram on; any other value switches it off.
void VIQE_HistogramOnOff(uint32_t on) { viqe_bit(VIQE_HIS_CTRL, 1u << 7, on == 1); }
// The bit is a bypass, so the sense is inverted: 0 sets it, and any other value clears it.
void VIQE_GMOnOff(uint32_t on) { viqe_bit(VIQE_GM_CTRL, VIQE_GM_BYPASS, on == 0); }

// ---- dumps ----

void VIQE_show_fifo_state() {
  soc_log_info("err!! > OD_STATE = 0x%x, RD_FIFOSTATE = 0x%x, DN_FIFOSTATE = 0x%x\n", viqe_rd(VIQE_OD_STATE),
         viqe_rd(VIQE_RD_FIFOSTATE), viqe_rd(VIQE_DN_FIFOSTATE));
}

void ShowVIQE() {
  if (!HwVIPET) return;
  // One read serves all the bit lines below, so they describe the same moment.
  uint32_t c = viqe_rd(VIQE_CTRL);
  auto bit = [c](int b) { return int(c >> b & 1); };
  soc_log_info("di_en = %d\n", bit(4));
  soc_log_info("dnts_en = %d\n", bit(5));
  soc_log_info("dnsp_en = %d\n", bit(6));
  soc_log_info("cdma_en = %d\n", bit(7));
  soc_log_info("denoise_mode = %d\n", int(c >> 8 & 3));
  soc_log_info("hpf_mode = %d\n", bit(10));
  soc_log_info("di_spatial_only_en = %d\n", bit(12));
  soc_log_info("first_deintl_en = %d\n", bit(13));
  soc_log_info("outdma_en = %d\n", bit(13));
  soc_log_info("gamut_en = %d\n", bit(17));
  soc_log_info("his_en = %d\n", bit(18));
  soc_log_info("his_cdf_or_lut_en = %d\n", bit(19));
  soc_log_info("GM_CTRL = 0x%x\n", viqe_rd(VIQE_GM_CTRL));
  soc_log_info("GM_STATUS = 0x%x\n", viqe_rd(VIQE_GM_STATUS));
  soc_log_info("GM_INT = 0x%x\n", viqe_rd(VIQE_GM_INT));
  soc_log_info("OD_STATE = 0x%x\n", viqe_rd(VIQE_OD_STATE));
  soc_log_info("RD_FIFOSTATE = 0x%x\n", viqe_rd(VIQE_RD_FIFOSTATE));
  soc_log_info("RD_FIFOSTATE = 0x%x\n", viqe_rd(VIQE_RD_FIFOSTATE));
  soc_log_info("RD_LINE_STATE0 = 0x%x\n", viqe_rd(VIQE_RD_LINE_STATE0));
  soc_log_info("RD_LINE_STATE1 = 0x%x\n", viqe_rd(VIQE_RD_LINE_STATE1));
  soc_log_info("RD_CTRL = 0x%x\n", viqe_rd(VIQE_RD_CTRL));
  soc_log_info("dnts-deintl = %d\n", bit(13));
  soc_log_info("fmt_conv_disable = %d\n", bit(20));
  soc_log_info("rdma2_en = %d\n", bit(3));
  soc_log_info("cdma_en = %d\n", bit(7));
  // Dumps 0x800 bytes as 512 words.
  for (uint32_t off = 0; off < 0x800; off += 4) soc_log_info("0x%x : 0x%x\n", off, viqe_rd(off));
}

void VIQE_show() { ShowVIQE(); }
