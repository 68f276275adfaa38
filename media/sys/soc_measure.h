// Timing of the demuxer's file reads, per video frame, written to "<prefix>_io.txt" on request.
// The state is module-wide and unlocked: one demuxer measures at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int SOC_MEASURE_FRAMES = 1000;

struct SOC_FrameMeasure {
  int64_t bytes[SOC_MEASURE_FRAMES];  // bytes read per frame
  int64_t times[SOC_MEASURE_FRAMES];  // microseconds spent per frame
};

extern int g_file_start_measure;
extern int g_now_video;
extern int gFrameCount;  // frames completed; stops at SOC_MEASURE_FRAMES
extern SOC_FrameMeasure gFrameMeasure;
extern int64_t g_file_total_read_size;
extern int64_t g_file_min;
extern int64_t g_file_max;

void SOC_fStartMeasure(void);
void SOC_fStopMeasure(void);
// 0 ends the reads of a frame.
void SOC_fSetVideoFlag(int flag);
int SOC_fGetMeasure(int value);
// fread that adds bytes and time to the current frame while measuring a video frame.
size_t SOC_fread_for_demuxer(void* ptr, size_t size, size_t count, FILE* stream);
void SOC_fWriteToLog(void);
void SOC_fWriteToFile(const char* prefix);
