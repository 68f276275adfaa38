// The LCD controller's three layers "/dev/fb0" (video) and "/dev/fb1", "/dev/fb2" (GUI): the
// standard screen-information requests over an 800x480 panel, the controller's own requests
// (layer on/off, alpha, chroma key, format, plane addresses, line offsets, window, controller
// on/off, TV-out) kept as its driver keeps them, and mappable layer memory. A layer's memory is
// a range of physical memory, so its descriptor is the device's "/dev/mem" file mapped at the
// layer's start; the scaler writes there by address. A mapping longer than a layer's memory
// fails. Screen information (board/fbN.var), controller state (board/lcdc.state) and the
// request log (board/lcdc.log) are files under the device root, shared by every process.
// A device started into the firmware update (knob lcdc.boot=update) finds fb0 as the reboot
// leaves it: RGB 5:6:5 over five screens of virtual height, the GUI layers off; FBIOPAN_DISPLAY
// moves a layer's plane to the row yoffset.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "../board_held.h"

namespace {

struct fb_layer {
  const char* device;
  const char* name;
  const char* var;    // board/<var>: the screen information
  uint32_t phys;      // smem_start
  uint32_t memory;    // smem_len
};

// fb0 holds two display buffers 4 MiB apart; fb1 and fb2 each have a 4 MiB slot of which the
// mappable layer is one 800x480 16-bit picture.
constexpr fb_layer conLayers[BOARD_FB_LAYERS] = {
    {"/dev/fb0", "fb0", "fb0.var", BOARD_FB_BASE, 8u << 20},
    {"/dev/fb1", "fb1", "fb1.var", BOARD_FB_BASE + (8u << 20), BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2},
    {"/dev/fb2", "fb2", "fb2.var", BOARD_FB_BASE + (12u << 20), BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2},
};
static_assert(BOARD_FB_BASE + (16u << 20) <= uint64_t{BOARD_FB_BASE} + BOARD_FB_SIZE);

constexpr uint32_t conStateMagic = 0x4C434443;  // "LCDC"
constexpr uint32_t conStateVersion = 2;  // 2: the missing knob left the record
constexpr const char* conStateFile = "lcdc.state";

// Descriptors this process holds on a layer, so that ioctl and mmap know which one.
std::mutex g_fb_lock;
int g_fb_fd_layer[1024];  // layer + 1 by descriptor, 0 for none

int layer_of_device(const char* path) {
  for (int i = 0; i < BOARD_FB_LAYERS; ++i)
    if (strcmp(path, conLayers[i].device) == 0) return i;
  return -1;
}

bool update_boot() {
  char boot[16];
  return board_knob_get("lcdc", "boot", boot, sizeof boot) && strcmp(boot, "update") == 0;
}

fb_var_screeninfo default_var(int layer) {
  fb_var_screeninfo var{};
  var.xres = var.xres_virtual = BOARD_FB_WIDTH;
  var.yres = var.yres_virtual = BOARD_FB_HEIGHT;
  if (layer == 0 && update_boot()) var.yres_virtual = BOARD_FB_UPDATE_SCREENS * BOARD_FB_HEIGHT;
  var.bits_per_pixel = 16;
  return var;
}

// Reads (or, with put, writes) the layer's screen information under the file's lock.
int layer_var(int layer, fb_var_screeninfo* var, bool put) {
  int fd = board_state_lock(conLayers[layer].var);
  if (fd < 0) return -1;
  int r = 0;
  if (put) r = board_state_write(fd, var, sizeof *var);
  else if (board_state_read(fd, var, sizeof *var) != (ssize_t)sizeof *var) *var = default_var(layer);
  board_state_unlock(fd);
  return r;
}

// The controller at power-on: output on, every layer on over the whole panel at its own
// memory, the video layer in 4:2:2, the GUI layers in 5:6:5 with black (0) keyed out so that
// the video shows where they are clear. Started into the update: fb0 in 5:6:5, the GUI layers off.
board_lcdc_state power_on_state() {
  bool update = update_boot();
  board_lcdc_state s{};
  s.magic = conStateMagic;
  s.version = conStateVersion;
  s.controller_on = 1;
  for (int i = 0; i < BOARD_FB_LAYERS; ++i) {
    board_lcdc_layer& l = s.layers[i];
    l.on = !update || i == 0;
    l.format = i == 0 && !update ? LCDC_FORMAT_YCBCR422 : LCDC_FORMAT_RGB565;
    l.planes[0] = l.planes[1] = l.planes[2] = conLayers[i].phys;
    l.stride = 2 * BOARD_FB_WIDTH;
    l.window[2] = BOARD_FB_WIDTH;
    l.window[3] = BOARD_FB_HEIGHT;
    l.chroma_on = i == 0 ? 0 : 1;
    l.alpha = 255;
  }
  return s;
}

bool state_read(int fd, board_lcdc_state* s) {
  if (board_state_read(fd, s, sizeof *s) == (ssize_t)sizeof *s && s->magic == conStateMagic && s->version == conStateVersion)
    return true;
  *s = power_on_state();
  return false;
}

void log_request(int layer, uint32_t request, const uint32_t* args, int count) {
  char line[96];
  int n = snprintf(line, sizeof line, "%d %u", layer, request);
  for (int i = 0; i < 4; ++i) n += snprintf(line + n, sizeof line - n, " %x", i < count ? args[i] : 0u);
  line[n++] = '\n';
  if (*board_root() && board_log_append("board/lcdc.log", line, n) != 0) perror("board: lcdc log");
}

int fb_open(const char* path, int flags) {
  int layer = layer_of_device(path);
  if (layer < 0 || !*board_root()) {
    errno = ENOENT;
    return -1;
  }
  if (board_knob_on("lcdc", "missing")) {
    errno = ENODEV;
    return -1;
  }
  int fd = open("/dev/mem", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fd >= (int)(sizeof g_fb_fd_layer / sizeof g_fb_fd_layer[0])) {
    close(fd);
    errno = EMFILE;
    return -1;
  }
  std::lock_guard<std::mutex> lock(g_fb_lock);
  g_fb_fd_layer[fd] = layer + 1;
  return fd;
}

int fd_layer(int fd) {
  std::lock_guard<std::mutex> lock(g_fb_lock);
  return fd >= 0 && fd < (int)(sizeof g_fb_fd_layer / sizeof g_fb_fd_layer[0]) ? g_fb_fd_layer[fd] - 1 : -1;
}

void fb_close(int fd) {
  std::lock_guard<std::mutex> lock(g_fb_lock);
  if (fd >= 0 && fd < (int)(sizeof g_fb_fd_layer / sizeof g_fb_fd_layer[0])) g_fb_fd_layer[fd] = 0;
}

// Argument words each controller request carries (reads or, for 25, writes).
int request_words(uint32_t request) {
  switch (request) {
    case LCDC_LAYER_ONOFF: case LCDC_ALPHA_ONOFF: case LCDC_ALPHA_VALUE: case LCDC_CHROMA_ONOFF:
    case LCDC_FORMAT: case LCDC_CONTROLLER_ONOFF:
      return 1;
    case LCDC_OFFSETS: return 2;
    case LCDC_CHROMA_A: case LCDC_CHROMA_B: case LCDC_SET_ADDR: case LCDC_GET_ADDR: case LCDC_TV_MODE:
      return 3;
    case LCDC_WINDOW: return 4;
    case LCDC_TV_START: case LCDC_TV_STOP: return 0;
    default: return -1;
  }
}

void apply(board_lcdc_state& s, int layer, uint32_t request, const uint32_t* a) {
  board_lcdc_layer& l = s.layers[layer];
  switch (request) {
    case LCDC_LAYER_ONOFF: l.on = a[0] != 0; break;
    case LCDC_ALPHA_ONOFF: l.alpha_on = a[0] != 0; break;
    case LCDC_ALPHA_VALUE: l.alpha = a[0]; break;
    case LCDC_CHROMA_ONOFF: l.chroma_on = a[0] != 0; break;
    case LCDC_CHROMA_A: memcpy(l.chroma_a, a, sizeof l.chroma_a); break;
    case LCDC_CHROMA_B: memcpy(l.chroma_b, a, sizeof l.chroma_b); break;
    case LCDC_FORMAT: l.format = a[0]; break;
    case LCDC_SET_ADDR: memcpy(l.planes, a, sizeof l.planes); break;
    case LCDC_OFFSETS:
      memcpy(l.offsets, a, sizeof l.offsets);
      l.stride = a[0];
      break;
    case LCDC_WINDOW:
      memcpy(l.window, a, sizeof l.window);
      l.stride = 2 * a[2];
      break;
    case LCDC_CONTROLLER_ONOFF: s.controller_on = a[0] != 0; break;
    case LCDC_TV_MODE: memcpy(s.tv_mode, a, sizeof s.tv_mode); break;
    case LCDC_TV_START: s.tv_on = 1; break;
    case LCDC_TV_STOP: s.tv_on = 0; break;
  }
}

int controller_request(int layer, uint32_t request, void* arg) {
  int words = request_words(request);
  if (words < 0) {
    errno = ENOTTY;
    return -1;
  }
  if (words > 0 && !arg) {
    errno = EFAULT;
    return -1;
  }
  uint32_t a[4] = {};
  if (request != LCDC_GET_ADDR && words > 0) memcpy(a, arg, words * sizeof(uint32_t));
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return -1;
  board_lcdc_state s;
  state_read(fd, &s);
  if (request == LCDC_GET_ADDR) {
    memcpy(a, s.layers[layer].planes, sizeof s.layers[layer].planes);
    memcpy(arg, a, 3 * sizeof(uint32_t));
  } else {
    apply(s, layer, request, a);
  }
  bool ok = board_state_write(fd, &s, sizeof s) == 0;
  board_state_unlock(fd);
  log_request(layer, request, a, words);
  return ok ? 0 : -1;
}

// The pan: the layer shows its memory from row yoffset of the virtual screen.
int pan(int layer, const fb_var_screeninfo* want) {
  fb_var_screeninfo var;
  layer_var(layer, &var, false);
  if (want->xoffset != 0 || uint64_t{want->yoffset} + var.yres > var.yres_virtual) {
    errno = EINVAL;
    return -1;
  }
  var.yoffset = want->yoffset;
  if (layer_var(layer, &var, true) != 0) return -1;
  uint32_t plane = conLayers[layer].phys + want->yoffset * (var.xres_virtual * var.bits_per_pixel / 8);
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return -1;
  board_lcdc_state s;
  state_read(fd, &s);
  s.layers[layer].planes[0] = plane;
  bool ok = board_state_write(fd, &s, sizeof s) == 0;
  board_state_unlock(fd);
  uint32_t logged[1] = {want->yoffset};
  log_request(layer, FBIOPAN_DISPLAY, logged, 1);
  return ok ? 0 : -1;
}

int fb_ioctl(int fd, unsigned long request, void* arg) {
  int layer = fd_layer(fd);
  if (layer < 0) {
    errno = EINVAL;
    return -1;
  }
  if ((long)request == board_knob_long("lcdc", "fail_request", -1)) {
    errno = EIO;
    return -1;
  }
  switch (request) {
    case FBIOPAN_DISPLAY:
      if (!arg) break;
      return pan(layer, static_cast<const fb_var_screeninfo*>(arg));
    case FBIOGET_VSCREENINFO:
      if (!arg) break;
      return layer_var(layer, static_cast<fb_var_screeninfo*>(arg), false);
    case FBIOPUT_VSCREENINFO: {
      if (!arg) break;
      fb_var_screeninfo* var = static_cast<fb_var_screeninfo*>(arg);
      // As a driver's check of the variable information: the virtual size holds the visible one.
      if (var->xres_virtual < var->xres) var->xres_virtual = var->xres;
      if (var->yres_virtual < var->yres) var->yres_virtual = var->yres;
      uint64_t bytes = (uint64_t)var->xres_virtual * var->yres_virtual * var->bits_per_pixel / 8;
      if (var->xres == 0 || var->yres == 0 || bytes > conLayers[layer].memory) {
        errno = EINVAL;
        return -1;
      }
      return layer_var(layer, var, true);
    }
    case FBIOGET_FSCREENINFO: {
      if (!arg) break;
      fb_var_screeninfo var;
      layer_var(layer, &var, false);
      fb_fix_screeninfo* fix = static_cast<fb_fix_screeninfo*>(arg);
      *fix = fb_fix_screeninfo{};
      snprintf(fix->id, sizeof fix->id, "%s", conLayers[layer].name);
      fix->smem_start = conLayers[layer].phys;
      fix->smem_len = conLayers[layer].memory;
      fix->line_length = var.xres_virtual * var.bits_per_pixel / 8;
      fix->type = FB_TYPE_PACKED_PIXELS;
      fix->visual = FB_VISUAL_TRUECOLOR;
      return 0;
    }
    default:
      return controller_request(layer, (uint32_t)request, arg);
  }
  errno = EFAULT;
  return -1;
}

// A mapping stays within the layer's memory.
int fb_map_check(int fd, size_t len, off_t offset) {
  if (board_knob_on("lcdc", "fail_map")) {
    errno = ENOMEM;
    return -1;
  }
  int layer = fd_layer(fd);
  if (layer < 0 || offset < 0 || (uint64_t)offset + len > conLayers[layer].memory) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

off_t fb_map_base(int fd) {
  int layer = fd_layer(fd);
  return layer < 0 ? 0 : (off_t)conLayers[layer].phys;
}

constexpr board_model conFbModel = {"/dev/fb*", fb_open, fb_ioctl, fb_close, nullptr, nullptr};
BOARD_MODEL(conFbModel)
__attribute__((constructor)) void fb_map_check_register() {
  board_model_set_map_check(&conFbModel, fb_map_check);
  board_model_set_map_base(&conFbModel, fb_map_base);
}

}  // namespace

size_t board_fb_memory_size(int layer) { return layer >= 0 && layer < BOARD_FB_LAYERS ? conLayers[layer].memory : 0; }

uint32_t board_fb_phys(int layer) { return layer >= 0 && layer < BOARD_FB_LAYERS ? conLayers[layer].phys : 0; }

int board_fb_memory_path(int layer, char* out, size_t len) {
  return layer >= 0 && layer < BOARD_FB_LAYERS && board_root_path("dev/mem", out, len) == 0 ? 0 : -1;
}

int board_lcdc_get(board_lcdc_state* out) {
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return -1;
  state_read(fd, out);
  board_state_unlock(fd);
  return 0;
}

namespace {

template <typename F>
int state_change(F change) {
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return -1;
  board_lcdc_state s;
  state_read(fd, &s);
  change(s);
  bool ok = board_state_write(fd, &s, sizeof s) == 0;
  board_state_unlock(fd);
  return ok ? 0 : -1;
}

}  // namespace

int board_lcdc_set_hdmi(bool on, uint32_t width, uint32_t height) {
  return state_change([&](board_lcdc_state& s) {
    s.hdmi_on = on;
    s.hdmi_width = width;
    s.hdmi_height = height;
  });
}

int board_lcdc_set_missing(bool missing) { return board_knob_set_on("lcdc", "missing", missing); }

int board_lcdc_boot_update(bool update) {
  int r = board_knob_set("lcdc", "boot", update ? "update" : nullptr);
  // A reboot resets the controller and the layers' screen information.
  for (const char* rel : {"board/lcdc.state", "board/fb0.var", "board/fb1.var", "board/fb2.var"}) {
    char path[PATH_MAX];
    if (board_root_path(rel, path, sizeof path) == 0) unlink(path);
  }
  return r;
}

// Counts a composition's findings (a window off the canvas, a plane outside layer memory).
void board_lcdc_count(uint32_t off_canvas, uint32_t outside) {
  if (!off_canvas && !outside) return;
  if (state_change([&](board_lcdc_state& s) {
        s.window_off_canvas += off_canvas;
        s.plane_outside += outside;
      }) != 0)
    perror("board: lcdc state");
}

size_t board_lcdc_log_read(board_lcdc_request* out, size_t max) {
  char path[PATH_MAX];
  if (board_root_path("board/lcdc.log", path, sizeof path) != 0) return 0;
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  size_t n = 0;
  board_lcdc_request r;
  while (n < max && fscanf(f, "%d %u %x %x %x %x\n", &r.layer, &r.request, &r.args[0], &r.args[1], &r.args[2], &r.args[3]) == 6)
    out[n++] = r;
  fclose(f);
  return n;
}
