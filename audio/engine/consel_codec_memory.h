// The music player's set-up of the codec memory pool, run at every open of a file before the
// kit maps its memory.
#pragma once

// The first 6 MiB of the pool are counted as used, so the kit's blocks start 6 MiB in.
inline constexpr unsigned int CONSEL_CODEC_RESERVE = 0x600000;

// 0, or -1 when the pool cannot be set up (a "/proc/soc/vcodec_*" file missing or unreadable,
// or a region too small to leave anything past the reserve): the open fails then.
int consel_codec_memory_init();
