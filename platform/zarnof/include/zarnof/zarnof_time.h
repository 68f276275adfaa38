// Time services of the platform.
#pragma once

#include "zarnof/zarnof_types.h"

// Blocks the calling thread for that many milliseconds.
void Sleep(DWORD milliseconds);
