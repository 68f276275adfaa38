// Knobs: named settings of a device model that tests, tools and a person turn (a node absent, a
// stall, a failing request), seen by every process of one device root.
//
// A knob is "model.name=value", one line in <root>/board/knobs. Setting or clearing rewrites
// that file under the lock board/knobs.lock and renames it into place, so readers take no lock
// and see the whole old or the whole new file: a model may read its knob on every request (one
// open and read of a small file). Model and knob names are not empty and hold no '=', newline
// or '/' (a model name no '.' either); values hold no newline. Without a root nothing is set
// and every knob reads as absent. A new model names its knobs in its header, e.g.
//   board_knob_set_on("scaler", "stall", true);  ...  if (board_knob_on("scaler", "stall")) ...
#pragma once

#include <cstddef>

// Sets the knob to value (a null value clears it). 0, or -1 with errno: EINVAL for a refused
// name or value, ENOENT without a root.
int board_knob_set(const char* model, const char* name, const char* value);
int board_knob_clear(const char* model, const char* name);
// Copies the value into buf (cut to size - 1 bytes); false when the knob is not set.
bool board_knob_get(const char* model, const char* name, char* buf, size_t size);
// The value as a number (strtol, base 0); def when not set or not a number.
long board_knob_long(const char* model, const char* name, long def);
// A flag: set to "1" when on, cleared when off; on while its value is a number other than 0.
int board_knob_set_on(const char* model, const char* name, bool on);
bool board_knob_on(const char* model, const char* name);
// A list of words parted by spaces or commas: whether it holds word; adding (at the end, once)
// or removing a word (a word holds none of space, ',' or newline; an emptied list is cleared).
bool board_knob_has(const char* model, const char* name, const char* word);
int board_knob_set_word(const char* model, const char* name, const char* word, bool on);
