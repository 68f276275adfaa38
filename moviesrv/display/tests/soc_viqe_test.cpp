// The VIQE driver and interface against the board's model: the register sequences from the
// board's write log, the status waits and knobs, and pictures through the VIQE and the scaler.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "board/board_mem.h"
#include "board/board_scaler.h"
#include "board/board_viqe.h"
#include "soc_m2m_scaler.h"
#include "soc_viqe.h"
#include "sys/sys_physical.h"
#include "sys/sys_reg.h"
#include "viqe_gamut.h"

namespace {

constexpr uint32_t conW = 320, conH = 240;
constexpr uint32_t conFrame = 0x41000000, conDst = 0x42000000;

struct reg_write {
  uint32_t offset, value;
};

class ViqeTest : public ::testing::Test {
 protected:
  uint32_t* t = Get_Soc_Cui_VIQE();
  uint32_t planes[3] = {conFrame, conFrame + conW * conH, conFrame + conW * conH + 1};

  void SetUp() override {
    setenv(BOARD_REG_TRACE_ENV, "1", 1);
    sys_init_physical_size();
  }
  void TearDown() override {
    SOC_DeinitalizeVIQE();
    M2M_ScalerForVideo_Disable();
    unsetenv(BOARD_REG_TRACE_ENV);
  }

  // The VIQE on and initialised for 320x240 frames of the hardware decoder's layout.
  void open(uint32_t format = 4) {
    ASSERT_EQ(SOC_TurnOnVIQE(), 0);
    SOC_InitalizeVIQE(conW, conH, format);
  }

  static std::vector<board_reg_access> trace() {
    std::vector<board_reg_access> all(1 << 16);
    all.resize(board_reg_trace_read(all.data(), all.size()));
    return all;
  }
  size_t mark() { return trace().size(); }
  // Writes into the VIQE window since the mark, in order.
  std::vector<reg_write> since(size_t from) {
    std::vector<reg_write> out;
    std::vector<board_reg_access> all = trace();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].phys >= VIQE_REG_BASE && all[i].phys < VIQE_REG_BASE + VIQE_REG_SIZE)
        out.push_back({all[i].phys - VIQE_REG_BASE, all[i].value});
    return out;
  }
  static uint32_t ddi(uint32_t offset) { return sys_readl(pDDIConfigReg + offset / 4); }

  // A luma-and-interleaved-CbCr frame: white from column edge[row & 1] on, black before.
  void write_frame(uint32_t even_edge, uint32_t odd_edge, uint8_t luma = 235, uint8_t cb = 128, uint8_t cr = 128) {
    uint8_t* y = static_cast<uint8_t*>(board_mem_ptr(conFrame, conW * conH * 3 / 2));
    for (uint32_t r = 0; r < conH; ++r)
      for (uint32_t x = 0; x < conW; ++x) y[r * conW + x] = x >= (r & 1 ? odd_edge : even_edge) ? luma : 16;
    uint8_t* c = y + conW * conH;
    for (uint32_t i = 0; i < conW * conH / 4; ++i) c[2 * i] = cb, c[2 * i + 1] = cr;
  }
  void execute() {
    SOC_ExecuteVIQE(conW, conH, conW, conH, planes[0], planes[1], planes[2], planes[0], planes[1], planes[2], conDst, 0,
                    0, conW);
  }
  // The scaler's 4:2:2 output (Y0 Cb Y1 Cr) at the destination.
  static const uint8_t* out_pixel(uint32_t x, uint32_t y) {
    const uint8_t* d = static_cast<const uint8_t*>(board_mem_ptr(conDst, conW * conH * 2));
    return d + y * conW * 2 + (x & ~1u) * 2;
  }
  static uint32_t out_edge(uint32_t row) {
    for (uint32_t x = 0; x < conW; ++x)
      if (out_pixel(x, row)[x & 1 ? 2 : 0] > 128) return x;
    return conW;
  }
  static uint32_t jobs() {
    board_scaler_counts c{};
    board_scaler_counts_get(&c);
    return c.jobs[1];
  }
};

struct ModesCase {
  const char* name;
  viqe_modes modes;
  bool status_error;
  int result;
  uint32_t denoise_mode;  // bits 8-9 afterwards
};

void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.name; }
class ViqeModes : public ViqeTest, public ::testing::WithParamInterface<ModesCase> {};

// The full deinterlacer with a spatial filter is refused once the enables are written; every
// other combination ends with control bits 16, 1 and 0 set in that order, and the status
// error bits turn the result into -109.
TEST_P(ViqeModes, ProgrammingAgainstTheWriteLog) {
  const ModesCase& c = GetParam();
  open();
  ASSERT_EQ(board_viqe_set_status_error(c.status_error), 0);
  size_t from = mark();
  EXPECT_EQ(viqe_set_modes(&c.modes), c.result);
  std::vector<reg_write> w = since(from);
  for (const reg_write& r : w) EXPECT_EQ(r.offset, VIQE_CTRL);
  if (c.result == -101) {
    EXPECT_EQ(w.size(), 7u);  // the seven enables, nothing after them
    return;
  }
  ASSERT_GE(w.size(), 3u);
  const uint32_t tail[3] = {1u << 16, 1u << 1, 1u << 0};
  for (int i = 0; i < 3; ++i) {
    const reg_write& r = w[w.size() - 3 + i];
    uint32_t before = w[w.size() - 4 + i].value;
    EXPECT_EQ(r.value, before | tail[i]) << "step " << i;
    EXPECT_FALSE(before & tail[i]) << "step " << i;
  }
  uint32_t ctrl = viqe_rd(VIQE_CTRL);
  EXPECT_EQ(ctrl >> 8 & 3, c.denoise_mode);
  EXPECT_EQ((ctrl & VIQE_CTRL_DI) != 0, c.modes.deintl != 0);
  EXPECT_EQ((ctrl & VIQE_CTRL_GAMUT) != 0, c.modes.gamut != 0);
  EXPECT_EQ((ctrl & VIQE_CTRL_TEMPORAL) != 0, c.modes.dnts || (c.modes.deintl && !c.modes.deintl_second));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViqeModes,
    ::testing::Values(ModesCase{"di_full_with_dnsp", {1, 0, 0, 1, 0, 0, 0}, false, -101, 0},
                      ModesCase{"initial", {0, 0, 0, 0, 0, 1, 1}, false, 1, 0},
                      ModesCase{"status_error", {0, 0, 0, 0, 0, 1, 1}, true, -109, 0},
                      ModesCase{"di_spatial_dnts_hpf", {1, 1, 1, 0, 1, 0, 0}, false, 1, 2},
                      ModesCase{"dnsp_alone", {0, 0, 0, 1, 0, 0, 0}, false, 1, 1}),
    [](const ::testing::TestParamInfo<ModesCase>& i) { return std::string(i.param.name); });

// Keys 0-4 write their rows of the coefficient tables; any other key writes nothing.
TEST_F(ViqeTest, CoefficientRowsByKey) {
  open();
  struct Row {
    uint32_t key, lpf, hpf_shared, hpf1, dnts0, dnts_t1, dnts_chroma0;
  } rows[] = {
      {0, 0x12320F0A, 0x3A3C020E, 0x9B2040FF, 0x154, 0, 0x14},
      {2, 0x12C83C28, 0x742C0238, 0xFF408081, 0x15556A94, 0x5, 0x555554},
      {4, 0x12FF7850, 0x913C0270, 0xFF4CA068, 0xAABFFEA4, 0x15555, 0x55AAAA94},
  };
  for (const Row& r : rows) {
    VIQE_SetDnspParam(r.key);
    VIQE_SetHpfParam(r.key, r.key);
    VIQE_SetDntsParam(r.key, r.key, r.key, r.key);
    EXPECT_EQ(viqe_rd(VIQE_LPF_LUMA), r.lpf) << r.key;
    EXPECT_EQ(viqe_rd(VIQE_HPF_LUMA), r.hpf_shared) << r.key;
    EXPECT_EQ(viqe_rd(VIQE_HPF_LUMA + 4), r.hpf1) << r.key;
    EXPECT_EQ(viqe_rd(VIQE_DNTS_LUMA), r.dnts0) << r.key;
    EXPECT_EQ(viqe_rd(VIQE_DNTS_TLUMA + 4), r.dnts_t1) << r.key;
    EXPECT_EQ(viqe_rd(VIQE_DNTS_CHROMA), r.dnts_chroma0) << r.key;
  }
  size_t from = mark();
  VIQE_SetDnspParam(7);
  VIQE_SetHpfParam(7, 5);
  VIQE_SetDntsParam(7, 0xFFFFFFFF, 5, 100);
  EXPECT_TRUE(since(from).empty());
}

// Initialisation leaves the size, format, line offsets, working buffers and route as set up,
// and the deinterlacer and histogram settings that follow from the size.
TEST_F(ViqeTest, InitialisationForThePictureSize) {
  struct Case {
    uint32_t w, h, format, chroma_offset, di_width, samples;
  } cases[] = {{720, 480, 4, 720, 11, 3456}, {800, 480, 0, 400, 12, 3840}, {320, 240, 5, 320, 5, 768}};
  ASSERT_EQ(SOC_TurnOnVIQE(), 0);
  // The pulsed and write-one bits read back clear, the mapper reports its initialisation.
  EXPECT_EQ(viqe_set_disable_all(), 1);
  EXPECT_EQ(viqe_clear_internal(), 1);
  EXPECT_EQ(viqe_set_gamut_map_init(), 1);
  uint32_t A = get_scaler_physical_address();
  for (const Case& c : cases) {
    SOC_InitalizeVIQE(c.w, c.h, c.format);
    EXPECT_EQ(viqe_rd(VIQE_IMGFMT) >> 16, 0xBACBu);
    EXPECT_EQ(viqe_rd(VIQE_IMGFMT) & 0xF, c.format);
    EXPECT_EQ(viqe_rd(VIQE_SIZE), c.w | c.h << 16);
    EXPECT_EQ(viqe_rd(VIQE_CUR_OFFSET), c.w | c.chroma_offset << 16);
    EXPECT_EQ(viqe_rd(VIQE_DI_SET5) & 0xFF, c.di_width);
    EXPECT_EQ(viqe_rd(VIQE_HIS_CONFIG) >> 16, c.samples);
    uint32_t set0[3] = {A, A + c.w * c.h / 2, A + c.w * c.h / 2 + c.w * (c.h / 4) / 2};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(viqe_rd(VIQE_WORK + 4 * i), set0[i]);
      EXPECT_EQ(viqe_rd(VIQE_WORK + 12 + 4 * i), set0[i] + c.w * (c.h + c.h / 2) / 2);
    }
    EXPECT_EQ(ddi(VIQE_DDI_ROUTE) & 3, 3u);
    EXPECT_EQ(viqe_rd(VIQE_GM_CTRL) & VIQE_GM_BYPASS, VIQE_GM_BYPASS);
  }
  // A height that is no multiple of ten counts one more row of samples.
  for (auto [h, samples] : {std::pair{480u, 3840u}, std::pair{485u, 3920u}}) {
    EXPECT_EQ(viqe_set_histogram_basic_conf(800, h, 0, 0), 1);
    EXPECT_EQ(viqe_rd(VIQE_HIS_CONFIG), 0x0A0Au | samples << 16);
  }
}

// The first frame programs the modes without the tuning record and prints so; later frames
// apply the record and restart the frame. A re-initialisation starts over.
TEST_F(ViqeTest, FirstFrameProgramsTheModes) {
  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(100, 100);
  t[CUI_HISEQ_PARAM] = 0xFF;  // three bits of it reach the histogram control
  t[CUI_REGION] = 5;          // counts as 1
  for (int round = 0; round < 2; ++round) {
    testing::internal::CaptureStdout();
    execute();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("process first frm"), std::string::npos) << round;
    EXPECT_EQ(viqe_rd(VIQE_HIS_CTRL) >> 17 & 7, 0u);
    size_t from = mark();
    testing::internal::CaptureStdout();
    execute();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("process first frm"), std::string::npos);
    bool restarted = false;
    for (const reg_write& w : since(from)) restarted |= w.offset == VIQE_FRM_RESTART && (w.value & 1);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(viqe_rd(VIQE_HIS_CTRL) >> 17 & 0xF, 7u);
    EXPECT_EQ(viqe_rd(VIQE_DI_REGION0), (conW / 2) << 16 | 1u << 31);
    SOC_InitalizeVIQE(conW, conH, 4);
  }
}

struct FieldCase {
  const char* name;
  uint32_t manual, deintl, odd_first;
  uint32_t even_edge, odd_edge;  // of the output rows
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
class ViqeFields : public ViqeTest, public ::testing::WithParamInterface<FieldCase> {};

// A combed frame (the fields' edges 40 columns apart) through the VIQE and the scaler: the
// deinterlacer keeps the field the field order names on every row; forced off, it combs.
TEST_P(ViqeFields, DeinterlacerKeepsOneField) {
  const FieldCase& c = GetParam();
  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(100, 140);
  execute();  // the first frame programs the initial modes: not deinterlaced
  EXPECT_EQ(out_edge(10), 100u);
  EXPECT_EQ(out_edge(11), 140u);
  t[CUI_MANUAL] = c.manual, t[CUI_DEINTL] = c.deintl, t[CUI_ODD_FIRST] = c.odd_first;
  execute();
  for (uint32_t row = 2; row < conH - 2; ++row)
    ASSERT_EQ(out_edge(row), row & 1 ? c.odd_edge : c.even_edge) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Table, ViqeFields,
                         ::testing::Values(FieldCase{"even_field", 1, 1, 0, 100, 100},
                                           FieldCase{"odd_field", 1, 1, 1, 140, 140},
                                           FieldCase{"forced_off", 1, 0, 0, 100, 140},
                                           FieldCase{"progressive_stream", 0, 1, 1, 100, 140}),
                         [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

// Plane addresses come from another component's descriptor: outside known memory they are
// not read, and the frame goes on.
TEST_F(ViqeTest, PlanesOutsideMemoryAreNotRead) {
  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(100, 140);
  execute();
  t[CUI_MANUAL] = 1, t[CUI_DEINTL] = 1;
  planes[0] = 0x10000000;
  testing::internal::CaptureStderr();
  execute();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VIQE passed a frame unprocessed"), std::string::npos);
  board_viqe_counts counts{};
  ASSERT_EQ(board_viqe_counts_get(&counts), 0);
  EXPECT_EQ(counts.deinterlaced, 0u);
  EXPECT_EQ(viqe_get_frame_end(), 0);  // acknowledged: the frame was finished
}

// A film-mode frame after film mode is run again (two scaler jobs), once.
TEST_F(ViqeTest, FilmModeErrorRunsTheFrameOnceMore) {
  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(100, 100);
  execute();
  struct Step {
    bool film;
    uint32_t jobs;
  } steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 1}};
  for (const Step& s : steps) {
    ASSERT_EQ(board_viqe_set_film(s.film), 0);
    uint32_t before = jobs();
    execute();
    EXPECT_EQ(jobs() - before, s.jobs) << "film " << s.film;
  }
}

// A block that never reports frame end holds a frame at most the bound; one that cannot be
// mapped leaves the scaler alone to draw the frame.
TEST_F(ViqeTest, WaitsAreBoundedAndAnUnmappedBlockIsInert) {
  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(100, 100);
  execute();
  ASSERT_EQ(board_viqe_set_stall(true), 0);
  auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStdout();
  execute();
  std::string out = testing::internal::GetCapturedStdout();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, VIQE_FINALIZE_LIMIT_MS - 5);
  EXPECT_LT(ms, 20 * VIQE_FINALIZE_LIMIT_MS);
  EXPECT_NE(out.find("VIQEFinalize"), std::string::npos);
  board_viqe_set_stall(false);
  // The display path closes and opens again, and this time the VIQE cannot be mapped.
  SOC_DeinitalizeVIQE();
  M2M_ScalerForVideo_Disable();
  M2M_ScalerForVideo_Enable(0);

  ASSERT_EQ(board_viqe_set_map_fail(true), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SOC_TurnOnVIQE(), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("VIQE BASE mmap fail!"), std::string::npos);
  EXPECT_EQ(GetHwVIPET(), nullptr);
  SOC_InitalizeVIQE(conW, conH, 4);
  memset(board_mem_ptr(conDst, conW * conH * 2), 0, conW * conH * 2);
  uint32_t before = jobs();
  start = std::chrono::steady_clock::now();
  execute();
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, VIQE_FINALIZE_LIMIT_MS);
  EXPECT_EQ(jobs() - before, 1u);
  EXPECT_EQ(out_edge(10), 100u);  // the scaler read the frame from its own registers
}

// The step mode holds a frame until the console triggers it, or until the renderer lets go.
TEST_F(ViqeTest, StepModeHoldsUntilTriggeredOrReleased) {
  open();
  t[CUI_STEP] = 1;
  std::thread console([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cui_store(t, CUI_STEP_TRIGGER, 1);
  });
  auto start = std::chrono::steady_clock::now();
  SOC_ConfigVIQEMain(conW, conH, t);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  console.join();
  EXPECT_EQ(cui_load(t, CUI_STEP_TRIGGER), 0u);

  static bool leaving = true;
  SOC_VIQE_SetStepRelease([](void*) { return leaving; }, nullptr);
  SOC_ConfigVIQEMain(conW, conH, t);  // returns: the frame path is leaving
  SOC_VIQE_SetStepRelease(nullptr, nullptr);
  // Out of step mode a pending trigger is dropped.
  t[CUI_STEP] = 0;
  cui_store(t, CUI_STEP_TRIGGER, 1);
  SOC_ConfigVIQEMain(conW, conH, t);
  EXPECT_EQ(cui_load(t, CUI_STEP_TRIGGER), 0u);
}

// A generated table is loaded on the next frame with gamut mapping on and maps a flat patch
// to the table's colour; bypassed, the patch is unchanged. An unknown algorithm builds nothing.
TEST_F(ViqeTest, GamutTableMapsAFlatPatch) {
  t[CUI_GAMUT_READY] = 7;
  t[CUI_GAMUT_ALG] = 4;
  GamutInterfaceMain(t);
  EXPECT_EQ(t[CUI_GAMUT_READY], 7u);
  t[CUI_GAMUT_ALG] = 1;
  GamutInterfaceMain(t);
  EXPECT_EQ(t[CUI_GAMUT_READY], 1u);

  M2M_ScalerForVideo_Enable(0);
  open();
  write_frame(0, 0, 128, 96, 160);  // on grid point (4, 3, 5)
  execute();
  const uint8_t* p = out_pixel(200, 100);
  EXPECT_EQ(p[0], 128);
  EXPECT_EQ(p[1], 96);
  EXPECT_EQ(p[3], 160);
  t[CUI_GAMUT] = 1;
  execute();
  EXPECT_EQ(t[CUI_GAMUT_READY], 0u);
  const int32_t* want = YUVCube[4 * 81 + 3 * 9 + 5];
  p = out_pixel(200, 100);
  EXPECT_EQ(p[0], want[0]);
  EXPECT_EQ(p[1], want[1]);
  EXPECT_EQ(p[3], want[2]);
  EXPECT_FALSE(want[0] == 128 && want[1] == 96 && want[2] == 160);
  t[CUI_GAMUT] = 0;
  execute();
  p = out_pixel(200, 100);
  EXPECT_EQ(p[0], 128);
  EXPECT_EQ(p[1], 96);
  EXPECT_EQ(p[3], 160);
}

// The tuning record's layout: 98 words, the strength a float in word 48, the doubles from
// byte 200.
TEST_F(ViqeTest, TuningRecordLayout) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 8, 0u);
  cui_set_float(t, CUI_GAMUT_STRENGTH, 1.5f);
  float f;
  memcpy(&f, reinterpret_cast<uint8_t*>(t) + 192, 4);
  EXPECT_EQ(f, 1.5f);
  cui_set_double(t, 22, -2.25);
  double d;
  memcpy(&d, reinterpret_cast<uint8_t*>(t) + 200 + 22 * 8, 8);
  EXPECT_EQ(d, -2.25);
}

}  // namespace
