// The audio output mode from the output block that a process outside the system writes
// (word 6 of "/dev/shm/shmhdmi"): the player attaches it, the engine reads the S/PDIF mode
// from it at every open.
#pragma once

#include "consel_sharemem.h"

// The attached block, null when it could not be attached.
extern ConselScreenCtl* pconsel_screen_ctl;

// 2 -> 1, 3 -> 2, anything else or no block -> 0 (analog).
int SOC_Audio_Dec_Get_SpdifMode();
