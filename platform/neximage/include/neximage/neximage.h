// The effect kit's transition between two pictures: step 0 to 14 of a transition drawn into
// an output picture. Pictures are YUV 4:2:0 planar descriptions the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t { NEXIMAGE_FORMAT_YUV420 = 2 };

struct NexImage_Image {
  uint8_t* plane[3];  // Y, Cb, Cr
  int32_t width;
  int32_t height;
  int32_t stride[3];  // Y, Cb, Cr bytes per row
  int32_t format;     // NEXIMAGE_FORMAT_YUV420
};

// The kit's transition types (word 0 of the parameter record).
enum : int32_t {
  NEXIMAGE_NONE = 0,
  NEXIMAGE_BLIND = 1,
  NEXIMAGE_COVER = 2,
  NEXIMAGE_UNCOVER = 3,
  NEXIMAGE_RANDOM = 4,
  NEXIMAGE_FADE_WITH_BLACK = 5,
  NEXIMAGE_OVERLAP = 6,
  NEXIMAGE_WIPE = 7,
  NEXIMAGE_BOX = 8,
  NEXIMAGE_CHECKERBOARD = 9,
  NEXIMAGE_COMB = 10,
  NEXIMAGE_PUSH = 11,
  NEXIMAGE_SPLIT = 12,
  NEXIMAGE_STRIPS = 13,
  NEXIMAGE_WEDGE = 14,
  NEXIMAGE_WHEEL = 15,
  NEXIMAGE_SHAPE = 16,
  NEXIMAGE_NEW_FLASH = 17,
};

inline constexpr int32_t NEXIMAGE_STEPS = 15;
inline constexpr size_t NEXIMAGE_PARAM_WORDS = 7;

// Draws step (0..14) of the transition from past to last into output: at step s the share
// (s + 1) / 15 of last shows, so step 14 is last exactly. The three pictures have one size.
// 0, or -1 (nothing drawn, nothing recorded) for a missing picture or plane, sizes that
// differ, another format or a step outside 0..14.
int NexImage_Transition(NexImage_Image* output, const NexImage_Image* past, const NexImage_Image* last,
                        const int32_t* parameters, int32_t step);

// What the kit was asked, in order (for the tests).
struct NexImage_Call {
  int32_t type;
  int32_t step;
};
size_t NexImage_Call_Count();
NexImage_Call NexImage_Get_Call(size_t index);  // {-1, -1} past the end
void NexImage_Reset_Calls();
