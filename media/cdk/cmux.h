// The stream writers of the kit's stand-alone encoding pass (gspfCMuxList): the raw writer
// stores the bytes it is given, unchanged and without a container, in one file.
#pragma once

#include <cstdint>
#include <cstdio>

enum cmux_op_t : int { CMUX_OPEN = 0, CMUX_CLOSE = 1, CMUX_WRITE = 2 };

struct cmux_open_t {
  uint32_t word;     // not used by the raw writer
  const char* path;  // 8-bit path of the output file
};
struct cmux_write_t {
  const uint8_t* data;
  uint32_t count;
};

inline constexpr int CMUX_ERR_OPEN = -9;
inline constexpr int CMUX_ERR_WRITE = -10;  // fewer bytes stored than given

using cmux_func_t = int (*)(int op, void* handle, void* record);
inline constexpr int CDK_CMUX_SLOTS = 3;
extern const cmux_func_t gspfCMuxList[CDK_CMUX_SLOTS];

// The open output file (service-table handle), or null. One at a time, process-wide.
extern FILE* gsfpRawOutFile;
int cmux_raw(int op, void* handle, void* record);
