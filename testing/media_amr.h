// AMR samples for the media fixture: ffmpeg has no AMR encoder here, so a tone is encoded with
// Debian's opencore-amrnb and vo-amrwbenc libraries into the raw AMR storage format, which
// ffmpeg then muxes like any other input.
#pragma once

#include <string>

// Writes seconds of a 440 Hz tone as AMR-NB (8 kHz, 12.2 kbit/s, "#!AMR") or AMR-WB (16 kHz,
// 23.85 kbit/s, "#!AMR-WB") to path; false when it cannot be written.
bool soc_media_write_amr(const std::string& path, bool wide, int seconds);
