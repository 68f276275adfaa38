// The container fronts as the demuxer component drives them, over a file of the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the file through the container's front, reads its information, selects its streams,
// reads frames of every type, seeks both ways and closes.
void fuzz_container(int container, const char* device_path, const uint8_t* data, size_t size);
