// The container fronts (one per container; reached through gspfCDmxList by container number)
// and the frame rewriting they share.
#pragma once

#include <cstdint>

#include "cdk/cdmx_types.h"

int cdmx_mkv(int op, int unused, void* input, void* output);
int cdmx_mp4(int op, int unused, void* input, void* output);
int cdmx_avi(int op, int unused, void* input, void* output);
int cdmx_flv(int op, int unused, void* input, void* output);
int cdmx_audio(int op, int unused, void* input, void* output);
int cdmx_mpg(int op, int unused, void* input, void* output);
int cdmx_ts(int op, int unused, void* input, void* output);
int cdmx_asf(int op, int unused, void* input, void* output);
int cdmx_rmff(int op, int unused, void* input, void* output);
int cdmx_ogg(int op, int unused, void* input, void* output);

// The transport stream's reports (the engine's stream report for the console front end).
struct ts_dmx_info_t;
struct ts_program_info_t;
void ts_report_stream_info(const ts_dmx_info_t* info);
void ts_report_program_info(const ts_program_info_t* program);
int ts_last_error();

// Sets every front's first-frame flag: the next video frame carries the sequence header again.
void SOC_CDK_ADD_SeqHDR();
