#include "cdk/kit/kit_vpu_adapt.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "cdk/cdk_detect.h"
#include "cdk/cdmx_types.h"

namespace {

uint32_t rl32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t rb32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
void wl32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool set_extra(kit_adapt_t* a, const uint8_t* p, int n) {
  av_freep(&a->extra);
  a->extra_len = 0;
  if (n <= 0) return true;
  a->extra = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!a->extra) return false;
  std::memcpy(a->extra, p, static_cast<size_t>(n));
  a->extra_len = n;
  return true;
}

// Simple/main profile: a 40-byte layer around the header on the first frame (0xC5000000, the
// header's length, the header, height, width, three words, the frame rate, then the frame's
// own length | key flag and time stamp), an 8-byte layer (length, time stamp) on the others.
bool vc1_first_layer(const uint8_t* d, int len) { return len >= 8 && rl32(d) == 0xC5000000u; }
int vc1_sp_head(const uint8_t* d, int len) {
  if (!vc1_first_layer(d, len)) return len >= 8 && rl32(d) == static_cast<uint32_t>(len - 8) ? 8 : -1;
  uint32_t hl = rl32(d + 4);
  if (hl > static_cast<uint32_t>(len) || 40 + static_cast<int64_t>(hl) > len) return -1;
  int head = 40 + static_cast<int>(hl);
  return (rl32(d + 8 + hl + 24) & 0x7FFFFFFFu) == static_cast<uint32_t>(len - head) ? head : -1;
}

bool start_code(const uint8_t* d, int len, int i) { return i + 4 <= len && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1; }

// Advanced profile: the first frame opens with the sequence header (0x0F) and its entry point
// (0x0E); they become the extra data, the frame decodes as it is.
int vc1_ap_seq(kit_adapt_t* a, const uint8_t* d, int len) {
  if (!start_code(d, len, 0) || d[3] != 0x0F) return -1;
  int end = 4;
  while (end < len && !(start_code(d, len, end) && d[end + 3] != 0x0F && d[end + 3] != 0x0E)) ++end;
  a->fourcc = cdk_fourcc("WVC1");
  return set_extra(a, d, end) ? 0 : -1;
}

// RealVideo: optional header, then BE32 payload length, 12 zero bytes, BE32 slice count n,
// n pairs of BE32 words, the payload. The decoder's layout: n - 1 in one byte, the pairs as
// LE32, the payload.
int rv_head(const uint8_t* d, int len, int at, uint32_t* n) {
  if (at + 20 > len) return -1;
  for (int i = 4; i < 16; ++i)
    if (d[at + i]) return -1;
  uint32_t pay = rb32(d + at), cnt = rb32(d + at + 16);
  if (cnt < 1 || cnt > 256) return -1;
  if (static_cast<int64_t>(at) + 20 + 8 * int64_t{cnt} + pay != len) return -1;
  *n = cnt;
  return at;
}

int rv_find(const uint8_t* d, int len, uint32_t* n) {
  for (int at = 0; at + 20 <= len && at <= 4096; ++at)
    if (rv_head(d, len, at, n) >= 0) return at;
  return -1;
}

}  // namespace

int kit_adapt_seq(kit_adapt_t* a, int codec, const uint8_t* d, int len) {
  a->fourcc = 0;
  a->width = a->height = 0;
  if (!d || len <= 0) return -1;
  if (codec == STD_VC1) {
    if (!vc1_first_layer(d, len)) return vc1_ap_seq(a, d, len);
    int head = vc1_sp_head(d, len);
    if (head < 0) return -1;
    uint32_t hl = rl32(d + 4);
    a->fourcc = cdk_fourcc("WMV3");
    a->height = static_cast<int32_t>(rl32(d + 8 + hl));
    a->width = static_cast<int32_t>(rl32(d + 12 + hl));
    return set_extra(a, d + 8, static_cast<int>(hl)) ? 0 : -1;
  }
  if (codec != STD_RV) return -1;
  uint32_t n = 0;
  int at = rv_find(d, len, &n);
  if (at < 0) return -1;
  // A RealVideo properties record ("VIDO", the FourCC, width, height ...; the codec's own
  // bytes from 26 on) or the codec's bytes alone.
  const uint8_t* h = d;
  int hl = at;
  a->fourcc = cdk_fourcc("RV40");
  if (hl >= 26 && std::memcmp(h + 4, "VIDO", 4) == 0) {
    if (std::memcmp(h + 8, "RV30", 4) == 0 || std::memcmp(h + 8, "RV20", 4) == 0) a->fourcc = cdk_fourcc("RV30");
    a->width = h[12] << 8 | h[13];
    a->height = h[14] << 8 | h[15];
    h += 26;
    hl -= 26;
  }
  return set_extra(a, h, hl) ? 0 : -1;
}

bool kit_adapt_unit(kit_adapt_t* a, int codec, const uint8_t* d, int len, const uint8_t** out, int* out_len) {
  if (codec == STD_VC1 && a->fourcc == cdk_fourcc("WMV3")) {
    int head = vc1_sp_head(d, len);
    if (head < 0) return false;
    *out = d + head;
    *out_len = len - head;
    return true;
  }
  if (codec == STD_VC1) {
    *out = d;
    *out_len = len;
    return true;
  }
  uint32_t n = 0;
  int at = rv_find(d, len, &n);
  if (at < 0) return false;
  int size = len - at - 20 + 1;
  if (size > a->unit_cap) {
    av_freep(&a->unit);
    a->unit = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(size)));
    a->unit_cap = a->unit ? size : 0;
    if (!a->unit) return false;
  }
  a->unit[0] = static_cast<uint8_t>(n - 1);
  for (uint32_t i = 0; i < 2 * n; ++i) wl32(a->unit + 1 + 4 * i, rb32(d + at + 20 + 4 * i));
  std::memcpy(a->unit + 1 + 8 * n, d + at + 20 + 8 * n, static_cast<size_t>(size) - 1 - 8 * n);
  *out = a->unit;
  *out_len = size;
  return true;
}

void kit_adapt_free(kit_adapt_t* a) {
  av_freep(&a->extra);
  av_freep(&a->unit);
  *a = {};
}
