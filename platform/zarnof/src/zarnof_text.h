// UTF-8 and UTF-16 conversion inside the library (file names are UTF-8 on the file system).
#pragma once

#include <string>

#include "zarnof/zarnof_types.h"

// Invalid sequences become U+FFFD.
std::u16string zar_utf8_to_16(const char* s, size_t len);
std::string zar_utf16_to_8(const WCHAR* s, size_t len);
size_t zar_wlen(const WCHAR* s);

// Normalises a path of the device (actual "/nand1/..." or virtual "c:\...") into an actual
// path inside one of the device's file systems; false when it is neither, leaves its drive,
// or does not fit in size bytes.
bool zar_path_actual(const char* in, char* out, size_t size);
