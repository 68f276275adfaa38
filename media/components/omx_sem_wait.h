// A bounded wait on a counting semaphore, for the waits of the clock and the sink that must
// not block without end when no buffer or answer comes.
#pragma once

#include "omx/omx_tsem.h"

// Takes one post of sem within ms milliseconds: true when one was taken.
bool omx_tsem_down_ms(tsem_t* sem, unsigned ms);
