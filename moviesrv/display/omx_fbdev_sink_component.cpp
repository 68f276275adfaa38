// The video renderer component: construction, parameters, configurations and the state hooks
// that open and close the display path (omx_fbdev_sink_display.cpp). The per-frame work is
// omx_fbdev_sink_frame.cpp.
#include "omx_fbdev_sink_component.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"
#include "soc_viqe.h"

// Builds the video renderer on top of the base sink and keeps the settings that the frame code
// reads. The constructor installs this file's handlers once the base constructor has run, and an
// index that a handler does not know goes on to the base component. Settings land in the video
// port's records, in the component's private record or in process-wide variables shared with the
// frame code. The display is opened before the base handler carries out Idle to Executing, and
// closed after it has handled the way back to Idle. Rotation and display mode can also ask for the
// last frame to be drawn again at once.
std::atomic<int> nofbdev_sinkInstance{0};

namespace {

constexpr size_t conMimeSize = 128;
// 1.0 in 16.16 fixed point, the only scale factor SetConfig accepts in either direction.
constexpr OMX_U32 conUnity = 0x10000;

omx_fbdev_sink_component_Private* sink_of(OMX_HANDLETYPE component) {
  return static_cast<omx_fbdev_sink_component_Private*>(omx_base_private(component));
}

// The cast holds because the constructor requests sizeof(fbdev_video_port_Record) for port 0. With
// a plain base record, the crop, rotation and mirror fields would lie past its end.
fbdev_video_port_Record* video_port(omx_fbdev_sink_component_Private* p) {
  return static_cast<fbdev_video_port_Record*>(p->ports[FBSINK_VIDEO_PORT]);
}

base_clock_port_Record* clock_port(omx_fbdev_sink_component_Private* p) {
  return static_cast<base_clock_port_Record*>(p->ports[FBSINK_CLOCK_PORT]);
}

template <typename T>
void init_record(T& r, OMX_U32 port) {
  // Clearing has to come first, since it would wipe the header and the port index written below.
  memset(&r, 0, sizeof r);
  setHeader(&r, sizeof r);
  r.nPortIndex = port;
}

void port_defaults(fbdev_video_port_Record* v) {
  OMX_VIDEO_PORTDEFINITIONTYPE& video = v->portDef.format.video;
  video.nFrameWidth = video.nFrameHeight = 0;
  video.nSliceHeight = 0;
  video.nBitrate = 0;
  video.xFramerate = 30;
  video.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  // The width is still 0 here, so the stride is 0 too until a port definition brings a real size.
  video.nStride = (OMX_S32)fb_calcStride(video.nFrameWidth, video.eColorFormat);
  // A buffer on this port carries a frame descriptor of 28 bytes and not the picture, so the size
  // does not depend on the resolution.
  v->portDef.nBufferSize = 1024;
  v->portFormat.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  v->portFormat.xFramerate = 30;
  init_record(v->omxConfigCrop, FBSINK_VIDEO_PORT);
  init_record(v->omxConfigRotate.rotation, FBSINK_VIDEO_PORT);
  // init_record sized the header for the standard record alone. The stored record is copied out
  // whole by GetConfig, so its size has to count the redraw word as well: 20 bytes, not 16.
  v->omxConfigRotate.rotation.nSize = sizeof v->omxConfigRotate;
  init_record(v->omxConfigMirror, FBSINK_VIDEO_PORT);
  init_record(v->omxConfigScale, FBSINK_VIDEO_PORT);
  v->omxConfigScale.xWidth = v->omxConfigScale.xHeight = conUnity;
  init_record(v->omxConfigOutputPosition, FBSINK_VIDEO_PORT);
}

// The port definition for port 0 or the clock port (SetParameter and SetConfig).
OMX_ERRORTYPE set_port_definition(omx_fbdev_sink_component_Private* p, const OMX_PARAM_PORTDEFINITIONTYPE* def) {
  if (def->nPortIndex == FBSINK_VIDEO_PORT) {
    fbdev_video_port_Record* v = video_port(p);
    OMX_VIDEO_PORTDEFINITIONTYPE& video = v->portDef.format.video;
    const OMX_VIDEO_PORTDEFINITIONTYPE& in = def->format.video;
    v->portDef.nBufferCountActual = def->nBufferCountActual;
    // Copies into the port's own string and needs both pointers to be set. At most 127 characters
    // and the terminator are written; a longer type is cut.
    if (in.cMIMEType && video.cMIMEType) snprintf(video.cMIMEType, conMimeSize, "%s", in.cMIMEType);
    video.nFrameWidth = in.nFrameWidth;
    video.nFrameHeight = in.nFrameHeight;
    video.nBitrate = in.nBitrate;
    video.xFramerate = in.xFramerate;
    video.bFlagErrorConcealment = in.bFlagErrorConcealment;
    // Uses the colour format the port already has, because the one in the caller's definition is
    // not taken over. The format changes through OMX_IndexParamVideoPortFormat, which computes the
    // stride again.
    video.nStride = (OMX_S32)fb_calcStride(video.nFrameWidth, video.eColorFormat);
    video.nSliceHeight = video.nFrameHeight;
    v->portDef.nBufferSize = 1024;
    // A new frame size sets the crop size back to the full frame. The crop's left and top are
    // kept, so a caller that wants another crop sends it after the port definition.
    v->omxConfigCrop.nWidth = video.nFrameWidth;
    v->omxConfigCrop.nHeight = video.nFrameHeight;
    return OMX_ErrorNone;
  }
  if (def->nPortIndex == FBSINK_CLOCK_PORT) {
    base_port_Record* c = p->ports[FBSINK_CLOCK_PORT];
    c->portDef.nBufferCountActual = def->nBufferCountActual;
    // Only the first 4 bytes of the format union are taken for the clock port; the rest of the
    // stored format stays as it was.
    memcpy(&c->portDef.format, &def->format, sizeof(OMX_U32));
    return OMX_ErrorNone;
  }
  return OMX_ErrorBadPortIndex;
}

// Standard configurations: header written into the caller's record, port 0 only, then copied.
template <typename T>
OMX_ERRORTYPE get_standard(OMX_PTR config, const T& stored, OMX_U32 port) {
  // The header is written even when the port is then refused. The port arrives by value, read from
  // the caller's record before anything is written to it.
  setHeader(config, sizeof(T));
  if (port != FBSINK_VIDEO_PORT) return OMX_ErrorBadPortIndex;
  memcpy(config, &stored, sizeof(T));
  return OMX_ErrorNone;
}

template <typename T>
OMX_ERRORTYPE get_standard(OMX_PTR config, const T& stored) {
  return get_standard(config, stored, static_cast<T*>(config)->nPortIndex);
}

template <typename T>
OMX_ERRORTYPE checked(OMX_PTR config, size_t size = sizeof(T)) {
  // The header is checked before nPortIndex is looked at. The size is a parameter because the
  // rotation record is longer than the standard type T it begins with.
  OMX_ERRORTYPE err = checkHeader(config, (OMX_U32)size);
  if (err != OMX_ErrorNone) return err;
  return static_cast<T*>(config)->nPortIndex == FBSINK_VIDEO_PORT ? OMX_ErrorNone : OMX_ErrorBadPortIndex;
}

// Reads the i-th 32-bit word of a vendor record that has no type here; word(config, 3) takes bytes
// 12 to 15. Nothing checks the length, so the caller's record must be long enough for the highest
// word read.
OMX_U32 word(OMX_PTR config, int i) {
  OMX_U32 v;
  memcpy(&v, static_cast<const uint8_t*>(config) + 4 * i, sizeof v);
  return v;
}

// Runs the frame path directly on the calling thread with the last input buffer, so settings must
// be stored before this call to show in the redrawn picture.
void redraw(OMX_COMPONENTTYPE* component) { omx_fbdev_sink_component_BufferMgmtCallback(component, &g_last_InputBuffer); }

void output_window(OMX_COMPONENTTYPE* component, const OMX_CONFIG_RECTTYPE* r) {
  omx_fbdev_sink_component_Private* p = sink_of(component);
  // With HDMI active the rectangle's size goes to the HDMI fields and the panel's output size
  // stays as it is. The position is shared by both cases.
  if (p->hdmi_active == 1) {
    p->hdmi_width = r->nWidth;
    p->hdmi_height = r->nHeight;
  } else {
    p->output_width = r->nWidth;
    p->output_height = r->nHeight;
  }
  p->window_x = (uint32_t)r->nLeft;
  p->window_y = (uint32_t)r->nTop;
  if (ioctl(p->fd, FBIOGET_VSCREENINFO, &p->vscr_info) != 0)
    fprintf(stderr, "Error during ioctl to get framebuffer parameters!\n");
  // A window counts as set when it differs from the whole screen in size or position. On a
  // 1280x720 screen, 640x360 at 0,0 switches to full mode and sets the flag, while 1280x720 at 0,0
  // clears it. Clearing leaves display_mode alone, so an earlier switch to full mode stays in
  // force.
  if (p->output_width != p->vscr_info.xres || p->output_height != p->vscr_info.yres || p->window_x || p->window_y) {
    p->display_mode = FB_DISPMODE_FULL;
    p->output_window_set = 1;
  } else {
    p->output_window_set = 0;
  }
  soc_log_info("fbsink start[%d,%d] res[%dx%d]\n", p->window_x, p->window_y, p->output_width, p->output_height);
}

}  // namespace

// Bytes per line for a colour format number, from its average bits per pixel over all planes.
// Format 19 has 12 bits, so a width of 720 gives 720 * 12 / 8 = 1080. The division rounds down: 5
// pixels at 1 bit give 0.
OMX_U32 fb_calcStride(OMX_U32 width, OMX_U32 color_format) {
  OMX_U32 bpp;
  switch (color_format) {
    case 1: bpp = 1; break;
    case 33: case 34: bpp = 4; break;
    case 2: case 30: case 32: case 35: bpp = 8; break;
    case 31: bpp = 10; break;
    case 3: case 17: case 18: case 19: case 20: case 21: case 29: bpp = 12; break;
    case 4: case 5: case 6: case 7: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 36: bpp = 16; break;
    case 8: case 9: bpp = 18; break;
    case 10: bpp = 19; break;
    case 11: case 12: case 13: case 37: bpp = 24; break;
    case 14: bpp = 25; break;
    case 15: case 16: case 38: bpp = 32; break;
    // An unknown format yields a stride of 0 and no error.
    default: bpp = 0; break;
  }
  return width * bpp / 8;
}

OMX_ERRORTYPE omx_fbdev_sink_component_Init(OMX_COMPONENTTYPE* component) {
  return omx_fbdev_sink_component_Constructor(component, "OMX.soc.fbdev.fbdev_sink");
}

OMX_ERRORTYPE omx_fbdev_sink_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  auto* p = omx_base_component_private_alloc<omx_fbdev_sink_component_Private>(component);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  p->timestamp_multiplier = 1;
  p->software_decoder = 1;
  // Marks the display as closed. Deinit makes its descriptor calls only for values of 0 and above,
  // and 0 is a valid descriptor.
  p->fd = -1;
  if (omx_base_sink_Constructor(component, name) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  p->portTypes[OMX_PORTDOMAIN_VIDEO].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_VIDEO].nStartPortNumber = FBSINK_VIDEO_PORT;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nStartPortNumber = FBSINK_CLOCK_PORT;
  if (p->ports == nullptr) {
    // The kinds table is indexed by port number, so its order has to match the two port constants.
    // The first entry asks for the larger video record on which video_port relies.
    static_assert(FBSINK_VIDEO_PORT == 0 && FBSINK_CLOCK_PORT == 1);
    constexpr base_port_Kind kinds[] = {{base_video_port_Constructor, OMX_TRUE, sizeof(fbdev_video_port_Record)},
                                        {base_clock_port_Constructor, OMX_TRUE, 0}};
    if (omx_base_component_ports_create(component, kinds, 2) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  }
  // Needs the ports to exist, so it follows their creation.
  port_defaults(video_port(p));
  p->Destructor = omx_fbdev_sink_component_Destructor;
  p->BufferMgmtCallback = omx_fbdev_sink_component_BufferMgmtCallback;
  // Only the video port gets its own flush, since that one also has to release a frame that is
  // waiting on the clock port.
  p->ports[FBSINK_VIDEO_PORT]->FlushProcessingBuffers = omx_fbdev_sink_component_port_FlushProcessingBuffers;
  component->GetParameter = omx_fbdev_sink_component_GetParameter;
  component->SetParameter = omx_fbdev_sink_component_SetParameter;
  component->GetConfig = omx_fbdev_sink_component_GetConfig;
  component->SetConfig = omx_fbdev_sink_component_SetConfig;
  p->MessageHandler = omx_fbdev_sink_component_MessageHandler;

  p->displayReadySem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (p->displayReadySem == nullptr) return OMX_ErrorInsufficientResources;
  // Starts at 0, meaning not ready. Initialize raises it once the display is open and Deinit
  // resets it.
  tsem_init(p->displayReadySem, 0);
  p->eState = OMX_TIME_ClockStateStopped;
  p->xScale = conUnity;
  p->display_mode = FB_DISPMODE_FIT;
  p->vertical_crop = p->horizontal_crop = 0;
  p->hdmi_active = p->output_window_set = 0;
  p->key_frame_time = p->media_time = 0;
  p->time_request_mode = 0;

  // The atomic increment returns this instance's own number, so two constructors running at once
  // cannot both take the last place. With a limit of 2, a count of 3 is refused.
  int count = ++nofbdev_sinkInstance;
  if (count > FBSINK_MAX_INSTANCES) {
    fprintf(stderr, "Reached Max Instances %d\n", count);
    return OMX_ErrorInsufficientResources;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_fbdev_sink_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_fbdev_sink_component_Private* p = sink_of(component);
  if (p->displayReadySem) {
    tsem_deinit(p->displayReadySem);
    SOC_free(p->displayReadySem);
    // Cleared so that a second pass through this function would not free the semaphore again.
    p->displayReadySem = nullptr;
  }
  omx_base_component_ports_destroy(p);
  // Comes after the semaphore and the ports, which are reached through p. From this call on p is
  // not touched; only the process-wide count is left to lower.
  OMX_ERRORTYPE err = omx_base_sink_Destructor(component);
  --nofbdev_sinkInstance;
  return err;
}

OMX_ERRORTYPE omx_fbdev_sink_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_fbdev_sink_component_Private* p = sink_of(component);
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamVideoInit:
    case OMX_IndexParamOtherInit:
      // Both indexes use the same record type. The whole stored record, header included, then
      // replaces the caller's once its header has passed the check.
      if ((err = checkHeader(param, sizeof(OMX_PORT_PARAM_TYPE))) != OMX_ErrorNone) return err;
      *static_cast<OMX_PORT_PARAM_TYPE*>(param) =
          p->portTypes[index == OMX_IndexParamVideoInit ? OMX_PORTDOMAIN_VIDEO : OMX_PORTDOMAIN_OTHER];
      return OMX_ErrorNone;
    case OMX_IndexParamVideoPortFormat: {
      auto* f = static_cast<OMX_VIDEO_PARAM_PORTFORMATTYPE*>(param);
      if ((err = checkHeader(f, sizeof *f)) != OMX_ErrorNone) return err;
      if (f->nPortIndex != FBSINK_VIDEO_PORT) return OMX_ErrorBadPortIndex;
      *f = video_port(p)->portFormat;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamOtherPortFormat: {
      auto* f = static_cast<OMX_OTHER_PARAM_PORTFORMATTYPE*>(param);
      if ((err = checkHeader(f, sizeof *f)) != OMX_ErrorNone) return err;
      if (f->nPortIndex != FBSINK_CLOCK_PORT) return OMX_ErrorBadPortIndex;
      *f = clock_port(p)->portFormat;
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_GetParameter(component, index, param);
  }
}

OMX_ERRORTYPE omx_fbdev_sink_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_fbdev_sink_component_Private* p = sink_of(component);
  auto sanity = [&](OMX_U32 port, OMX_U32 size) {
    OMX_ERRORTYPE e = omx_base_component_ParameterSanityCheck(component, port, param, size);
    if (e != OMX_ErrorNone) soc_log_error("In %s Parameter Check Error=%x\n", "omx_fbdev_sink_component_SetParameter", unsigned(e));
    return e;
  };
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamPortDefinition: {
      auto* def = static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(param);
      // Keeps the port number to 0 or 1 before the sanity check receives it.
      if (def->nPortIndex > FBSINK_CLOCK_PORT) return OMX_ErrorBadPortIndex;
      if ((err = sanity(def->nPortIndex, sizeof *def)) != OMX_ErrorNone) return err;
      return set_port_definition(p, def);
    }
    case OMX_IndexParamVideoPortFormat: {
      auto* f = static_cast<OMX_VIDEO_PARAM_PORTFORMATTYPE*>(param);
      if ((err = sanity(f->nPortIndex, sizeof *f)) != OMX_ErrorNone) return err;
      if (f->nPortIndex != FBSINK_VIDEO_PORT) return OMX_ErrorBadPortIndex;
      // The port takes uncompressed pictures, so any compression format other than 0 is refused
      // before a field is changed.
      if (f->eCompressionFormat != 0) return OMX_ErrorUnsupportedSetting;
      fbdev_video_port_Record* v = video_port(p);
      v->portFormat.xFramerate = f->xFramerate;
      v->portFormat.eCompressionFormat = f->eCompressionFormat;
      v->portFormat.eColorFormat = f->eColorFormat;
      OMX_VIDEO_PORTDEFINITIONTYPE& video = v->portDef.format.video;
      video.eColorFormat = f->eColorFormat;
      // The bits per pixel may have changed with the format. At width 720, going from format 19 to
      // format 16 (32 bits) moves the stride from 1080 to 2880.
      video.nStride = (OMX_S32)fb_calcStride(video.nFrameWidth, video.eColorFormat);
      video.nSliceHeight = video.nFrameHeight;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamOtherPortFormat: {
      auto* f = static_cast<OMX_OTHER_PARAM_PORTFORMATTYPE*>(param);
      if ((err = sanity(f->nPortIndex, sizeof *f)) != OMX_ErrorNone) return err;
      if (f->nPortIndex != FBSINK_CLOCK_PORT) return OMX_ErrorBadPortIndex;
      clock_port(p)->portFormat.eFormat = f->eFormat;
      return OMX_ErrorNone;
    }
    case 0x7F000031:
      return OMX_ErrorNone;  // its first word is kept by no one
    default:
      return omx_base_component_SetParameter(component, index, param);
  }
}

OMX_ERRORTYPE omx_fbdev_sink_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  omx_fbdev_sink_component_Private* p = sink_of(component);
  fbdev_video_port_Record* v = video_port(p);
  switch (OMX_U32(index)) {
    case OMX_IndexConfigCommonScale: return get_standard(config, v->omxConfigScale);
    case OMX_IndexConfigCommonRotate:
      // The stored type has no nPortIndex of its own because it sits inside the nested standard
      // record, so the port is read through that type. The caller's buffer needs room for all 20
      // bytes.
      return get_standard(config, v->omxConfigRotate, static_cast<OMX_CONFIG_ROTATIONTYPE*>(config)->nPortIndex);
    case OMX_IndexConfigCommonMirror: return get_standard(config, v->omxConfigMirror);
    case OMX_IndexConfigCommonOutputPosition: return get_standard(config, v->omxConfigOutputPosition);
    case OMX_IndexConfigCommonInputCrop: return get_standard(config, v->omxConfigCrop);
    case OMX_IndexConfigTimeCurrentMediaTime: {
      // Written by the buffer thread.
      int32_t t = std::atomic_ref<int32_t>(p->media_time).load(std::memory_order_relaxed);
      // The answer is a bare 32-bit time at the start of the caller's buffer, with no header
      // before it.
      memcpy(config, &t, sizeof t);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigKeyFramePTS: {
      // Two words go out: the key frame's time, then a 0.
      int32_t words[2] = {p->key_frame_time, 0};
      memcpy(config, words, sizeof words);
      soc_log_info("[OMX_FBDEVSINK]GetConfig Current Key Frame PTS :%d \n ", p->key_frame_time);
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_GetConfig(component, index, config);
  }
}

OMX_ERRORTYPE omx_fbdev_sink_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  omx_fbdev_sink_component_Private* p = sink_of(component);
  fbdev_video_port_Record* v = video_port(p);
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamPortDefinition: {
      auto* def = static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(config);
      return set_port_definition(p, def);
    }
    case OMX_IndexConfigCommonScale: {
      if ((err = checked<OMX_CONFIG_SCALEFACTORTYPE>(config)) != OMX_ErrorNone) return err;
      auto* s = static_cast<OMX_CONFIG_SCALEFACTORTYPE*>(config);
      // Checked before storing, so a refused factor leaves the previous record in place.
      if ((OMX_U32)s->xWidth != conUnity || (OMX_U32)s->xHeight != conUnity) return OMX_ErrorUnsupportedSetting;
      v->omxConfigScale = *s;
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigCommonRotate: {
      if ((err = checked<OMX_CONFIG_ROTATIONTYPE>(config, sizeof(fbdev_rotation_Record))) != OMX_ErrorNone) return err;
      auto* r = static_cast<fbdev_rotation_Record*>(config);
      // Only the angle is kept. The redraw word acts once and is not stored, and the angle is set
      // first so that the redraw already uses it.
      v->omxConfigRotate.rotation.nRotation = r->rotation.nRotation;
      if (r->nRedraw) redraw(c);
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigCommonMirror: {
      if ((err = checked<OMX_CONFIG_MIRRORTYPE>(config)) != OMX_ErrorNone) return err;
      auto* m = static_cast<OMX_CONFIG_MIRRORTYPE*>(config);
      // Horizontal and combined mirroring are refused; the other values are stored with the whole
      // record.
      if (m->eMirror == OMX_MirrorHorizontal || m->eMirror == OMX_MirrorBoth) return OMX_ErrorUnsupportedSetting;
      v->omxConfigMirror = *m;
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigCommonOutputPosition: {
      if ((err = checked<OMX_CONFIG_POINTTYPE>(config)) != OMX_ErrorNone) return err;
      auto* pt = static_cast<OMX_CONFIG_POINTTYPE*>(config);
      v->omxConfigOutputPosition.nX = pt->nX;
      v->omxConfigOutputPosition.nY = pt->nY;
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigCommonInputCrop: {
      if ((err = checked<OMX_CONFIG_RECTTYPE>(config)) != OMX_ErrorNone) return err;
      auto* r = static_cast<OMX_CONFIG_RECTTYPE*>(config);
      v->omxConfigCrop.nLeft = r->nLeft;
      v->omxConfigCrop.nTop = r->nTop;
      v->omxConfigCrop.nWidth = r->nWidth;
      v->omxConfigCrop.nHeight = r->nHeight;
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigDisplayMode: {
      // The record holds the redraw word first and the mode second. Mode and zoom factor are both
      // stored before the redraw that depends on them.
      OMX_U32 redraw_flag = word(config, 0), mode = word(config, 1);
      p->display_mode = mode;
      // Turns the mode into its factor: FB_DISPMODE_ZOOM2 gives 2, the next value 3, and so on up
      // to FB_DISPMODE_ZOOM4. Modes outside the zoom range leave the last factor untouched.
      if (mode >= FB_DISPMODE_ZOOM2 && mode <= FB_DISPMODE_ZOOM4) p->zoom_scale = mode - FB_DISPMODE_ZOOM2 + 2;
      if (mode == FB_DISPMODE_ZOOM9) p->zoom_scale = 9;
      if (redraw_flag) redraw(c);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigInputSize:
      g_input_scr_width = word(config, 0);
      g_input_scr_height = word(config, 1);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigPanScan:
      p->display_mode = FB_DISPMODE_PANSCAN;
      p->pan_direction = word(config, 0);
      g_fbsink_zoom.first_panscan_cmd = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigCropWidth: p->horizontal_crop = word(config, 0); return OMX_ErrorNone;
    case OMX_IndexVendorConfigCropHeight: p->vertical_crop = word(config, 0); return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockScale:
      p->timestamp_multiplier = (int32_t)word(config, 0);
      // Raised after the multiplier is stored. Both are atomics, so a buffer thread that sees the
      // flag also sees the new multiplier.
      g_check_slow_sync = 1;
      // The next frame's time becomes the clock's video reference; only a running buffer
      // thread clears the flag.
      while (g_check_slow_sync && p->state == OMX_StateExecuting) usleep(10000);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigSoftwareDecoder: p->software_decoder = word(config, 0); return OMX_ErrorNone;
    case OMX_IndexVendorMeasureStart:
      // The prefix is bounded by the name and the room "_scaler.txt" needs.
      snprintf(g_name, sizeof g_name, "%.*s", (int)(sizeof g_name - 1), static_cast<const char*>(config));
      g_measure_count = 0;
      // Set last: the name and the count are plain variables, and a thread that sees this atomic
      // become 1 then finds both ready.
      g_measure_start = 1;
      soc_log_info("fbsink -> filename : %s\n", g_name);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigResolutionChanged:
      v->portDef.format.video.nFrameWidth = word(config, 2);
      v->portDef.format.video.nFrameHeight = word(config, 3);
      // The VIQE gets sizes rounded up to a multiple of 16, so 1920x1080 becomes 1920x1088, while
      // the port keeps the exact size. The last argument follows the decoder kind by the same rule
      // as in Initialize, so software_decoder has to be set before this.
      SOC_InitalizeVIQE((word(config, 2) + 15) & ~15u, (word(config, 3) + 15) & ~15u, p->software_decoder ? 0 : 4);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigOutputWindow:
      output_window(c, static_cast<OMX_CONFIG_RECTTYPE*>(config));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigDiscardFrame:
      p->discard = word(config, 0);
      soc_log_info("[OMX_FBDEVSINK]OMX_IndexVendorConfigDiscardFrame :%d  \n", int(p->discard));
      return OMX_ErrorNone;
    case 0x7F000046:
    // Accepted without effect: the record is not read and the base component is not asked.
    case 0x7F00004D:
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigScanFrameDone: p->scan_report = word(config, 0); return OMX_ErrorNone;
    case OMX_IndexVendorConfigSyncRequestMode: p->time_request_mode = 1; return OMX_ErrorNone;
    default:
      return omx_base_component_SetConfig(component, index, config);
  }
}

OMX_ERRORTYPE omx_fbdev_sink_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message) {
  omx_fbdev_sink_component_Private* p = sink_of(component);
  // Taken before the base handler runs, because that handler may change p->state and the checks
  // below need the state the command started from.
  OMX_STATETYPE before = p->state;
  bool to_state = message->type == OMX_CommandStateSet;
  if (to_state && message->param == OMX_StateExecuting && before == OMX_StateIdle) {
    // Opens the display while the component is still Idle, so a failure can stop the transition
    // before the base handler sees it. Leaving Pause for Executing does not come here, as the
    // display stayed open.
    OMX_ERRORTYPE err = omx_fbdev_sink_component_Initialize(component);
    if (err != OMX_ErrorNone) {
      soc_log_error("In %s Video Sink Init Failed Error=%x\n", __func__, unsigned(err));
      // The engine waits for the state change: tell it, and stay Idle.
      omx_base_component_report(p, OMX_EventError, err, 0, nullptr);
      return err;
    }
  }
  OMX_ERRORTYPE err = omx_base_component_MessageHandler(component, message);
  if (to_state && message->param == OMX_StateIdle &&
      ((before == OMX_StateExecuting && p->state == OMX_StateIdle) || before == OMX_StatePause)) {
    // Runs after the base handler, so the display is still there while that handler deals with the
    // move to Idle. Both Executing and Pause lead here.
    OMX_ERRORTYPE e = omx_fbdev_sink_component_Deinit(component);
    if (e != OMX_ErrorNone) soc_log_error("In %s Video Sink Deinit Failed Error=%x\n", __func__, unsigned(e));
    return e;
  }
  return err;
}
