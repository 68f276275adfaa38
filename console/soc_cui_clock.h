// The clock words (cclk, mclk and the six peripheral buses): the item is checked against its
// table here, so a typed item outside it answers "invalid cmd!!" instead of ending the process.
#pragma once

#include <cstdint>

// Runs the clock word of code with the line's -c item: 1 when set, 0 for an item outside the
// word's table ("invalid cmd!!" and the menu), -1 for a code that is no clock word.
int SOC_CUI_Set_Clock(int32_t code, const char* line);
