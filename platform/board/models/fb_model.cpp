// The LCD controller's three layers "/dev/fb0" (video) and "/dev/fb1", "/dev/fb2" (GUI): the
// standard screen-information requests over an 800x480 panel and mappable layer memory. Each
// layer's memory and screen information are files under the device root, so every process of
// the device (and the panel viewer) sees the same layers. A mapping longer than a layer's
// memory fails.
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

namespace {

struct fb_layer {
  const char* device;
  const char* name;      // files board/<name>.mem and board/<name>.var
  size_t memory;         // bytes of layer memory
  uint32_t bits_per_pixel;
};

constexpr fb_layer conLayers[BOARD_FB_LAYERS] = {
    {"/dev/fb0", "fb0", BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 4, 16},
    {"/dev/fb1", "fb1", BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2, 16},
    {"/dev/fb2", "fb2", BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2, 16},
};

// Descriptors this process holds on a layer, so that ioctl and mmap know which one.
std::mutex g_fb_lock;
int g_fb_fd_layer[1024];  // layer + 1 by descriptor, 0 for none

int layer_of_device(const char* path) {
  for (int i = 0; i < BOARD_FB_LAYERS; ++i)
    if (strcmp(path, conLayers[i].device) == 0) return i;
  return -1;
}

bool layer_file(int layer, const char* ext, char* out, size_t len) {
  char rel[64];
  snprintf(rel, sizeof rel, "board/%s.%s", conLayers[layer].name, ext);
  return snprintf(out, len, "%s/%s", board_root(), rel) < (int)len && *board_root();
}

fb_var_screeninfo default_var(int layer) {
  fb_var_screeninfo var{};
  var.xres = var.xres_virtual = BOARD_FB_WIDTH;
  var.yres = var.yres_virtual = BOARD_FB_HEIGHT;
  var.bits_per_pixel = conLayers[layer].bits_per_pixel;
  return var;
}

// Reads (or, with put, writes) the layer's screen information under the file's lock.
int layer_var(int layer, fb_var_screeninfo* var, bool put) {
  char path[PATH_MAX];
  if (!layer_file(layer, "var", path, sizeof path)) return -1;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX);
  int r = 0;
  if (put) {
    r = pwrite(fd, var, sizeof *var, 0) == (ssize_t)sizeof *var ? 0 : -1;
  } else if (pread(fd, var, sizeof *var, 0) != (ssize_t)sizeof *var) {
    *var = default_var(layer);
  }
  flock(fd, LOCK_UN);
  close(fd);
  return r;
}

int fb_open(const char* path, int flags) {
  int layer = layer_of_device(path);
  char file[PATH_MAX];
  if (layer < 0 || !layer_file(layer, "mem", file, sizeof file)) {
    errno = ENOENT;
    return -1;
  }
  int fd = open(file, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || ((size_t)st.st_size < conLayers[layer].memory && ftruncate(fd, conLayers[layer].memory) != 0)) {
    close(fd);
    return -1;
  }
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

int fb_ioctl(int fd, unsigned long request, void* arg) {
  int layer = fd_layer(fd);
  if (layer < 0 || !arg) {
    errno = EINVAL;
    return -1;
  }
  switch (request) {
    case FBIOGET_VSCREENINFO:
      return layer_var(layer, static_cast<fb_var_screeninfo*>(arg), false);
    case FBIOPUT_VSCREENINFO: {
      fb_var_screeninfo* var = static_cast<fb_var_screeninfo*>(arg);
      uint64_t bytes = (uint64_t)var->xres_virtual * var->yres_virtual * var->bits_per_pixel / 8;
      if (var->xres == 0 || var->yres == 0 || var->xres > var->xres_virtual || var->yres > var->yres_virtual ||
          bytes > conLayers[layer].memory) {
        errno = EINVAL;
        return -1;
      }
      return layer_var(layer, var, true);
    }
    case FBIOGET_FSCREENINFO: {
      fb_var_screeninfo var;
      layer_var(layer, &var, false);
      fb_fix_screeninfo* fix = static_cast<fb_fix_screeninfo*>(arg);
      *fix = fb_fix_screeninfo{};
      snprintf(fix->id, sizeof fix->id, "%s", conLayers[layer].name);
      fix->smem_len = (uint32_t)conLayers[layer].memory;
      fix->line_length = var.xres_virtual * var.bits_per_pixel / 8;
      fix->type = FB_TYPE_PACKED_PIXELS;
      fix->visual = FB_VISUAL_TRUECOLOR;
      return 0;
    }
    default:
      errno = ENOTTY;
      return -1;
  }
}

// A mapping stays within the layer's memory.
int fb_map_check(int fd, size_t len, off_t offset) {
  int layer = fd_layer(fd);
  if (layer < 0 || offset < 0 || (uint64_t)offset + len > conLayers[layer].memory) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

constexpr board_model conFbModel = {"/dev/fb*", fb_open, fb_ioctl, fb_close, nullptr, nullptr};
BOARD_MODEL(conFbModel)
__attribute__((constructor)) void fb_map_check_register() { board_model_set_map_check(&conFbModel, fb_map_check); }

}  // namespace

size_t board_fb_memory_size(int layer) { return layer >= 0 && layer < BOARD_FB_LAYERS ? conLayers[layer].memory : 0; }

int board_fb_memory_path(int layer, char* out, size_t len) {
  return layer >= 0 && layer < BOARD_FB_LAYERS && layer_file(layer, "mem", out, len) ? 0 : -1;
}
