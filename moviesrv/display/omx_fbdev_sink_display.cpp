// The renderer's display path (opened on Idle to Executing, closed on the way back to Idle),
// the flush of its video port, the thumbnail and the pixel converters.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "omx_fbdev_sink_component.h"
#include "soc_log.h"
#include "soc_m2m_scaler.h"
#include "soc_viqe.h"
#include "sys/sys_physical.h"
#include "tc_lcdc.h"

namespace {

// Opens the video layer, the scaler and the VIQE for the renderer and gives them back in Deinit.
// Initialize leaves the layer's base address and two display buffers in process-wide variables,
// and raises displayReadySem only when everything is up. The flush frees a frame held on the clock
// port's semaphore before it hands over to the base flush. MakeThumbnail runs on its own: the
// scaler writes a small planar picture into its work area and the converters below turn that into
// RGB 5:6:5.
constexpr const char* conVideoLayer = "/dev/fb0";
constexpr uint32_t conScalerArea = 0x400000;

omx_fbdev_sink_component_Private* sink_of(OMX_COMPONENTTYPE* component) {
  return static_cast<omx_fbdev_sink_component_Private*>(component->pComponentPrivate);
}

uint8_t clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v; }

// Writes red, green, blue in that order. Black (16, 128, 128) gives 0; luma 235 gives 76284 * 219
// >> 16 = 254. Luma 255 would give 278 and luma 0 a negative value, so each result is clamped.
void yuv_rgb(int y, int cb, int cr, uint8_t* rgb) {
  int l = 76284 * (y - 16);  // 1.164 in 16.16
  cb -= 128;
  cr -= 128;
  rgb[0] = clamp255((l + 104595 * cr) >> 16);               // 1.596
  rgb[1] = clamp255((l - 53281 * cr - 25625 * cb) >> 16);   // 0.813, 0.391
  rgb[2] = clamp255((l + 132252 * cb) >> 16);               // 2.018
}

// Drops the low 3, 2 and 3 bits; red ends up in the top five bits and blue in the lowest five.
uint16_t pack565(const uint8_t* rgb) { return (uint16_t)((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3); }

// The VIQE's step mode lets a held frame go once the renderer leaves Executing or flushes.
bool viqe_step_released(void* arg) {
  auto* p = static_cast<omx_fbdev_sink_component_Private*>(arg);
  return p->state != OMX_StateExecuting || p->transientState == TRANSIENT_EXECUTING_TO_IDLE ||
         p->ports[FBSINK_VIDEO_PORT]->bFlushing || p->ports[FBSINK_CLOCK_PORT]->bFlushing;
}

}  // namespace

// Only a complete run sets bDisplayOpen and raises the semaphore. The error returns come before
// both and leave fd negative.
OMX_ERRORTYPE omx_fbdev_sink_component_Initialize(OMX_COMPONENTTYPE* component) {
  omx_fbdev_sink_component_Private* p = sink_of(component);
  g_measure_start = 0;
  g_measure_count = 0;
  memset(gFbsinkFrameMeasure, 0, sizeof gFbsinkFrameMeasure);
  g_check_slow_sync = 0;
  gprev_frame_index = 0;
  g_first_visit = 1;
  soc_init_hdmi_variables();

  p->fd = open(conVideoLayer, O_RDWR);
  if (p->fd < 0) {
    fprintf(stderr, "Unable to open framebuffer %s!  open returned: %i, errno=%d  ENODEV : %d \n", conVideoLayer, p->fd,
            errno, ENODEV);
    return OMX_ErrorHardware;
  }
  if (ioctl(p->fd, FBIOGET_VSCREENINFO, &p->vscr_info) != 0 || ioctl(p->fd, FBIOGET_FSCREENINFO, &p->fscr_info) != 0) {
    fprintf(stderr, "Error during ioctl to get framebuffer parameters!\n");
    close(p->fd);
    p->fd = -1;
    return OMX_ErrorHardware;
  }
  uint32_t start = (uint32_t)p->fscr_info.smem_start;
  tc_lcdc_addr addr = {start, start, start};
  ioctl(p->fd, TCC_LCDC_SET_ADDR, &addr);
  p->output_width = p->vscr_info.xres;
  p->output_height = p->vscr_info.yres;
  p->bits_per_pixel = p->vscr_info.bits_per_pixel;
  // Computed from the visible width: 1280 pixels at 32 bits give 5120 bytes a line, and 720 such
  // lines a frame_length of 3686400.
  p->line_length = p->output_width * p->bits_per_pixel / 8;
  p->frame_length = p->output_height * p->line_length;

  M2M_ScalerForVideo_Enable(0);

  // Reads back the addresses set above. They are the base for the display buffers, and Deinit
  // points the layer at them again.
  ioctl(p->fd, TCC_LCDC_GET_ADDR, gLCDC_KernelAddress);
  glcd_double_buf_index = 0;
  glcd_double_buf_num = 2;
  // The two buffers lie 4 MiB apart (1 << 22), the first one at the layer's own base address.
  for (uint32_t i = 0; i < glcd_double_buf_num; ++i) glcd_double_buf_address[i] = gLCDC_KernelAddress[0] + (i << 22);

  uint32_t format = TCC_LCDC_FORMAT_VIDEO;
  ioctl(p->fd, TCC_LCDC_SET_FORMAT, &format);
  tc_lcdc_set_fbclear(conVideoLayer, p->output_width, p->output_height);

  SOC_TurnOnVIQE();
  // The callback keeps p and reads its state and ports, so it is only valid while this component
  // exists.
  SOC_VIQE_SetStepRelease(viqe_step_released, p);
  const OMX_VIDEO_PORTDEFINITIONTYPE& video = p->ports[FBSINK_VIDEO_PORT]->portDef.format.video;
  SOC_InitalizeVIQE((video.nFrameWidth + 15) & ~15u, (video.nFrameHeight + 15) & ~15u, p->software_decoder ? 0 : 4);

  p->discard = 0;
  p->scan_report = 0;
  p->bDisplayOpen = 1;
  tsem_up(p->displayReadySem);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_fbdev_sink_component_Deinit(OMX_COMPONENTTYPE* component) {
  omx_fbdev_sink_component_Private* p = sink_of(component);
  // A measure that has not reached 1000 frames is written out here with what it has.
  if (g_measure_start && g_measure_count < FBSINK_MEASURE_FRAMES) omx_fbdev_sink_write_measure();
  if (p->fd >= 0) {
    tc_lcdc_addr addr = {gLCDC_KernelAddress[0], gLCDC_KernelAddress[1], gLCDC_KernelAddress[2]};
    // Frames may have left the layer on the second display buffer, so it goes back to the base
    // addresses before the descriptor is closed.
    ioctl(p->fd, TCC_LCDC_SET_ADDR, &addr);
  }
  tc_lcdc_set_fbclear(conVideoLayer, p->output_width, p->output_height);
  M2M_ScalerForVideo_Disable();
  if (p->fd >= 0) {
    int r = close(p->fd);
    p->fd = -1;
    if (r != 0) return OMX_ErrorHardware;
  }
  SOC_DeinitalizeVIQE();
  p->bDisplayOpen = 0;
  // Takes back the count from Initialize, so the next opening starts from not ready.
  tsem_reset(p->displayReadySem);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_fbdev_sink_component_port_FlushProcessingBuffers(base_port_Record* port) {
  auto* p = static_cast<omx_fbdev_sink_component_Private*>(port->hComponent->pComponentPrivate);
  base_port_Record* clock = p->ports[FBSINK_CLOCK_PORT];
  // A frame waiting for the clock is let go, then the extra count is taken back.
  if (omx_tsem_count(clock->queueSem) == 0) tsem_up(clock->queueSem);
  OMX_ERRORTYPE err = base_port_FlushProcessingBuffers(port);
  // The released frame may already have used up the extra count. Taking it down only above 0 keeps
  // the flush from waiting here itself.
  if (omx_tsem_count(clock->queueSem) > 0) tsem_down(clock->queueSem);
  return err;
}

void MakeThumbnail(uint32_t src_width, uint32_t src_height, uint32_t thumb_width, uint32_t thumb_height,
                   const uint32_t* descriptor, uint16_t* output, uint32_t planar) {
  // The thumbnail's planes come back through the 4 MiB work area.
  if (thumb_width == 0 || thumb_height == 0 || uint64_t{thumb_width} * thumb_height * 3 / 2 > conScalerArea) {
    soc_log_error("MSC for thumnail alloc Error %s %d!\n", __func__, __LINE__);
    return;
  }
  // Every way out below this line has to disable the scaler again.
  M2M_ScalerForVideo_Enable(0);
  int fd = 0;
  uint32_t area = get_scaler_physical_address();
  void* virt = sys_malloc_virtual_addr(&fd, area, conScalerArea);
  if (!virt) {
    soc_log_error(">>>>>>>>>>uiM2MSrcVAddr Alloc Error! %s %d\n", __func__, __LINE__);
    M2M_ScalerForVideo_Disable();
    return;
  }
  // The source size is rounded up to a multiple of 16, so a height of 1080 is passed as 1088. The
  // first three descriptor words go in as the source addresses.
  M2M_ScalerForVideo_Thumbnail((src_width + 15) & ~15u, (src_height + 15) & ~15u, thumb_width, thumb_height,
                               descriptor[0], descriptor[1], descriptor[2], area, planar);
  YUV2RGB(thumb_width, thumb_height, static_cast<const uint8_t*>(virt), output);
  sys_free_virtual_addr(&fd, virt, conScalerArea);
  M2M_ScalerForVideo_Disable();
}

void Yuv2Rgb(int y, int cb, int cr, uint16_t* out) {
  uint8_t rgb[3];
  yuv_rgb(y, cb, cr, rgb);
  *out = pack565(rgb);
}

void Yuv2Rgb_888(int y, int cb, int cr, uint8_t* out) {
  yuv_rgb(y, cb, cr, out);
  out[3] = 0;
}

// Expects three packed planes with chroma halved both ways, and even sizes. For 4x2 the luma takes
// bytes 0 to 7, Cb starts at 8 and Cr at 10; pixel (3, 1) uses chroma index 0 * 2 + 1 = 1.
void YUV2RGB(uint32_t width, uint32_t height, const uint8_t* planar, uint16_t* out) {
  const uint8_t* cb = planar + width * height;
  const uint8_t* cr = cb + width * height / 4;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c = (y / 2) * (width / 2) + x / 2;
      Yuv2Rgb(planar[y * width + x], cb[c], cr[c], &out[y * width + x]);
    }
}

void YUV422TORGB565(uint32_t width, uint32_t height, const uint8_t* picture, uint16_t* out) {
  for (uint32_t i = 0; i < width * height; ++i) {
    // Two pixels share four bytes: luma, Cb, luma, Cr. Pixel 3 starts from byte 4 and takes luma
    // from 6, Cb from 5 and Cr from 7. Rows follow each other without padding, so an odd width
    // would let a pair straddle two rows.
    const uint8_t* pair = picture + (i & ~1u) * 2;
    Yuv2Rgb(pair[(i & 1) * 2], pair[1], pair[3], &out[i]);
  }
}

void YUV422TORGB888(uint32_t width, uint32_t height, const uint8_t* picture, uint8_t* out) {
  for (uint32_t i = 0; i < width * height; ++i) {
    const uint8_t* pair = picture + (i & ~1u) * 2;
    // Four output bytes per pixel: red, green, blue and a 0.
    Yuv2Rgb_888(pair[(i & 1) * 2], pair[1], pair[3], &out[i * 4]);
  }
}

void RGB88_CONVERTER32(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i) {
    // The zero byte comes first here and the three input bytes keep their order after it. The
    // output grows faster than the input, so the two buffers must not overlap.
    out[i * 4] = 0;
    memcpy(&out[i * 4 + 1], &in[i * 3], 3);
  }
}

void RGB565TORGB888(uint32_t width, uint32_t height, const uint16_t* in, uint8_t* out) {
  for (uint32_t i = 0; i < width * height; ++i) {
    uint16_t v = in[i];
    // The lowest five bits come out first, so blue leads for pixels laid out as in pack565. Values
    // are shifted up without filling the low bits: 0xFFFF becomes 248, 252, 248, 0.
    out[i * 4] = (uint8_t)((v & 31) * 8);
    out[i * 4 + 1] = (uint8_t)(((v >> 5) & 63) * 4);
    out[i * 4 + 2] = (uint8_t)((v >> 11) * 8);
    out[i * 4 + 3] = 0;
  }
}
