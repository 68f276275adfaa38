/*
 * Collects how long the demuxer's reads take, one table slot per video frame, and reports it to
 * the log or a text file. SOC_fStartMeasure clears the table; a nonzero video flag lets reads add
 * to the current slot, and flag 0 moves on to the next. Stopping leaves the table intact, so a
 * report can follow.
 */
#include "soc_log.h"
#include "sys/soc_measure.h"

#include <sys/time.h>

#include <cstring>

int g_file_start_measure;
int g_now_video;
int gFrameCount;
SOC_FrameMeasure gFrameMeasure;
int64_t g_file_total_read_size;
int64_t g_file_min;
int64_t g_file_max;

// Entries recorded so far: the frame index never passes the table's end.
static int soc_measure_frames(void) {
  return gFrameCount < SOC_MEASURE_FRAMES ? gFrameCount : SOC_MEASURE_FRAMES;
}

static int64_t soc_now_us(void) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Widened before multiplying, as the microsecond count exceeds 32 bits.
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}

void SOC_fStartMeasure(void) {
  soc_log_info("io measure start");
  g_file_total_read_size = 0;
  g_file_min = 0xFFFFFFFF;
  g_file_max = 0;
  g_file_start_measure = 1;
  g_now_video = 0;
  gFrameCount = 0;
  memset(&gFrameMeasure, 0, sizeof gFrameMeasure);
}

void SOC_fStopMeasure(void) {
  g_file_start_measure = 0;
}

void SOC_fSetVideoFlag(int flag) {
  // Each 0 closes a slot, even one without reads; at 1000 the index stays put and recording ends.
  if (flag == 0 && gFrameCount < SOC_MEASURE_FRAMES) gFrameCount++;
  g_now_video = flag;
}

int SOC_fGetMeasure(int value) {
  return value;
}

size_t SOC_fread_for_demuxer(void* ptr, size_t size, size_t count, FILE* stream) {
  // Decided once, so that the start and end times always belong together.
  bool record = g_file_start_measure && g_now_video && gFrameCount < SOC_MEASURE_FRAMES;
  int64_t start = record ? soc_now_us() : 0;
  size_t n = fread(ptr, size, count, stream);
  if (record) {
    gFrameMeasure.bytes[gFrameCount] += int64_t(size * count);
    gFrameMeasure.times[gFrameCount] += soc_now_us() - start;
  }
  if (n < count && ferror(stream)) soc_log_error("In %s : read  error\n", __func__);
  return n;
}

void SOC_fWriteToLog(void) {
  soc_log_info("io measure write done 0!");
  int frames = soc_measure_frames();
  int64_t max = 0, sum = 0;
  for (int i = 0; i < frames; i++) {
    if (gFrameMeasure.times[i] > max) max = gFrameMeasure.times[i];
    sum += gFrameMeasure.times[i];
  }
  soc_log_info("io measure max time %d\n", int(max));
  // Times of 200, 400 and 900 log a maximum of 900 and an average of 500; without a closed frame
  // the average is 0 instead of a division by zero.
  soc_log_info("io measure average time %d\n", frames > 0 ? int(sum / frames) : 0);
  soc_log_info("io measure write done 1!");
}

void SOC_fWriteToFile(const char* prefix) {
  char name[512];
  // The prefix is the played file's path: a name that does not fit is not opened at all.
  int len = snprintf(name, sizeof name, "%s_io.txt", prefix);
  // snprintf returns the length it needed: a prefix of 504 characters plus the 7 of the suffix
  // still fits, 505 does not.
  FILE* f = (len >= 0 && size_t(len) < sizeof name) ? fopen(name, "w") : nullptr;
  if (f == nullptr) {
    soc_log_info("can not open measure file!");
    return;
  }
  fprintf(f, "readsize,microsec\n");
  int frames = soc_measure_frames();
  for (int i = 0; i < frames; i++)
    fprintf(f, "%lld,%lld\n", (long long)gFrameMeasure.bytes[i], (long long)gFrameMeasure.times[i]);
  fclose(f);
  soc_log_info("io measure write done [%s]\n", prefix);
}
