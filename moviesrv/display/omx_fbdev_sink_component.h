// "OMX.soc.fbdev.fbdev_sink": the video renderer at the end of the video branch. Port 0 takes
// one frame descriptor per buffer from the video decoder, port 1 is the clock's client port.
// Every frame goes through the VIQE and the scaler into one of two display buffers of the
// video layer, which is then pointed at it; the index of the frame shown before goes back to
// the engine. Module state is process-wide: one renderer per process.
#pragma once

#include <linux/fb.h>

#include <atomic>
#include <cstdint>

#include "omx/omx_base_port_kinds.h"
#include "omx/omx_base_sink.h"
#include "omx_fbdev_sink_geometry.h"
#include "omx/omx_il_video.h"

inline constexpr OMX_U32 FBSINK_VIDEO_PORT = 0;
inline constexpr OMX_U32 FBSINK_CLOCK_PORT = 1;
inline constexpr int FBSINK_MAX_INSTANCES = 2;
inline constexpr uint32_t FBSINK_MEASURE_FRAMES = 1000;
inline constexpr uint32_t FBSINK_DESCRIPTOR_BYTES = 28;  // seven words read from the payload

// The rotation configuration: the standard record and a redraw word.
struct fbdev_rotation_Record {
  OMX_CONFIG_ROTATIONTYPE rotation;
  OMX_U32 nRedraw;
};
static_assert(sizeof(fbdev_rotation_Record) == 20);

struct fbdev_video_port_Record : base_video_port_Record {
  OMX_CONFIG_RECTTYPE omxConfigCrop;
  fbdev_rotation_Record omxConfigRotate;
  OMX_CONFIG_MIRRORTYPE omxConfigMirror;
  OMX_CONFIG_SCALEFACTORTYPE omxConfigScale;
  OMX_CONFIG_POINTTYPE omxConfigOutputPosition;
};

struct omx_fbdev_sink_component_Private : omx_base_sink_Private {
  int fd;
  fb_var_screeninfo vscr_info;
  fb_fix_screeninfo fscr_info;
  uint32_t window_x, window_y;
  uint32_t output_width, output_height;
  uint32_t bits_per_pixel;
  uint32_t line_length;
  int32_t xScale;
  int32_t eState;
  uint32_t frame_length;
  tsem_t* displayReadySem;
  std::atomic<uint32_t> bDisplayOpen;
  uint32_t vertical_crop, horizontal_crop;
  std::atomic<uint32_t> display_mode;
  uint32_t zoom_scale;
  uint32_t pan_direction;
  uint32_t software_decoder;
  uint32_t hdmi_active;
  uint32_t output_generation;  // of the output state last read (soc_output_gen.h); 0 none
  uint32_t output_window_set;
  uint32_t small_picture;
  uint32_t hdmi_width, hdmi_height;
  std::atomic<uint32_t> discard;
  std::atomic<uint32_t> scan_report;
  int32_t key_frame_time;
  int32_t media_time;
  uint32_t time_request_mode;
  std::atomic<int32_t> timestamp_multiplier;
};

// Process-wide state of the module.
extern uint32_t g_input_scr_width, g_input_scr_height;
extern OMX_BUFFERHEADERTYPE g_last_InputBuffer;
extern uint32_t glcd_double_buf_index, glcd_double_buf_address[2], glcd_double_buf_num;
extern uint32_t gLCDC_KernelAddress[3];
extern fb_zoom_state g_fbsink_zoom;  // g_current_ZoomScale, offsets, calculated size, first_panscan_cmd
extern int32_t gprev_frame_index;
extern uint32_t g_first_visit;
extern std::atomic<uint32_t> g_check_slow_sync;
extern std::atomic<uint32_t> g_measure_start;
extern char g_name[512];
extern int64_t gFbsinkFrameMeasure[FBSINK_MEASURE_FRAMES];
extern uint32_t g_measure_count;
extern std::atomic<int> nofbdev_sinkInstance;

OMX_ERRORTYPE omx_fbdev_sink_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_fbdev_sink_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_fbdev_sink_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_fbdev_sink_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message);
OMX_ERRORTYPE omx_fbdev_sink_component_Initialize(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_fbdev_sink_component_Deinit(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_fbdev_sink_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_fbdev_sink_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_fbdev_sink_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_fbdev_sink_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_fbdev_sink_component_port_FlushProcessingBuffers(base_port_Record* port);

void omx_fbdev_sink_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* buffer);
int omx_fbdev_sink_component_ClockPortHandleFunction(omx_fbdev_sink_component_Private* p, OMX_BUFFERHEADERTYPE* buffer);
// Writes "%s_scaler.txt" from the frames measured so far and stops the measure.
void omx_fbdev_sink_write_measure();

OMX_U32 fb_calcStride(OMX_U32 width, OMX_U32 color_format);

// Thumbnail of a frame for the console: scaled through the scaler's work area, then RGB 5:6:5.
void MakeThumbnail(uint32_t src_width, uint32_t src_height, uint32_t thumb_width, uint32_t thumb_height,
                   const uint32_t* descriptor, uint16_t* output, uint32_t planar);

// BT.601 video-range converters (16.16 fixed point).
void Yuv2Rgb(int y, int cb, int cr, uint16_t* out);
void Yuv2Rgb_888(int y, int cb, int cr, uint8_t* out);
void YUV2RGB(uint32_t width, uint32_t height, const uint8_t* planar, uint16_t* out);
void YUV422TORGB565(uint32_t width, uint32_t height, const uint8_t* picture, uint16_t* out);
void YUV422TORGB888(uint32_t width, uint32_t height, const uint8_t* picture, uint8_t* out);
void RGB88_CONVERTER32(const uint8_t* in, uint8_t* out, uint32_t pixels);
void RGB565TORGB888(uint32_t width, uint32_t height, const uint16_t* in, uint8_t* out);

// The HDMI side the renderer asks (the HDMI interface state): 1 while HDMI runs, with its size.
int soc_get_hdmi_resolution(uint32_t* width, uint32_t* height);
void soc_init_hdmi_variables();
