// The OpenMAX IL audio coding a kit audio codec is announced with, shared by the music
// player's demuxer and reader-decoder.
#pragma once

#include <cstdint>

// -1 for a kit codec the player does not play (17, 19, BSAC, none).
int32_t omx_audio_coding_of_kit_codec(int codec);
