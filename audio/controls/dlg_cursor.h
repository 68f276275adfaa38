// A play-list cursor over a list of names: the current name and the next and previous by mode.
#pragma once

#include <cstdint>

#include "consel_list.h"

enum : int32_t { CTL_CURSOR_WRAP = 0, CTL_CURSOR_REPEAT = 1, CTL_CURSOR_STOP = 2 };
inline constexpr int conCursorNameUnits = 0xC3000;  // of the names given to a fill

struct CtlPlayListCursor {
  ConselList* list;
  int32_t index;  // -1 when none
  int32_t count;
  int32_t mode;
};

CtlPlayListCursor* ctlPlayListOpen(int32_t mode);
void ctlPlayListClose(CtlPlayListCursor* c);
// Empties the list and appends each NUL-ended name up to an empty one; the current name.
const char16_t* ctlPlayListFill(CtlPlayListCursor* c, const char16_t* names);
void ctlPlayListSetCurrent(CtlPlayListCursor* c, int32_t index);
void ctlPlayListSetMode(CtlPlayListCursor* c, int32_t mode);
int32_t ctlPlayListGetIndex(const CtlPlayListCursor* c);
int32_t ctlPlayListGetTatol(const CtlPlayListCursor* c);
// The current name, or 0 with the index -1 when it is out of range.
const char16_t* ctlPlayListPlayCurrentEx(CtlPlayListCursor* c);
// The current name copied into out (0), or out emptied and the index -1 (1).
int ctlPlayListPlayCurrent(CtlPlayListCursor* c, char16_t* out);
const char16_t* ctlPlayListNextEx(CtlPlayListCursor* c);
int ctlPlayListNext(CtlPlayListCursor* c, char16_t* out);
const char16_t* ctlPlayListPrevEx(CtlPlayListCursor* c);
int ctlPlayListPrev(CtlPlayListCursor* c, char16_t* out);
