// What a hardware decoder learns from an access unit's headers before it decodes it: whether
// the unit holds a picture, and the picture's type.
#pragma once

#include <cstdint>

struct kit_pic_scan_t {
  bool has_picture;
  bool key;
  int32_t type;  // 0 I, 1 P, 2 B
};
kit_pic_scan_t kit_vpu_pic_scan(int codec, const uint8_t* data, int len);
