/*
 * Runs the view computation and then the hardware steps that draw it.
 * soc_image_app_effect_set_calc_value must come first: it stores the mode frame, the scaler
 * settings and the frame_scaling flag that soc_image_app_effect_do reads. The drawing alternates
 * between the first and second buffers, so which one holds the final picture depends on whether a
 * rotation took place.
 */
#include "soc_image_app_effect_do.h"

#include "soc_g2d.h"
#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_m2m_scaler_ch.h"

namespace {

uint8_t* virt(const soc_image_block& b) { return reinterpret_cast<uint8_t*>(b.addr); }

bool scale(const soc_image_block& src, const soc_image_block& dst, const M2M_SCALE_WORK& w) {
  soc_image_reg_value* reg = soc_image_app_get_register_value_ptr();
  if (!src.size || !dst.size) return false;
  // A 4:2:0 frame takes one and a half bytes per pixel, so 1920x1080 needs 3110400 bytes. The
  // 64-bit operands keep the product from overflowing in 32 bits.
  const uint64_t in = uint64_t(w.src_frame_w) * w.src_frame_h * 3 / 2, out = uint64_t(w.dst_frame_w) * w.dst_frame_h * 3 / 2;
  if (in > src.size || out > dst.size) return false;  // the frames must fit their buffers
  M2M_Scale_work(virt(src), src.phy, virt(dst), dst.phy, &reg->map, reg->window_a, reg->window_b, &w);
  // The outcome is read from channel 1's shared state, so it has to be checked before another
  // scale overwrites it.
  return g_M2M_ScalerCh[1].result == 1;
}

}  // namespace

int soc_image_app_effect_set_calc_value(int32_t keep) {
  soc_image_effect_info* e = soc_image_app_get_image_str_ptr();
  if (!e) return 0;
  e->frame_scaling =
      soc_image_app_effect_set_mode_frame_value(&e->mode_width, &e->mode_height, e->rotate, e->zoom, e->frame_mode);
  if (e->frame_scaling) {
    soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
    // A backup buffer of another size is released before one for the new mode frame is requested;
    // an equal size skips the release.
    if (g->backup.size && (g->backup.width != e->mode_width || g->backup.height != e->mode_height))
      soc_image_app_PhysicMemory_Recover_decbackup_buf();
    soc_image_app_PhysicMemory_Init_decbackup_buf(e->mode_width, e->mode_height);
    // Maps the whole decoded frame to the whole mode frame, with plane offsets of 0; zoom and pan
    // are applied later by the second scale.
    const M2M_SCALE_WORK w{g->dec.width,  g->dec.height,  g->dec.width,  0, g->dec.width, g->dec.height,
                           {0, 0, 0},     e->mode_width, e->mode_height, e->mode_width, e->mode_height,
                           e->mode_width, 0,             {0, 0, 0}};
    // Clearing the flag makes soc_image_app_effect_do read the decoded buffer instead of the
    // backup, which holds no usable result.
    if (!scale(g->dec, g->backup, w)) e->frame_scaling = 0;
  }
  return soc_image_app_effect_str_set_work(e->rotate, e->zoom, e->move_x, e->move_y, keep);
}

int soc_image_app_effect_m2m_scaler(const soc_image_block& src, const soc_image_block& dst) {
  const soc_image_effect_info* e = soc_image_app_get_image_str_ptr();
  if (!e) return 0;
  const soc_image_scale_info& s = e->scale;
  const M2M_SCALE_WORK w{s.src_frame_width,
                         s.src_frame_height,
                         s.src_frame_width,
                         0,
                         s.src_region_width,
                         s.src_region_height,
                         {uint32_t(s.src_y), uint32_t(s.src_cb), uint32_t(s.src_cr)},
                         s.dst_frame_width,
                         s.dst_frame_height,
                         s.dst_region_width,
                         s.dst_region_height,
                         s.dst_frame_width,
                         0,
                         {uint32_t(s.dst_y), uint32_t(s.dst_cb), uint32_t(s.dst_cr)}};
  return scale(src, dst, w) ? 1 : 0;
}

int soc_image_app_effect_do() {
  soc_image_effect_info* e = soc_image_app_get_image_str_ptr();
  soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  soc_image_reg_value* reg = soc_image_app_get_register_value_ptr();
  // Withdrawn first, so an early return leaves no buffer marked valid.
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_NONE);
  if (!e || !g->first.size || !g->second.size) return 0;
  if (!soc_image_app_effect_m2m_scaler(e->frame_scaling ? g->backup : g->dec, g->first)) return 0;
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_FIRST);
  const uint32_t dw = uint32_t(e->disp_width), dh = uint32_t(e->disp_height);
  // The scaled frame still has its sides exchanged for a quarter turn: a 1920x1080 display is fed
  // from 1080x1920, and the rotation restores display size.
  const uint32_t fw = uint32_t(e->out_frame_width), fh = uint32_t(e->out_frame_height);
  const soc_image_block* yuv = &g->first;
  const soc_image_block* rgb = &g->second;
  if (e->rotate != 0) {
    if (G2D_Rotate(g->first.phy, g->second.phy, e->rotate, &reg->map, reg->window_a, reg->window_b, nullptr, fw, fh,
                   fw, fh, dw, dh, dw, dh) != 1)
      return soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_NONE), 0;
    soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_SECOND);
    // The turned picture is now in the second buffer, so the conversion writes back over the
    // first, whose content is no longer needed.
    yuv = &g->second;
    rgb = &g->first;
  }
  if (G2D_Yuv2Rgb(yuv->phy, rgb->phy, &reg->map, reg->window_a, reg->window_b, nullptr, dw, dh, dw, dh, dw, dh, dw,
                  dh) != 1)
    return soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_NONE), 0;
  // The result is in the first buffer after a rotation and in the second without one.
  soc_image_app_set_valid_buffer(rgb == &g->first ? SOC_IMAGE_BUF_FIRST : SOC_IMAGE_BUF_SECOND);
  return 1;
}
