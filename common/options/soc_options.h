// A program's options file, saved so that a failed save never leaves it empty or half written.
#pragma once

#include <cstddef>

// Writes size bytes of text to "<path>.new" beside the file at path (a device path), flushes them
// to the disk and renames that file over the old one. 1 on success; 0 on failure, with the old
// file as it was and the temporary removed.
int soc_options_save(const char* path, const char* text, size_t size);
