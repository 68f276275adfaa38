// The music player's small modal dialogs: the user equaliser and the play list.
#pragma once

#include <cstdint>

#include "zarnof/zarnof.h"

// Edits the five band values (0 to 23) in place, applying them while the sliders move; 1 after
// OK, 0 after CANCEL or a tool-bar button (the starting values applied again), 0 at once when
// the window cannot be made.
int OpenUserEQ(int32_t* bands);
// The tapped row's index (0 or more), or -1 when closed.
int OpenPlayList();
