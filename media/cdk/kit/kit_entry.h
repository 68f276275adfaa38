// What the kit's container entries share: the handle over the demuxing engine, the open
// through an open record, and the last error.
#pragma once

#include "cdk/kit/cdk_kit.h"
#include "cdk/kit/kit_lavf.h"

struct kit_entry_t {
  kit_lavf_t* lavf;
  int32_t wanted;  // the last wanted type (1, 2 or 4)
  kit_error_t error;
  void (*free)(void*);  // the open record's free, for the handle itself
};

// Opens the file of an open record; *handle receives the entry handle (size bytes, cleared: an
// entry's own handle record begins with kit_entry_t), *info the information record. The
// engine's code on failure (kept as the last error).
int kit_entry_open(void** handle, const kit_funcs_t* funcs, const char* path, const kit_lavf_config_t* config,
                   kit_dmx_info_t** info, size_t size = sizeof(kit_entry_t));
void kit_entry_close(void** handle);
int kit_entry_fail(kit_entry_t* e, int code, const char* message);
// End code of the wanted type: -2 video, -3 audio, -1 the file.
int kit_end_code(int wanted);
inline kit_entry_t* kit_entry_of(void** handle) { return handle ? static_cast<kit_entry_t*>(*handle) : nullptr; }
