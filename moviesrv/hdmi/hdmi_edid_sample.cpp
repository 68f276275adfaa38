// A built-in EDID of a 1080p HDMI television (block 0 and one CEA-861 extension), for
// bring-up without a sink.
#include <array>

#include "hdmi_ddc.h"

namespace {

constexpr std::array<uint8_t, 256> make_sample() {
  std::array<uint8_t, 256> e{};
  const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  for (int i = 0; i < 8; ++i) e[i] = header[i];
  e[8] = 0x4C;  // maker "SOC"
  e[9] = 0x63;
  e[10] = 0x01;
  e[16] = 1;
  e[17] = 30;
  e[18] = 1;  // version 1.3
  e[19] = 3;
  e[20] = 0x80;  // digital input
  e[21] = 100;
  e[22] = 56;
  e[23] = 120;  // gamma 2.2
  e[35] = 0x20;  // 640x480 at 60 Hz
  for (int i = 38; i < 54; ++i) e[i] = 0x01;  // no standard timings
  // 1920x1080p 60 Hz: 148.5 MHz, 1920 + 280, 1080 + 45, sync 88/44, 4/5, 1600x900 mm.
  const uint8_t dtd[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                           0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
  for (int i = 0; i < 18; ++i) e[54 + i] = dtd[i];
  const uint8_t name[18] = {0, 0, 0, 0xFC, 0, 'S', 'O', 'C', ' ', 'T', 'V', '\n', ' ', ' ', ' ', ' ', ' ', ' '};
  for (int i = 0; i < 18; ++i) e[72 + i] = name[i];
  for (int d : {90, 108}) e[d + 3] = 0x10;  // unused descriptors
  e[126] = 1;
  // CEA-861 extension: video codes 16, 31, 4, 2, 3; LPCM 2 channels; HDMI vendor block.
  const uint8_t ext[] = {0x02, 0x03, 0x18, 0x70, 0x45, 0x90, 0x1F, 0x04, 0x02, 0x03, 0x23, 0x09, 0x07,
                         0x07, 0x83, 0x01, 0x00, 0x00, 0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};
  for (unsigned i = 0; i < sizeof ext; ++i) e[128 + i] = ext[i];
  for (int b = 0; b < 2; ++b) {
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = (uint8_t)(sum + e[b * 128 + i]);
    e[b * 128 + 127] = (uint8_t)(0x100 - sum);
  }
  return e;
}

constexpr std::array<uint8_t, 256> conSample = make_sample();

}  // namespace

const uint8_t EDID_Sample[256] = {
#define B8(i) conSample[i], conSample[i + 1], conSample[i + 2], conSample[i + 3], conSample[i + 4], conSample[i + 5], \
              conSample[i + 6], conSample[i + 7]
#define B64(i) B8(i), B8(i + 8), B8(i + 16), B8(i + 24), B8(i + 32), B8(i + 40), B8(i + 48), B8(i + 56)
    B64(0), B64(64), B64(128), B64(192),
#undef B64
#undef B8
};
