// The decoder state record and its initialisation: the two GUI layers are blanked so that the
// video layer shows through, and the first engine context is made.
#include "soc_video_dec.h"

#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "soc_video_omx.h"

// Holds one process-wide record of the current video and gives access to it through plain getters
// and setters without locking. Initialisation zeroes the GUI layers, then the record, creates the
// engine context and sets the state last. The name and path getters hand out the record's own
// buffers, so text written through them is lost at the next initialisation or deinitialisation.
SOC_Video_Dec g_SOC_Video_Dec;

namespace {

constexpr const char* conGuiLayers[] = {"/dev/fb1", "/dev/fb2"};
// A 1280x720 layer therefore clears 1843200 bytes.
constexpr size_t conGuiBytesPerPixel = 2;

// The video layer's visible size; false when it cannot be read.
bool video_layer_size(uint32_t* width, uint32_t* height) {
  int fd = open("/dev/fb0", O_RDWR);
  // The outputs stay unset on this path, so the caller must test the result before reading them.
  if (fd < 0) return false;
  fb_var_screeninfo var{};
  bool ok = ioctl(fd, FBIOGET_VSCREENINFO, &var) == 0;
  close(fd);
  *width = var.xres;
  *height = var.yres;
  return ok;
}

void gui_layer_clear(const char* device, size_t bytes) {
  int fd = open(device, O_RDWR);
  if (fd < 0) return;
  // The mapping is shared so that the zeroes reach the framebuffer; a private one would change
  // only this process's copy.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p != MAP_FAILED) {
    memset(p, 0, bytes);
    munmap(p, bytes);
  }
  close(fd);
}

void video_dec_clear() {
  // Zeroes the thumbnail pointers too, without freeing what they point to.
  memset(static_cast<void*>(&g_SOC_Video_Dec), 0, sizeof g_SOC_Video_Dec);
}

}  // namespace

void SOC_Video_Dec_Init() {
  uint32_t width, height;
  // The size is read only after success. A failed read or a zero dimension skips the blanking, and
  // the rest of the initialisation still runs.
  if (video_layer_size(&width, &height) && width && height)
    for (const char* layer : conGuiLayers) gui_layer_clear(layer, (size_t)width * height * conGuiBytesPerPixel);
  video_dec_clear();
  g_SOC_Video_Dec.spdif_mode = 0;
  soc_video_omx_socdec_initialize();
  SOC_Video_Dec_Init_AB_Repeat();
  // Has to follow the clearing, which leaves the state at 0, the value for ended.
  g_SOC_Video_Dec.state = 2;
}

void SOC_Video_Dec_Deinit() {
  video_dec_clear();
  soc_video_omx_socdec_deinitialize();
}

void SOC_Video_Dec_Set_State(int state) { g_SOC_Video_Dec.state = state; }
int SOC_Video_Dec_Get_State() { return g_SOC_Video_Dec.state; }
void SOC_Video_Dec_Set_Codec(int codec) { g_SOC_Video_Dec.codec = codec; }
int SOC_Video_Dec_Get_Codec() { return g_SOC_Video_Dec.codec; }
// Points into the record: a writer has 1024 bytes here and 4096 for the path, terminator included.
char* SOC_Video_Dec_Get_Name() { return g_SOC_Video_Dec.name; }
char* SOC_Video_Dec_Get_Path() { return g_SOC_Video_Dec.path; }
void SOC_Video_Dec_Set_Index(int index) { g_SOC_Video_Dec.index = index; }
int SOC_Video_Dec_Get_Index() { return g_SOC_Video_Dec.index; }
void SOC_Video_Dec_Set_Total_Track(int total) { g_SOC_Video_Dec.total_track = total; }
int SOC_Video_Dec_Get_Total_Track() { return g_SOC_Video_Dec.total_track; }

void SOC_Video_Dec_Set_Image_Size(int width, int height) {
  g_SOC_Video_Dec.image_width = width;
  g_SOC_Video_Dec.image_height = height;
}

void SOC_Video_Dec_Get_Image_Size(int* width, int* height) {
  *width = g_SOC_Video_Dec.image_width;
  *height = g_SOC_Video_Dec.image_height;
}

void SOC_Video_Dec_Set_Thumb_Size(int width, int height) {
  g_SOC_Video_Dec.thumb_width = width;
  g_SOC_Video_Dec.thumb_height = height;
}

void SOC_Video_Dec_Get_Thumb_Size(int* width, int* height) {
  *width = g_SOC_Video_Dec.thumb_width;
  *height = g_SOC_Video_Dec.thumb_height;
}

void SOC_Video_Dec_Set_Thumb_Buffer(void* buffer) { g_SOC_Video_Dec.thumb_buffer = buffer; }
void* SOC_Video_Dec_Get_Thumb_Buffer() { return g_SOC_Video_Dec.thumb_buffer; }
int32_t* SOC_Video_Dec_Get_Thumb_Time() { return g_SOC_Video_Dec.thumb_time; }
void SOC_Video_Dec_Set_Thumb_Num(int num) { g_SOC_Video_Dec.thumb_num = num; }
int SOC_Video_Dec_Get_Thumb_Num() { return g_SOC_Video_Dec.thumb_num; }
void SOC_Video_Dec_Set_SpdifMode(int mode) { g_SOC_Video_Dec.spdif_mode = mode; }
int SOC_Video_Dec_Get_SpdifMode() { return g_SOC_Video_Dec.spdif_mode; }

// Touches only the three repeat fields, so it can drop the A-B range without disturbing the rest
// of the record.
void SOC_Video_Dec_Init_AB_Repeat() {
  g_SOC_Video_Dec.ab_repeat = 0;
  g_SOC_Video_Dec.point_a = 0;
  g_SOC_Video_Dec.point_b = 0;
}
