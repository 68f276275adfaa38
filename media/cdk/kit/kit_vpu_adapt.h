// Turns the layouts the container fronts hand the hardware decoder for VC-1 and RealVideo back
// into what libavcodec decodes: the sequence header as codec extra data, bare frames.
#pragma once

#include <cstdint>

struct kit_adapt_t {
  uint8_t* extra;  // codec extra data (av_malloc'd, padded), null when none
  int extra_len;
  uint32_t fourcc;  // the variant: WMV3 or WVC1, RV30 or RV40
  int32_t width, height;  // from the stream's own layer, 0 when it has none
  uint8_t* unit;  // a rebuilt RealVideo unit
  int unit_cap;
};

// Reads the first unit of a VC-1 or RealVideo stream; 0, or -1 when it is not in the layout.
int kit_adapt_seq(kit_adapt_t* a, int codec, const uint8_t* data, int len);
// The decoder's bytes of one unit; false when the unit is not in the layout.
bool kit_adapt_unit(kit_adapt_t* a, int codec, const uint8_t* data, int len, const uint8_t** out, int* out_len);
void kit_adapt_free(kit_adapt_t* a);
