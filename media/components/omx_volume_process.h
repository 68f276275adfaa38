// The volume filter's sample work: 16-bit PCM scaled by a volume from 0 to 100.
#pragma once

#include <cstdint>

// Scales the 16-bit samples of in (in_len bytes) into out, taking at most out_cap bytes;
// returns the bytes taken. Volume 100 copies bytes exactly; otherwise each sample becomes
// sample x (volume / 100) toward zero, and an odd last byte is copied as it is.
uint32_t omx_volume_process(const uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_cap, float volume);
