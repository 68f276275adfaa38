// Container and codec detection: the three numbers everything in the kit is selected by.
#pragma once

#include <cstddef>
#include <cstdint>

// Container number of a file (leading bytes, then extension); 0 not recognised, -1 no file.
int get_input_container_type(const char* path);
// Video codec number of a FourCC (first character in the low byte); -3 when not supported.
int get_video_codec_type(uint32_t fourcc);
// Audio codec number of a format tag; -4 when not supported.
int get_audio_codec_type(uint32_t tag);
// The same numbers without the printed line (for the kit's own checks).
int cdk_video_codec_number(uint32_t fourcc);
int cdk_audio_codec_number(uint32_t tag);

// Copies the text after the last "." of path into dst (dst_size bytes, cut to fit).
void get_ext_name(const char* path, char* dst, size_t dst_size);

constexpr uint32_t cdk_fourcc(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
