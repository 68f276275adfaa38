// The container fronts (one per container; reached through gspfCDmxList by container number)
// and the frame rewriting they share.
#pragma once

#include <cstdint>

#include "cdmx_types.h"

int cdmx_mkv(int op, int unused, void* input, void* output);
int cdmx_mp4(int op, int unused, void* input, void* output);
int cdmx_avi(int op, int unused, void* input, void* output);
int cdmx_flv(int op, int unused, void* input, void* output);
int cdmx_audio(int op, int unused, void* input, void* output);

// Sets every front's first-frame flag: the next video frame carries the sequence header again.
void SOC_CDK_ADD_SeqHDR();
