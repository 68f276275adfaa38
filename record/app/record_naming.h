// Names of the recordings: "mic-NNNNNN.mp3" in the recording folder, one above the highest.
#pragma once

#include <cstdint>

#include "zarnof/zarnof_types.h"

inline constexpr int RECORD_PATH_SIZE = 780;
inline constexpr uint32_t RECORD_NUMBER_MAX = 999999999;
extern const char16_t contcRecordDir[];

// The number of a listed entry named "mic-<digits>..." (any case), when it is no directory and
// its number fits; false otherwise.
bool record_name_number(const char16_t* name, bool directory, uint32_t* number);
// The next number after the listed ones (1 for none); 0 when it would pass RECORD_NUMBER_MAX.
uint32_t record_next_number(uint32_t highest_next, uint32_t number);
// The virtual path of the next recording into out (RECORD_PATH_SIZE bytes): 1, or 0 when the
// folder is missing and cannot be made, cannot be listed, or no number is left.
int GetRecordFilename(char* out);
