// Where and at which size the server's picture goes changes only through this process's own
// calls (HDMI start, stop and video mode, the video layer's screen size, TV-out). Each bumps one
// count; the renderer reads the screen and HDMI state again only when the count moved.
#pragma once

#include <cstdint>

uint32_t soc_output_generation();  // never 0
void soc_output_changed();
