// The play-list cursor.
#include "dlg_cursor.h"

#include <cstdlib>
#include <cstring>

#include "consel_string.h"

// The cursor owns a list of names and keeps an index beside it, with -1 for no current name.
// Filling copies nothing back to the caller but the first name, and later reads go through
// ctlPlayListPlayCurrentEx, which turns an index out of range into -1.
CtlPlayListCursor* ctlPlayListOpen(int32_t mode) {
  auto* c = static_cast<CtlPlayListCursor*>(calloc(1, sizeof(CtlPlayListCursor)));
  if (!c) return nullptr;
  c->list = consel_list_open(0);
  if (!c->list) {
    free(c);
    return nullptr;
  }
  // calloc's 0 would name the first row.
  c->index = -1;
  c->mode = mode;
  return c;
}

void ctlPlayListClose(CtlPlayListCursor* c) {
  if (!c) return;
  consel_list_close(c->list);
  free(c);
}

const char16_t* ctlPlayListFill(CtlPlayListCursor* c, const char16_t* names) {
  if (!c) return nullptr;
  consel_list_delall(c->list);
  c->count = 0;
  c->index = -1;
  // Both bounds hold the walk inside the allowed units. "a", NUL, "bc", NUL, NUL gives names at 0
  // and 2, then stops at 5 with a count of 2.
  for (int at = 0; names && at < conCursorNameUnits && names[at];) {
    int len = 0;
    while (at + len < conCursorNameUnits && names[at + len]) ++len;
    if (at + len >= conCursorNameUnits) break;  // a name without its NUL inside the names
    // The size is in bytes and includes the NUL, so a stored name can be read as a string. Only
    // names really added are counted.
    if (consel_list_addnode(c->list, -2, names + at, (len + 1) * 2)) ++c->count;
    at += len + 1;
  }
  if (c->count) c->index = 0;
  return ctlPlayListPlayCurrentEx(c);
}

void ctlPlayListSetCurrent(CtlPlayListCursor* c, int32_t index) {
  if (c) c->index = index >= 0 && index < c->count ? index : 0;
}

void ctlPlayListSetMode(CtlPlayListCursor* c, int32_t mode) {
  if (c) c->mode = mode;
}

int32_t ctlPlayListGetIndex(const CtlPlayListCursor* c) { return c ? c->index : -1; }
int32_t ctlPlayListGetTatol(const CtlPlayListCursor* c) { return c ? c->count : 0; }

const char16_t* ctlPlayListPlayCurrentEx(CtlPlayListCursor* c) {
  if (!c) return nullptr;
  if (c->index < 0 || c->index >= c->count) {
    c->index = -1;
    return nullptr;
  }
  return static_cast<const char16_t*>(consel_list_getnodeptr(c->list, c->index));
}

namespace {

int copy_out(const char16_t* name, char16_t* out) {
  if (!out) return name ? 0 : 1;
  if (!name) {
    out[0] = 0;
    return 1;
  }
  // The length is taken as bytes: 6 means 3 units, and with the NUL 8 bytes are copied. The
  // caller's buffer must have room for that.
  memcpy(out, name, ((size_t)consel_uni_strlen(name) / 2 + 1) * 2);
  return 0;
}

// Steps the index by one in the mode's way; nothing while there is no current name.
const char16_t* step(CtlPlayListCursor* c, int by) {
  if (!c || c->index < 0) return nullptr;
  if (c->mode != CTL_CURSOR_REPEAT) {
    int next = c->index + by;
    // With 3 names, wrapping takes 2 to 0 and, backwards, 0 to 2. Otherwise passing either end
    // gives -1, and further steps do nothing until a fill or ctlPlayListSetCurrent.
    if (next >= c->count) next = c->mode == CTL_CURSOR_WRAP ? 0 : -1;
    else if (next < 0) next = c->mode == CTL_CURSOR_WRAP ? c->count - 1 : -1;
    c->index = next;
  }
  return ctlPlayListPlayCurrentEx(c);
}

}  // namespace

int ctlPlayListPlayCurrent(CtlPlayListCursor* c, char16_t* out) { return copy_out(ctlPlayListPlayCurrentEx(c), out); }
const char16_t* ctlPlayListNextEx(CtlPlayListCursor* c) { return step(c, 1); }
int ctlPlayListNext(CtlPlayListCursor* c, char16_t* out) { return copy_out(step(c, 1), out); }
const char16_t* ctlPlayListPrevEx(CtlPlayListCursor* c) { return step(c, -1); }
int ctlPlayListPrev(CtlPlayListCursor* c, char16_t* out) { return copy_out(step(c, -1), out); }
