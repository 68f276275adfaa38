// Stepping the picture ring and its prefetch.
#include "picture_ring.h"

#include <string_view>

#include "zarnof/zarnof.h"

namespace {

// Moves a five-slot window along the play list. A step moves the list and the current slot
// together and marks the slot that now lies two away in that direction as waiting, or empty if the
// list has no entry there. PatrolSurface later turns waiting slots into decodes, so surface state
// is what links the two. Refusals are settled before the ring changes.
bool is_gif(const PictureSurface* s) { return s->codec == PICTURE_CODEC_GIF; }

bool busy(const PictureSurface* s) { return s->state == PICTURE_DECODING || s->state == PICTURE_WAITING; }

int slot_of(const PictureRing* ring, int offset) {
  // The remainder of a negative number is negative in C++, so it is taken twice: current 0 and
  // offset -2 give -2, then 3.
  return ((ring->current + offset) % PICTURE_RING_SLOTS + PICTURE_RING_SLOTS) % PICTURE_RING_SLOTS;
}

// During a show of 2 to 4 files the next entry (wrapping) may already sit in another slot.
int slot_holding(const PictureRing* ring, const char16_t* file) {
  for (int i = 0; i < PICTURE_RING_SLOTS; ++i) {
    const PictureSurface* s = ring->slots[i];
    if (i != ring->current && s->state != PICTURE_EMPTY && std::u16string_view(s->file) == file) return i;
  }
  return -1;
}

void start(PictureRing* ring, int slot, const char16_t* file) {
  ring->decoding = slot;
  ring->decoder.decode(file, ring->slots[slot]);
}

}  // namespace

PictureSurface* picture_ring_at(PictureRing* ring, int offset) { return ring->slots[slot_of(ring, offset)]; }

PictureSurface* SetCurrentSurface(PictureRing* ring, int direction) {
  PictureSurface* cur = picture_ring_at(ring, 0);
  if (direction == 0) return cur->state != PICTURE_EMPTY ? cur : nullptr;
  if (direction < 0) {
    PictureSurface* target = picture_ring_at(ring, 4);
    // A target still waiting or decoding blocks the step, except when the picture being left is a
    // GIF.
    if (target->state == PICTURE_EMPTY || (busy(target) && !is_gif(cur))) return nullptr;
    if (!player_list_prev(nullptr, FALSE)) return nullptr;
    // Offset 2 is still counted from the old current slot. From slot 0 the ring goes to slot 4,
    // and slot 2 becomes its second previous, since 4 + 3 wraps to 2.
    picture_ring_at(ring, 2)->state = player_list_near(nullptr, -2, FALSE) ? PICTURE_WAITING : PICTURE_EMPTY;
    ring->current = slot_of(ring, 4);
    return target;
  }
  int slot = slot_of(ring, 1);
  PictureSurface* target = ring->slots[slot];
  if (target->state == PICTURE_EMPTY) {
    // With 2 to 4 files the ring has more slots than the list has entries, so the show may jump to
    // a slot that already holds the next file instead of stepping by one.
    if (!ring->slideshow || ring->files < 2 || ring->files > 4) return nullptr;
    LPCWSTR next = player_list_near(nullptr, 1, TRUE);
    slot = next ? slot_holding(ring, next) : -1;
    if (slot < 0) return nullptr;
    target = ring->slots[slot];
    if (busy(target) && !is_gif(cur)) return nullptr;
    player_list_next(nullptr, TRUE);
    ring->current = slot;
    return target;
  }
  if (busy(target) && !is_gif(cur)) return nullptr;
  if (!player_list_next(nullptr, ring->slideshow ? TRUE : FALSE)) return nullptr;
  ring->current = slot;
  picture_ring_at(ring, 2)->state =
      player_list_near(nullptr, 2, ring->slideshow ? TRUE : FALSE) ? PICTURE_WAITING : PICTURE_EMPTY;
  return target;
}

bool PatrolSurface(PictureRing* ring, bool first) {
  WCHAR file[MAX_PATH];
  if (first) {
    if (!player_list_get_current(file)) return false;
    PictureSurface* cur = picture_ring_at(ring, 0);
    // A current GIF is started again even when it is already decoded.
    if (cur->state == PICTURE_WAITING || (cur->state == PICTURE_DECODED && is_gif(cur))) {
      start(ring, ring->current, file);
      return true;
    }
  }
  // Nearest first, forward before back: +1, -1, +2, -2. Only forward looks may wrap, and only
  // during a show.
  for (int d = 1; d <= 2; ++d)
    for (int sign : {1, -1}) {
      int slot = slot_of(ring, sign * d);
      PictureSurface* s = ring->slots[slot];
      if (s->state != PICTURE_WAITING) continue;
      bool wrap = sign > 0 && ring->slideshow;
      if (!player_list_near(file, sign * d, wrap ? TRUE : FALSE) || !file[0]) {
        s->state = PICTURE_EMPTY;
        continue;
      }
      // With the decoder busy the slot stays waiting, and true tells the caller that work is
      // pending.
      if (ring->decoder.idle()) start(ring, slot, file);
      return true;
    }
  return false;
}

void RecoveryAllSurfaceOpertion(PictureRing* ring) {
  for (PictureSurface* s : ring->slots) {
    s->x = s->y = 0;
    s->angle = 0;
    s->zoom = 100;
    s->slide_clock_started = 0;
  }
}
