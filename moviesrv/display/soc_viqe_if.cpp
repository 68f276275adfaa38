// The VIQE interface: the context for the current picture size, one frame through the VIQE and
// the scaler, the tuning record applied on every frame, the gamut-table generation and the
// random test of the tuning.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "soc_log.h"
#include "soc_m2m_scaler.h"
#include "soc_viqe.h"
#include "sys/sys_physical.h"
#include "cdk/vdec_types.h"
#include "viqe_gamut.h"

namespace {

// Drives each video frame through the VIQE and on to the scaler, and owns the tuning record that
// the console changes while frames are drawn. SOC_TurnOnVIQE resets the block, SOC_InitalizeVIQE
// fills the context for a picture size, and SOC_ExecuteVIQE then handles a frame through
// SOC_RunVIQE, the scaler call and VIQEFinalize. While g_viqe_first is set, a frame programs the
// modes; later frames apply the tuning record through SOC_ConfigVIQEMain instead.
// GamutInterfaceMain works beside this path: it builds a table and raises a ready word in the
// record, which a later frame consumes.
alignas(8) uint32_t g_cui[VIQE_CUI_WORDS];
viqe_modes g_modes;
viqe_imgfmt g_imgfmt;
viqe_cfg g_cfg;
viqe_dma g_dma;
// -1 means no path has run yet, which forces the output setup on the first frame. Re-initialising
// does not reset it; g_viqe_first forces the setup then.
int32_t g_prev_path = -1;
uint32_t g_scaler_area;
bool g_seeded;
std::atomic<bool (*)(void*)> g_step_released{nullptr};
std::atomic<void*> g_step_arg{nullptr};

// The monotonic clock keeps a change of the wall time from stretching or cutting the limit in
// VIQEFinalize.
int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

bool step_released() {
  bool (*f)(void*) = g_step_released.load();
  return f && f(g_step_arg.load());
}

// Holds the frame until the console sets the trigger, polling every few milliseconds.
void step_wait(uint32_t* t) {
  // The step word is read once, so clearing it during a wait does not end the wait; the trigger or
  // the release callback does.
  const uint32_t step = cui_load(t, CUI_STEP);
  if (step == 1) {
    while (cui_load(t, CUI_STEP_TRIGGER) != 1 && !step_released()) usleep(2000);
    // Taking the trigger back makes the next frame wait for a new one.
    cui_store(t, CUI_STEP_TRIGGER, 0);
  } else if (step == 0 && cui_load(t, CUI_STEP_TRIGGER) == 1) {
    // A trigger set while stepping is off is dropped, or it would let the first frame through once
    // stepping is turned on.
    cui_store(t, CUI_STEP_TRIGGER, 0);
  }
}

void print_state(const uint32_t* t) {
  soc_log_info("Deintl = %d\n", int(t[CUI_DEINTL]));
  soc_log_info("Dnts = %d\n", int(t[CUI_DNTS]));
  soc_log_info("Hiseq = %d\n", int(t[CUI_HISEQ]));
  soc_log_info("Dnsp = %d\n", int(t[CUI_DNSP]));
  soc_log_info("Hpf = %d\n", int(t[CUI_HPF]));
  soc_log_info("Gamut = %d\n", int(t[CUI_GAMUT]));
  soc_log_info("HiseqStrength = %d\n", int(t[CUI_HISEQ_STRENGTHS]));
  soc_log_info("GamutStrength = %f\n", double(cui_float(t, CUI_GAMUT_STRENGTH)));
}

void toggle(uint32_t* t, int word) { t[word] = t[word] == 0 ? 1 : 0; }

}  // namespace

// The context points at the statics above, so assigning new contents to them keeps it valid.
viqe g_viqe = {0, 0, &g_modes, &g_imgfmt, &g_cfg, &g_dma};
uint32_t g_viqe_first;
uint32_t frame_count;
uint32_t g_viqe_frm_cnt;

uint32_t* Get_Soc_Cui_VIQE() { return g_cui; }

void SOC_VIQE_SetStepRelease(bool (*released)(void*), void* arg) {
  // The argument is stored before the callback, and step_released loads them the other way round,
  // so a callback seen there already has its argument in place.
  g_step_arg = arg;
  g_step_released = released;
}

int SOC_TurnOnVIQE() {
  g_viqe_first = 1;
  g_viqe_frm_cnt = 0;
  frame_count = 0;
  return viqe_swreset(soc_viqe_init());
}

void SOC_InitalizeVIQE(uint32_t w, uint32_t h, uint32_t input_format) {
  uint32_t A = g_scaler_area = get_scaler_physical_address();
  g_modes = {};
  g_dma = {};
  g_imgfmt = {input_format, 0, 0, 1, 0};
  g_cfg = {0, 1, 1, 1};
  // Both sizes are rounded up to a multiple of 16: 1080 becomes 1088, while 720 stays. The line
  // offsets below keep the unrounded width.
  g_viqe.width = (w + 15) & ~15u;
  g_viqe.height = (h + 15) & ~15u;
  g_dma.flag_a = g_dma.flag_b = 1;
  g_dma.two_sets = 1;
  g_dma.in_luma_offset = w;
  g_dma.in_chroma_offset = input_format == 0 ? w / 2 : w;
  g_dma.out_luma_offset = w;
  g_dma.out_chroma_offset = w;
  uint32_t g = g_imgfmt.height_flag ? 2 * h : h;
  // Each work set is three adjoining areas. For 720 by 480 with height_flag clear they start at A,
  // A + 172800 and A + 216000, and the second set follows at A + 259200, right where the third
  // area of 43200 bytes ends.
  uint32_t set0[3] = {A, A + w * h / 2, A + w * h / 2 + w * (g / 4) / 2};
  for (int i = 0; i < 3; ++i) {
    g_dma.work[0][i] = set0[i];
    g_dma.work[1][i] = set0[i] + w * (h + g / 2) / 2;
  }
  viqe_init(&g_viqe);
  // viqe_init ran with zeroed modes; these values reach the block when the next frame calls
  // viqe_set_modes.
  g_modes = {0, 0, 0, 0, 0, 1, 1};
  viqe_bypass_gamut(1);
  viqe_set_histogram_enable(1, 1, 0);
  // A re-initialised block programs its modes again with the next frame.
  g_viqe_first = 1;
}

void SOC_SetVIQEResolution(viqe* context, uint32_t width, uint32_t height) { viqe_set_resolution(context, width, height); }

int SOC_ExecuteVIQE(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb, uint32_t cr,
                    uint32_t prev_y, uint32_t prev_cb, uint32_t prev_cr, uint32_t dst, uint32_t horizontal_crop,
                    uint32_t vertical_crop, uint32_t stride) {
  // A film mode error repeats the whole sequence once, clocks included. The second result is kept
  // whatever it reports.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TurnOnOffScaler1Clk(1);
    TurnOnOffVIQEClk(1);
    SOC_SetVIQEResolution(&g_viqe, sw, sh);
    // Path 0 makes SOC_RunVIQE return without waiting, so the scaler can be started before
    // VIQEFinalize waits for the frame end.
    SOC_RunVIQE(y, cb, cr, prev_y, prev_cb, prev_cr, 0, 0, stride);
    // The scaler takes the vertical crop before the horizontal one, the reverse of this function's
    // parameters.
    M2M_ScalerForVideo_With_Address(sw, sh, dw, dh, y, cb, cr, dst, vertical_crop, horizontal_crop, 0);
    VIQEFinalize();
    int film_error = IsFilmModeErr();
    TurnOnOffScaler1Clk(0);
    TurnOnOffVIQEClk(0);
    if (!film_error) break;
  }
  // Counts calls, not attempts, so a repeated frame adds one.
  ++frame_count;
  return 0;
}

void SOC_RunVIQE(uint32_t y, uint32_t cb, uint32_t cr, uint32_t prev_y, uint32_t prev_cb, uint32_t prev_cr,
                 uint32_t path, uint32_t output_format, uint32_t stride) {
  g_dma.cur[0] = y, g_dma.cur[1] = cb, g_dma.cur[2] = cr;
  g_dma.prev[0] = prev_y, g_dma.prev[1] = prev_cb, g_dma.prev[2] = prev_cr;
  g_cfg.output_path = path == 1 ? 0 : 1;
  g_imgfmt.output_format = output_format;
  g_dma.in_luma_offset = stride;
  g_dma.in_chroma_offset = g_imgfmt.input_format == 0 ? stride / 2 : stride;
  g_dma.out_luma_offset = stride;
  bool full_chroma = output_format == 10 || output_format == 0 || output_format == 11;
  g_dma.out_chroma_offset = full_chroma ? stride : stride / 2;
  // The output DMA is set up again only for a first frame or a changed path; otherwise the earlier
  // setup stays in force.
  if (g_prev_path < 0 || int32_t(path) != g_prev_path || g_viqe_first == 1) {
    ODMAFlush();
    VIQE_SetOutput(g_cfg.output_path, output_format, &g_dma);
    ODMARST();
    g_prev_path = int32_t(path);
  }
  uint32_t W = g_viqe.width, H = g_viqe.height, A = g_scaler_area;
  // Path 1 writes its planes into the scaler area. For 720 by 480 they start at A, A + 345600 and
  // A + 432000.
  if (path == 1) {
    g_dma.out[0] = A;
    g_dma.out[1] = A + W * H;
    g_dma.out[2] = A + W * H + W * H / 4;
  }
  viqe_set_dma(&g_dma);
  VIQE_DeintlOnOff(GetCodecInfoInterlaced());
  VIQE_OddfirstOnOff(GetCodecInfoOddFirst());
  if (g_viqe_first) {
    // On failure g_viqe_first stays set, so the next frame tries the modes again.
    if (viqe_set_modes(&g_modes) < 0) {
      soc_log_error("RETCODE_FAILURE!!\n");
      return;
    }
    // VIQE_SetGMParam clears the ready word after a load, so it is raised again here to have the
    // next configured frame load the table.
    if (cui_load(g_cui, CUI_GAMUT) == 1) cui_store(g_cui, CUI_GAMUT_READY, 1);
    g_viqe_first = 0;
    soc_log_info("process first frm\n");
  } else {
    SOC_ConfigVIQEMain(g_viqe.width, g_viqe.height, g_cui);
    viqe_set_frm_restart();
  }
  // Other paths leave this wait to SOC_ExecuteVIQE.
  if (path == 1) VIQEFinalize();
}

void VIQEFinalize() {
  if (!HwVIPET) return;
  int64_t until = now_ms() + VIQE_FINALIZE_LIMIT_MS;
  // Both the frame end and the read DMA must be done. At the limit the FIFO state is logged and
  // the frame is ended all the same, so a stalled block cannot hold the caller for good.
  while (!(viqe_get_frame_end() && viqe_get_rdma_done())) {
    if (now_ms() >= until) {
      soc_log_info("VIQEFinalize: no frame end within %d ms\n", VIQE_FINALIZE_LIMIT_MS);
      VIQE_show_fifo_state();
      break;
    }
    sched_yield();
  }
  viqe_set_frame_end();
}

namespace {

void configure_frame(uint32_t w, uint32_t h, uint32_t* t) {
  // This goes first because it can clear the denoise and sharpening words in t.
  VIQE_FilterOnOff(t);
  VIQE_SetProcessingRegion(t[CUI_REGION], w, h);
  VIQE_SetDnspParam(t[CUI_DNSP_KEY]);
  VIQE_SetHpfParam(t[CUI_HPF_KEYS], t[CUI_HPF_KEYS + 1]);
  VIQE_SetDntsParam(t[CUI_DNTS_KEYS], t[CUI_DNTS_KEYS + 1], t[CUI_DNTS_KEYS + 2], t[CUI_DNTS_KEYS + 3]);
  VIQE_SetHistogramParam(&t[CUI_HISEQ_STRENGTHS], t[CUI_HISEQ_PARAM]);
  VIQE_SetGMParam(t);
}

}  // namespace

void SOC_ConfigVIQEMain(uint32_t w, uint32_t h, uint32_t* record) {
  if (cui_load(record, CUI_MONITOR) == 1) VIQE_show_fifo_state();
  // The wait comes before the copy below, so settings changed while the frame is held still apply
  // to it.
  step_wait(record);
  if (cui_load(record, CUI_RANDOM) == 1) RandomGenCUI();
  // The console writes the record while frames are drawn: the frame works on a copy, and the
  // words it changed go back.
  alignas(8) uint32_t t[VIQE_CUI_WORDS], seen[VIQE_CUI_WORDS];
  for (int i = 0; i < VIQE_CUI_WORDS; ++i) t[i] = seen[i] = cui_load(record, i);
  configure_frame(w, h, t);
  // Storing just the changed words keeps console writes made to other words meanwhile. After a
  // gamut load, for example, CUI_GAMUT_READY went from 1 to 0 and is stored back.
  for (int i = 0; i < VIQE_CUI_WORDS; ++i)
    if (t[i] != seen[i]) cui_store(record, i, t[i]);
}

void SOC_DeinitalizeVIQE() { soc_viqe_deinit(); }

void GamutInterfaceMain(uint32_t* t) {
  switch (t[CUI_GAMUT_ALG]) {
    case 0: GamutLUTGenAlg0(double(cui_float(t, CUI_GAMUT_STRENGTH))); break;
    case 1: GamutLUTGenAlg1(); break;
    case 2:
      // The second and fourth values are stored 100 too low for the call: a stored -20 is passed
      // as 80.
      GamutLUTGenAlg2(int32_t(t[CUI_GAMUT_ALG2]), int32_t(t[CUI_GAMUT_ALG2 + 1]) + 100, int32_t(t[CUI_GAMUT_ALG2 + 2]),
                      int32_t(t[CUI_GAMUT_ALG2 + 3]) + 100);
      break;
    case 3: {
      double d[VIQE_CUI_DOUBLES];
      for (int i = 0; i < VIQE_CUI_DOUBLES; ++i) d[i] = cui_double(t, i);
      GamutLUTGenAlg3(int32_t(t[CUI_GAMUT_PLANE]), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10],
                      d[11], d[12], d[13], d[14], d[15], d[16], d[17], d[18], d[19], d[20], d[21], d[22]);
      break;
    }
    // An unknown algorithm leaves the published table and the ready word alone.
    default: return;
  }
  // Publishing must come before the ready word, since a frame that sees 1 loads the table at once.
  gamut_table_publish();
  cui_store(t, CUI_GAMUT_READY, 1);
}

void RandomGenCUI() {
  if (!g_seeded) {
    // Seeding once matters: seeding on every call would repeat the same numbers for all frames
    // within one second.
    srand((unsigned)time(nullptr));
    g_seeded = true;
  }
  // About one call in 15 goes on to change a setting, so each change stays visible for some
  // frames.
  if (rand() % 15 != 0) return;
  uint32_t* t = g_cui;
  soc_log_info("\n############ PrevState #############");
  print_state(t);
  switch (rand() % 8) {
    case 0: toggle(t, CUI_DEINTL); break;
    case 1: toggle(t, CUI_DNTS); break;
    case 2: toggle(t, CUI_HISEQ); break;
    case 3: toggle(t, CUI_DNSP); break;
    case 4: toggle(t, CUI_HPF); break;
    case 5: toggle(t, CUI_GAMUT); break;
    case 6:
      for (int i = 0; i < 16; ++i) t[CUI_HISEQ_STRENGTHS + i] = uint32_t(rand() % 100);
      break;
    default: cui_set_float(t, CUI_GAMUT_STRENGTH, float(rand() % 7)); break;
  }
  soc_log_info("\n############ CurState #############");
  print_state(t);
}

uint32_t GetVIQEFrmCnt() { return g_viqe_frm_cnt; }
uint32_t GetPrevYBase() { return g_dma.prev[0]; }
uint32_t SOC_VIQE_GetScaleOnOff() { return cui_load(g_cui, CUI_SCALE_OFF); }
void IncVIQEFrmCnt() {}
