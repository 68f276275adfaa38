// The renderer's per-frame work: the clock wait, the output size, the drawing by display mode
// through the VIQE and the scaler into the next display buffer, and the release of the frame
// shown before.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "omx_fbdev_sink_component.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "soc_viqe.h"
#include "tc_lcdc.h"

// Shows one video frame per callback: it waits on the clock port, reads the plane addresses from
// the buffer's payload, has fb_plan_frame work out the geometry, and then runs the scaler and the
// LCD controller requests on the next display buffer. The globals here carry state from frame to
// frame: a copy of the last header for redraws, the turn of the display buffers, the zoom and pan
// state, and the index of the frame on screen. That index is reported for release only once the
// following frame has been handled. Time samples of the drawing part are collected on request and
// written to a text file.
uint32_t g_input_scr_width, g_input_scr_height;
// Only the header is copied: pBuffer still points at the payload of the original buffer. Passing
// this object's own address to the callback is what marks a redraw.
OMX_BUFFERHEADERTYPE g_last_InputBuffer;
uint32_t glcd_double_buf_index, glcd_double_buf_address[2], glcd_double_buf_num = 2;
uint32_t gLCDC_KernelAddress[3];
fb_zoom_state g_fbsink_zoom;
int32_t gprev_frame_index;
// Stays 1 until a hardware frame with an index of 0 or more has been handled, so that no release
// is reported before gprev_frame_index means anything.
uint32_t g_first_visit = 1;
std::atomic<uint32_t> g_check_slow_sync;
std::atomic<uint32_t> g_measure_start;
char g_name[512];
int64_t gFbsinkFrameMeasure[FBSINK_MEASURE_FRAMES];
uint32_t g_measure_count;

namespace {

constexpr const char* conClockFunc = "omx_fbdev_sink_component_ClockPortHandleFunction";

// A missing peer counts as OMX_ErrorNotReady. The error is printed at most, not returned, so a
// frame goes on even when the clock refuses a setting.
void clock_set(omx_fbdev_sink_component_Private* p, OMX_INDEXTYPE index, OMX_PTR config, bool report = true) {
  OMX_COMPONENTTYPE* clock = p->ports[FBSINK_CLOCK_PORT]->hPeer;
  OMX_ERRORTYPE err = clock ? clock->SetConfig(clock, index, config) : OMX_ErrorNotReady;
  if (err != OMX_ErrorNone && report) fprintf(stderr, "Error %08x In OMX_SetConfig in func=%s \n", unsigned(err), conClockFunc);
}

void send_time(omx_fbdev_sink_component_Private* p, OMX_INDEXTYPE index, OMX_TICKS t) {
  OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
  setHeader(&ts, sizeof ts);
  // The call goes to the clock component, so the port number must be the peer's and not this
  // component's own.
  ts.nPortIndex = p->ports[FBSINK_CLOCK_PORT]->nPeerPort;
  ts.nTimestamp = t;
  clock_set(p, index, &ts);
}

// Asked before the sync request and again before the wait for its answer, so that a flush or a
// move to idle does not begin another wait on the clock's semaphore.
bool leaving(omx_fbdev_sink_component_Private* p) {
  return p->ports[FBSINK_VIDEO_PORT]->bFlushing || p->ports[FBSINK_CLOCK_PORT]->bFlushing ||
         p->transientState == TRANSIENT_EXECUTING_TO_IDLE;
}

// Waits for the clock port's semaphore and takes the queued buffer, if any.
OMX_BUFFERHEADERTYPE* take_clock_buffer(omx_fbdev_sink_component_Private* p) {
  base_port_Record* port = p->ports[FBSINK_CLOCK_PORT];
  tsem_down(port->queueSem);
  return static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(port->bufferQueue));
}

void give_back(omx_fbdev_sink_component_Private* p, OMX_BUFFERHEADERTYPE* b) {
  base_port_Record* port = p->ports[FBSINK_CLOCK_PORT];
  if (b) port->ReturnBufferFunction(port, b);
}

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The seconds are widened before the multiplication; in 32 bits the product would overflow after
  // about 2147 seconds.
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

// Reading byte by byte needs no alignment of the payload. The top byte is made unsigned first
// because shifting it as an int could run into the sign bit. Bytes 78 56 34 12 (hex) give
// 0x12345678.
uint32_t le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24; }

// The seven payload words in their order: the planes of this frame, the planes of its reference,
// and the index that is handed back on release.
struct frame_descriptor {
  uint32_t y, cb, cr, prev_y, prev_cb, prev_cr;
  int32_t index;
};

void request(int fd, unsigned long number, void* record) {
  if (ioctl(fd, number, record) != 0) perror("fbsink: LCD controller request");
}

void draw(omx_fbdev_sink_component_Private* p, const fb_draw_plan& plan, const frame_descriptor& f, uint32_t W,
          uint32_t D) {
  // Crops from the stream never reach past the source rectangle.
  uint32_t hc = p->horizontal_crop < plan.sw ? p->horizontal_crop : plan.sw;
  // The limit keeps side minus crop from falling below zero, which would wrap to a huge unsigned
  // value: a crop of 2000 on 1080 rows becomes 1080.
  uint32_t vc = p->vertical_crop < plan.sh ? p->vertical_crop : plan.sh;
  // Drawing comes before the controller requests, and the address request comes last, so the layer
  // is pointed at D only after the call that fills it has returned. W goes along with plan.sw
  // because a zoomed or filled source rectangle can be narrower than the frame it is cut from.
  SOC_ExecuteVIQE(plan.sw, plan.sh, plan.dw, plan.dh, plan.y, plan.cb, plan.cr, f.prev_y, f.prev_cb, f.prev_cr, D, hc,
                  vc, W);
  if (plan.has_window) {
    tc_lcdc_window w = {plan.window[0], plan.window[1], plan.window[2], plan.window[3]};
    request(p->fd, TCC_LCDC_SET_WINDOW, &w);
  }
  if (plan.has_offsets) {
    tc_lcdc_offset o = {plan.offsets[0], plan.offsets[1]};
    request(p->fd, TCC_LCDC_SET_OFFSET, &o);
  }
  tc_lcdc_addr a = {plan.planes[0], plan.planes[1], plan.planes[2]};
  request(p->fd, TCC_LCDC_SET_ADDR, &a);
}

void output_size(omx_fbdev_sink_component_Private* p, uint32_t* OW, uint32_t* OH) {
  p->hdmi_active = soc_get_hdmi_resolution(&p->hdmi_width, &p->hdmi_height) == 1;
  if (p->hdmi_active) {
    *OW = p->output_width = p->hdmi_width;
    *OH = p->output_height = p->hdmi_height;
    return;
  }
  // Read again for each frame without HDMI, so a changed screen mode is picked up. After a failure
  // the size comes from whatever vscr_info already held.
  if (ioctl(p->fd, FBIOGET_VSCREENINFO, &p->vscr_info) != 0)
    fprintf(stderr, "Error during ioctl to get framebuffer parameters!\n");
  // A configured window is rounded up to 16 and the screen is rounded down: a window of 700 x 470
  // gives 704 x 480, while a screen of 1366 x 768 gives 1360 x 768. The window's own fields keep
  // their unrounded values.
  if (p->output_window_set) {
    *OW = (p->output_width + 15) & ~15u;
    *OH = (p->output_height + 15) & ~15u;
  } else {
    *OW = p->output_width = p->vscr_info.xres & ~15u;
    *OH = p->output_height = p->vscr_info.yres & ~15u;
  }
}

void measure(int64_t started) {
  if (!g_measure_start) return;
  // The count is checked before the store, and the sample that fills the array triggers the write,
  // which sets the count back to 0.
  if (g_measure_count < FBSINK_MEASURE_FRAMES) gFbsinkFrameMeasure[g_measure_count++] = now_us() - started;
  if (g_measure_count == FBSINK_MEASURE_FRAMES) omx_fbdev_sink_write_measure();
}

}  // namespace

void omx_fbdev_sink_write_measure() {
  char path[sizeof g_name + 16];
  snprintf(path, sizeof path, "%s_scaler.txt", g_name);
  if (FILE* f = fopen(path, "w")) {
    fprintf(f, "microsec\n");
    for (uint32_t i = 0; i < g_measure_count; ++i) fprintf(f, "%lld\n", (long long)gFbsinkFrameMeasure[i]);
    fclose(f);
    sync();
    soc_log_info("fbsink measure write!\n");
  }
  // Reset even when the file could not be opened: the samples are then dropped and measuring
  // stops.
  g_measure_count = 0;
  g_measure_start = 0;
}

int omx_fbdev_sink_component_ClockPortHandleFunction(omx_fbdev_sink_component_Private* p, OMX_BUFFERHEADERTYPE* buffer) {
  if (buffer->nFilledLen == 0 && buffer->nFlags != OMX_BUFFERFLAG_SYNCFRAME) return 1;
  // Scaled in the header itself, so the callback derives media_time from the scaled value after
  // this returns.
  buffer->nTimeStamp = buffer->nTimeStamp * (OMX_TICKS)p->timestamp_multiplier;
  if (g_check_slow_sync) {
    send_time(p, OMX_IndexConfigTimeCurrentVideoReference, buffer->nTimeStamp);
    g_check_slow_sync = 0;
  }
  if (buffer->nFlags == OMX_BUFFERFLAG_STARTTIME) {
    fprintf(stderr, "FB:  OMX_BUFFERFLAG_STARTTIME Arrived Timestamp= %lld \n", (long long)buffer->nTimeStamp);
    // Cleared so that the start time is announced once and the SYNCFRAME test below no longer
    // matches this buffer.
    buffer->nFlags = 0;
    send_time(p, OMX_IndexConfigTimeClientStartTime, buffer->nTimeStamp);
    if (OMX_BUFFERHEADERTYPE* b = take_clock_buffer(p)) {
      // State and scale must be copied out before the buffer goes back to the clock port.
      const auto* m = reinterpret_cast<const OMX_TIME_MEDIATIMETYPE*>(b->pBuffer);
      p->eState = (int32_t)m->eState;
      p->xScale = m->xScale;
      give_back(p, b);
    }
  }
  if (p->eState != OMX_TIME_ClockStateRunning) {
    buffer->nFilledLen = 0;
    return 0;
  }
  if (buffer->nFlags == OMX_BUFFERFLAG_SYNCFRAME) {
    soc_log_info("FB:  OMX_BUFFERFLAG_SYNCFRAME Arrived Timestamp [%lld] nFilledLen [%d]\n", (long long)buffer->nTimeStamp,
           int(buffer->nFilledLen));
    send_time(p, OMX_IndexConfigTimeCurrentVideoReference, buffer->nTimeStamp);
  }
  if (leaving(p)) return 1;
  base_clock_port_Record* cp = static_cast<base_clock_port_Record*>(p->ports[FBSINK_CLOCK_PORT]);
  // Mode 1 uses the request record kept in the clock port, with an offset of 100, and leaves
  // errors unprinted. Otherwise a local record also carries the play speed, and errors are
  // printed.
  if (p->time_request_mode == 1) {
    setHeader(&cp->request, sizeof cp->request);
    cp->request.nPortIndex = cp->nPeerPort;
    cp->request.pClientPrivate = nullptr;
    cp->request.nMediaTimestamp = buffer->nTimeStamp;
    cp->request.nOffset = 100;
    clock_set(p, OMX_INDEXTYPE(OMX_IndexVendorConfigClockSyncRequest), &cp->request, false);
  } else {
    buffer->nFlags = 0;
    OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE r{};
    setHeader(&r, sizeof r);
    r.nPortIndex = cp->nPeerPort;
    r.pClientPrivate = nullptr;
    r.nMediaTimestamp = buffer->nTimeStamp;
    r.nOffset = 0;
    r.fPlaySpeed = buffer->fPlaySpeed;
    clock_set(p, OMX_INDEXTYPE(OMX_IndexVendorConfigClockSyncWithSpeed), &r);
  }
  if (leaving(p)) return 1;
  // The content of this clock buffer is not looked at; its arrival alone ends the wait.
  give_back(p, take_clock_buffer(p));
  return 1;
}

void omx_fbdev_sink_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* buffer) {
  auto* p = static_cast<omx_fbdev_sink_component_Private*>(component->pComponentPrivate);
  const bool redraw = buffer == &g_last_InputBuffer;
  // Copied before the clock wait and consumed() change the length and flags, so the kept header
  // still describes a full frame.
  if (!redraw) g_last_InputBuffer = *buffer;
  const uint32_t filled = buffer->nFilledLen;  // the clock wait may clear it; the frame is drawn anyway
  if (!p->bDisplayOpen) {
    if (p->state != OMX_StateExecuting) return;
    tsem_down(p->displayReadySem);
  }
  if (base_port_is_tunnelled(p->ports[FBSINK_CLOCK_PORT]) && !p->ports[FBSINK_VIDEO_PORT]->bFlushing &&
      p->transientState != TRANSIENT_EXECUTING_TO_IDLE && buffer->nFlags != OMX_BUFFERFLAG_EOS)
    omx_fbdev_sink_component_ClockPortHandleFunction(p, buffer);
  // Drops the top four bits so that the mode switch sees a plain number: 0x80000003 becomes 3.
  if (p->display_mode & 0xF0000000u) p->display_mode = p->display_mode & 0x0FFFFFFFu;
  std::atomic_ref<int32_t>(p->media_time).store((int32_t)(buffer->nTimeStamp / 1000), std::memory_order_relaxed);
  // A consumed frame goes back with nothing in it; the kept copy stays drawable for the next redraw.
  auto consumed = [&] {
    buffer->nFilledLen = redraw ? filled : 0;
    buffer->nFlags = 0;
  };
  // Tested after the clock wait, so discarded frames are still paced by the clock.
  if (p->discard == 1) {
    buffer->nFilledLen = 0;
    return;
  }
  p->key_frame_time = (int32_t)buffer->nKeyFramePTS;

  // The descriptor comes from another component: too short a payload is dropped unseen.
  if (!buffer->pBuffer || filled < FBSINK_DESCRIPTOR_BYTES || buffer->nOffset > buffer->nAllocLen ||
      buffer->nAllocLen - buffer->nOffset < FBSINK_DESCRIPTOR_BYTES) {
    consumed();
    return;
  }
  uint32_t OW, OH;
  output_size(p, &OW, &OH);
  int64_t started = now_us();
  const uint8_t* b = buffer->pBuffer + buffer->nOffset;
  frame_descriptor f = {le32(b), le32(b + 4), le32(b + 8), le32(b + 12), le32(b + 16), le32(b + 20), (int32_t)le32(b + 24)};
  if (p->software_decoder) {
    // Software decoders leave words 3 to 6 unset: the frame is its own reference.
    f.prev_y = f.y, f.prev_cb = f.cb, f.prev_cr = f.cr;
  }

  // The turn moves on before the plan is known, so a frame that ends up undrawn also uses one.
  // With two buffers the index runs 0, 1, 0.
  uint32_t D = glcd_double_buf_address[glcd_double_buf_index];
  if (++glcd_double_buf_index >= glcd_double_buf_num) glcd_double_buf_index = 0;

  const OMX_VIDEO_PORTDEFINITIONTYPE& video = p->ports[FBSINK_VIDEO_PORT]->portDef.format.video;
  fb_frame_in in{};
  in.W = video.nFrameWidth, in.H = video.nFrameHeight;
  in.Wi = g_input_scr_width, in.Hi = g_input_scr_height;
  in.OW = OW, in.OH = OH;
  in.mode = p->display_mode;
  in.zoom_scale = p->zoom_scale;
  in.pan_direction = p->pan_direction;
  in.window_set = p->output_window_set;
  in.window_x = p->window_x, in.window_y = p->window_y;
  in.interleaved = !p->software_decoder;
  in.y = f.y, in.cb = f.cb, in.cr = f.cr;
  in.D = D;
  fb_draw_plan plan;
  fb_plan_frame(in, &g_fbsink_zoom, &plan);
  p->small_picture = plan.small;
  if (plan.result == FB_DRAW)
    draw(p, plan, f, in.W, D);
  else if (plan.result == FB_DRAW_WRONG_MODE)
    fprintf(stderr, "In %s, Wrong ScreenMode [0x%x]\n", __func__, unsigned(in.mode));
  measure(started);

  // A redraw shows the kept frame again: it is still the one on screen, nothing is released.
  if (!redraw) {
    // The previous index must be reported before it is overwritten below. With frames 4 and then
    // 7, handling 7 releases 4 and keeps 7 until the next new frame.
    if (!g_first_visit && !p->software_decoder)
      omx_base_component_report(p, OMX_EVENTTYPE(OMX_EventVendorReleaseDisplayIndex), 0x06000001, 0, &gprev_frame_index);
    if (p->scan_report && buffer->fPlaySpeed != 1.0f)
      omx_base_component_report(p, OMX_EVENTTYPE(OMX_EventVendorScanFrameDone), 0, 0, nullptr);
    if (!p->software_decoder) {
      gprev_frame_index = f.index;
      if (g_first_visit && f.index >= 0) g_first_visit = 0;
    }
  }
  consumed();
}
