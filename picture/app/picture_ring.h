// The viewer's ring of five decoded pictures kept in step with the platform's play list: the
// current slot c, the next two (c+1, c+2) and the previous two (c+4, c+3); stepping the ring and
// choosing what to decode next, one decode at a time.
#pragma once

#include "picture_surface.h"

inline constexpr int PICTURE_RING_SLOTS = 5;
inline constexpr int PICTURE_CODEC_GIF = 4;

// The decoder as the ring sees it.
struct PictureRingDecoder {
  bool (*idle)();                                              // no decode running
  void (*decode)(const char16_t* file, PictureSurface* into);  // starts one
};

struct PictureRing {
  PictureSurface* slots[PICTURE_RING_SLOTS];
  int current;
  int decoding;   // slot being decoded
  int slideshow;  // forward looks wrap round the list while set
  int files;      // entries in the play list
  PictureRingDecoder decoder;
};

PictureSurface* picture_ring_at(PictureRing* ring, int offset);
// Steps the ring by direction (0, 1 or -1) with the play list; the new current surface, or null
// when refused (then nothing changed).
PictureSurface* SetCurrentSurface(PictureRing* ring, int direction);
// Starts the next decode the ring needs; true when one was started or is pending.
bool PatrolSurface(PictureRing* ring, bool first);
// Resets every surface's view (position, angle, zoom, slide clock).
void RecoveryAllSurfaceOpertion(PictureRing* ring);
