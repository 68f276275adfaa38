// Following the playing position: the current entry, seeking, and what to show.
#include <cstdio>

#include "video_subtitle.h"

namespace {

// Upper bound on the rounds of one SubtitleTimer call, so entries that send it back and forth
// cannot hang the player.
constexpr int conTimerMaxSteps = 3000;
constexpr int conTimerMaxForward = 20;

bool list_is_empty(SubtitleClass* store) {
  return store->head.first == subtitle_list_end(store) || store->head.first == nullptr;
}

// Returns 1 only on the change to cleared, so the caller erases once; later calls return 0 and
// leave the outputs untouched.
int report_clear(SubtitleClass* store, char16_t** text, int32_t* length) {
  if (store->paintState == SUBTITLE_PAINT_CLEARED) return 0;
  store->paintState = SUBTITLE_PAINT_CLEARED;
  *text = nullptr;
  *length = 0;
  return 1;
}

}  // namespace

// Starts the walk from the current, first or last entry, whichever is likely nearest. With the
// current start at 60000 and the last at 100000, a time from 80000 on starts at the last entry and
// one below 30000 at the first.
int SubtitleSeek(uint32_t ms) {
  SubtitleClass* store = &g_SubtitleClass;
  if (!store->loaded || list_is_empty(store)) return 0;
  SubtitleEntry* end = subtitle_list_end(store);
  SubtitleEntry* e = store->current ? store->current : store->head.first;
  store->current = e;
  uint32_t a = e->start;
  store->paintState = SUBTITLE_PAINT_SEEK;
  store->lastShown = nullptr;
  if (ms >= a) {
    uint32_t b = store->head.last->start;
    if (b < a) {
      printf("end entry time(%d) is letter current(%d) \n", (int)b, (int)a);
      return 0;
    }
    if ((uint64_t)ms >= ((uint64_t)a + b) / 2) e = store->head.last;
  } else if (ms < a / 2) {
    e = store->head.first;
  }
  // In a gap the walk back stops on the entry before it and the walk forward on the entry after
  // it; SubtitleTimer copes with both.
  if (ms < e->start) {
    while (e->prev != end && e->start > ms) e = e->prev;
  } else if (ms > e->end) {
    while (e->next != end && e->end <= ms) e = e->next;
  }
  store->current = e;
  return 1;
}

int SubtitleTimer(uint32_t ms, char16_t** text, int32_t* length) {
  SubtitleClass* store = &g_SubtitleClass;
  if (!store->loaded || list_is_empty(store)) return 0;
  SubtitleEntry* end = subtitle_list_end(store);
  if (!store->current) store->current = store->head.first;
  int forward = 0;
  for (int step = 0; step < conTimerMaxSteps; ++step) {
    SubtitleEntry* e = store->current;
    if (ms < e->start) {
      // Before this entry but past the previous one's end is a gap, so nothing is shown and the
      // current entry stays.
      if (e->prev == end || ms >= e->prev->end) return report_clear(store, text, length);
      printf("SubtitleSeek time=%d (back)\n", (int)ms);
      if (!SubtitleSeek(ms)) return 0;
      continue;
    }
    if (ms < e->end) {
      if (store->lastShown == e && store->paintState == SUBTITLE_PAINT_SHOWN) return 0;
      store->paintState = SUBTITLE_PAINT_SHOWN;
      store->lastShown = e;
      *text = e->text;
      *length = e->length;
      return 1;
    }
    if (e->next == end) return report_clear(store, text, length);
    if (++forward > conTimerMaxForward) {
      printf("SubtitleSeek time=%d (forward)\n", (int)ms);
      if (!SubtitleSeek(ms)) return 0;
      forward = 0;
      continue;
    }
    store->current = e->next;
  }
  return 0;
}

// Reads the current entry without moving it or touching the paint state, so it relies on an
// earlier SubtitleTimer or SubtitleSeek having placed it.
int SubtitleGetCurrentLines(uint32_t ms, char16_t** text, int32_t* length) {
  SubtitleClass* store = &g_SubtitleClass;
  SubtitleEntry* e = store->current;
  if (!store->loaded || !e || list_is_empty(store)) return 0;
  if (e->start <= ms && ms <= e->end && e->length > 0) {
    *text = e->text;
    *length = e->length;
    return 1;
  }
  return 0;
}
