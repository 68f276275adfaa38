// HDMI transmitter model: "/dev/hdmi". Video requests carry type 'h', audio requests type 'a';
// one descriptor serves both. The whole 32-bit request code is decoded (direction, size, type,
// number), since several requests share a number. The model keeps every value it is given and
// the run state (start sets it, stop clears it); each request is appended to board/hdmi.log.
// While it runs, the LCD controller's HDMI picture has the size of the programmed timing.
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "../board_internal.h"
#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"

namespace {

std::mutex g_hdmi_lock;
board_hdmi_state g_hdmi{};
int32_t g_audio[16];        // 'a' words by number
int32_t g_audio_words[3];   // the three words of 'a' 5
int32_t g_tx_audio[16];     // 'h' audio words by number (packet type, rate, channels)

std::string root_file(const char* rel) {
  char path[PATH_MAX];
  return board_root_path(rel, path, sizeof path) == 0 ? path : "";
}

bool request_fails(unsigned long request) {
  char code[24];
  snprintf(code, sizeof code, "%lx", request);
  return board_knob_has("hdmi", "fail", code);
}

void log_request(unsigned long request, const void* arg) {
  std::string path = root_file("board/hdmi.log");
  FILE* f = path.empty() ? nullptr : __real_fopen(path.c_str(), "a");
  if (!f) return;
  fprintf(f, "%08lx", request);
  size_t size = _IOC_SIZE(request);
  if ((_IOC_DIR(request) & _IOC_WRITE) && arg) {
    if (size == 1) {
      fprintf(f, " %u", *static_cast<const uint8_t*>(arg));
    } else {
      const int32_t* w = static_cast<const int32_t*>(arg);
      for (size_t i = 0; i < size / 4; ++i) fprintf(f, " %d", w[i]);
    }
  }
  fputc('\n', f);
  __real_fclose(f);
}

int hdmi_present(const char*) { return board_knob_on("hdmi", "missing") ? 0 : 1; }

int hdmi_open(const char*, int) {
  if (!hdmi_present(nullptr)) {
    errno = ENOENT;
    return -1;
  }
  return eventfd(0, EFD_CLOEXEC);
}

template <typename T>
T value(const void* arg) {
  T v;
  memcpy(&v, arg, sizeof v);
  return v;
}

template <typename T>
void put(void* arg, T v) {
  memcpy(arg, &v, sizeof v);
}

// The picture the sink shows: the active raster of the timing record while running (a
// pixel-repeated format carries 720 pixels a line).
void show_picture(const board_hdmi_state& s) {
  const uint32_t* t = s.timing;
  uint32_t width = (t[2] >> 12 & 0xFFF) - t[0];
  uint32_t field_lines = t[1] & 0x7FF, blank = t[1] >> 11 & 0x7FF;
  uint32_t height = field_lines - blank;
  if (t[5] >> 16 & 0xFF) height = (t[2] & 0xFFF) - blank - ((t[7] & 0x7FF) - field_lines);  // both fields
  if (t[5] >> 24 & 0xFF) width = 720;
  board_lcdc_set_hdmi(s.running != 0, s.running ? width : 0, s.running ? height : 0);
}

int video_request(unsigned long request, void* arg) {
  unsigned nr = _IOC_NR(request), dir = _IOC_DIR(request);
  board_hdmi_state& s = g_hdmi;
  if (dir == _IOC_NONE) {
    switch (nr) {
      case 0x00: s.running = 1; show_picture(s); return 0;
      case 0x01: s.running = 0; show_picture(s); return 0;
      case 0x08: return 0;  // before a packet type of 0
    }
  } else if (dir == _IOC_WRITE) {
    int32_t v = _IOC_SIZE(request) >= 4 ? value<int32_t>(arg) : value<uint8_t>(arg);
    switch (nr) {
      case 0x00: s.color_space = v; return 0;
      case 0x01: s.color_depth = v; return 0;
      case 0x02: s.mode = v; return 0;
      case 0x03: memcpy(s.timing, arg, sizeof s.timing); return 0;
      case 0x04: s.blue_screen = (uint8_t)v; return 0;
      case 0x05: s.pixel_limit = v; return 0;
      case 0x06: s.av_mute = (uint8_t)v; return 0;
      case 0x07: case 0x08: case 0x09: g_tx_audio[nr] = v; return 0;
      case 0x0A: s.speaker_allocation = v; return 0;
      case 0x0E: put<int32_t>(arg, g_tx_audio[0x07]); return 0;  // filled by the driver
      case 0x13: s.audio_enable = (uint8_t)v; return 0;
      case 0x14: s.aspect = v; return 0;
      case 0x15: s.format = v; return 0;
      case 0x1E: memcpy(s.lcdc, arg, sizeof s.lcdc); return 0;
      case 0x1F: s.power = v; return 0;
    }
  } else if (dir == _IOC_READ) {
    switch (nr) {
      case 0x00: put<uint8_t>(arg, board_hdmi_phy_ready() ? 1 : 0); return 0;
      case 0x08: {
        int32_t rec[6] = {s.mode, s.format, s.color_space, s.color_depth, 0, s.aspect};
        memcpy(arg, rec, sizeof rec);
        return 0;
      }
      case 0x09: put<int32_t>(arg, s.running); return 0;
      case 0x0A: put<int32_t>(arg, s.pixel_limit); return 0;
      case 0x0B: put<int32_t>(arg, s.speaker_allocation); return 0;
      case 0x0C: put<int32_t>(arg, g_tx_audio[0x09]); return 0;
      case 0x0D: put<int32_t>(arg, g_tx_audio[0x08]); return 0;
      case 0x1F: put<int32_t>(arg, s.power); return 0;
    }
  }
  errno = ENOTTY;
  return -1;
}

int audio_request(unsigned long request, void* arg) {
  unsigned nr = _IOC_NR(request), dir = _IOC_DIR(request);
  if (nr > 8) {
    errno = ENOTTY;
    return -1;
  }
  if (dir == _IOC_NONE) return 0;  // 0x6100 and 0x6102: set-up steps
  if (nr == 5) {
    if (dir == _IOC_WRITE) memcpy(g_audio_words, arg, sizeof g_audio_words);
    else memcpy(arg, g_audio_words, sizeof g_audio_words);
    return 0;
  }
  if (dir == _IOC_WRITE) g_audio[nr] = value<int32_t>(arg);
  else put<int32_t>(arg, g_audio[nr]);
  return 0;
}

int hdmi_ioctl(int, unsigned long request, void* arg) {
  unsigned type = _IOC_TYPE(request);
  size_t size = _IOC_SIZE(request);
  std::lock_guard<std::mutex> guard(g_hdmi_lock);
  log_request(request, arg);
  if ((type != 'h' && type != 'a') || (size && !arg)) {
    errno = type == 'h' || type == 'a' ? EFAULT : ENOTTY;
    return -1;
  }
  if (request_fails(request)) {
    errno = EIO;
    return -1;
  }
  return type == 'h' ? video_request(request, arg) : audio_request(request, arg);
}

constexpr board_model con_hdmi = {"/dev/hdmi", hdmi_open, hdmi_ioctl, nullptr, hdmi_present, nullptr};
BOARD_MODEL(con_hdmi)

}  // namespace

board_hdmi_state board_hdmi_get() {
  std::lock_guard<std::mutex> guard(g_hdmi_lock);
  return g_hdmi;
}
