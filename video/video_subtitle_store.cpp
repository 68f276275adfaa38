// The subtitle store: the file's text and the circular list of entries sliced from it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "video_subtitle.h"

// Keeps one block of subtitle text and a doubly linked ring of entries that point into it. The
// store owns both: append takes entries from malloc, and clearing frees them together with the
// text, so an entry's text pointer is good only as long as that block. SubtitleInit must run
// before entries are appended, since it closes the ring on the head.
SubtitleClass g_SubtitleClass;

// The head is the end marker in both directions; it is compared with, never read as an entry.
SubtitleEntry* subtitle_list_end(SubtitleClass* store) {
  return reinterpret_cast<SubtitleEntry*>(&store->head);
}
static SubtitleEntry* list_end(SubtitleClass* store) { return subtitle_list_end(store); }

static void reset_list(SubtitleClass* store) {
  store->head.first = list_end(store);
  store->head.last = list_end(store);
  store->current = nullptr;
  store->lastShown = nullptr;
}

void subtitle_store_clear(SubtitleClass* store) {
  // A zero-filled store has no ring yet, hence the null test; reset_list then leaves it empty and
  // ready for appending.
  if (store->head.first) {
    SubtitleEntry* e = store->head.first;
    while (e && e != list_end(store)) {
      SubtitleEntry* next = e->next;
      free(e);
      e = next;
    }
  }
  free(store->text);
  store->text = nullptr;
  store->textLength = 0;
  store->cursor = nullptr;
  reset_list(store);
}

// Takes ownership of text, which must come from malloc. Entries are left alone, so those cut from
// the old block must be cleared beforehand.
int subtitle_store_set_text(SubtitleClass* store, char16_t* text, int32_t length) {
  free(store->text);
  store->text = text;
  store->textLength = length;
  store->cursor = text;
  return text != nullptr;
}

SubtitleEntry* subtitle_store_append(SubtitleClass* store, uint32_t start, uint32_t end,
                                     char16_t* text, int32_t length) {
  auto* e = static_cast<SubtitleEntry*>(malloc(sizeof(SubtitleEntry)));
  if (!e) {
    printf("malloc(%d bytes) failed \n", (int)sizeof(SubtitleEntry));
    return nullptr;
  }
  e->start = start;
  e->end = end;
  e->text = text;
  e->length = text ? length : 0;
  e->next = list_end(store);
  e->prev = store->head.last;
  if (store->head.last == list_end(store)) store->head.first = e;
  else store->head.last->next = e;
  store->head.last = e;
  return e;
}

int subtitle_store_count(const SubtitleClass* store) {
  int n = 0;
  auto* end = reinterpret_cast<const SubtitleEntry*>(&store->head);
  for (const SubtitleEntry* e = store->head.first; e && e != end; e = e->next) ++n;
  return n;
}

void SubtitleInit() {
  subtitle_store_clear(&g_SubtitleClass);
  g_SubtitleClass.loaded = 0;
  g_SubtitleClass.paintState = SUBTITLE_PAINT_SEEK;
}

void SubtitleDeinit() { SubtitleInit(); }

int SubtitleIsExist() { return (int)g_SubtitleClass.loaded; }
