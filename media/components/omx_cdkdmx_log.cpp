// The demuxer's timing log: the read time of the first 1000 video frames, written next to
// the media file as "<path>_dmx.txt" once full or at stop.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "components/omx_cdkdmx_component.h"
#include "soc_log.h"
#include "sys/soc_measure.h"

namespace {

constexpr int conEntries = 1000;
constexpr size_t conPrefixSize = 512;

struct dmx_log {
  bool on;
  char prefix[conPrefixSize];
  int64_t entries[conEntries];
  int64_t count;
  int64_t total;
  int64_t max;
  int64_t startUs;
};
dmx_log g_dmx_log;

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void write_file() {
  char name[conPrefixSize + 16];
  int len = snprintf(name, sizeof name, "%s_dmx.txt", g_dmx_log.prefix);
  soc_log_info("dmx measure write start!");
  FILE* f = (len >= 0 && size_t(len) < sizeof name) ? fopen(name, "w") : nullptr;
  if (f) {
    fprintf(f, "microsec\n");
    for (int i = 0; i < conEntries; ++i) fprintf(f, "%lld\n", (long long)g_dmx_log.entries[i]);
    fclose(f);
  }
  soc_log_info("dmx measure write!");
  sync();
  char prefix[conPrefixSize];
  std::memcpy(prefix, g_dmx_log.prefix, sizeof prefix);
  cdkdmx_log_reset();
  SOC_fWriteToFile(prefix);
}

}  // namespace

void cdkdmx_log_reset() {
  std::memset(&g_dmx_log, 0, sizeof g_dmx_log);
  g_dmx_log.startUs = now_us();
}

// The prefix comes from the engine's context path (up to 1023 bytes): kept to 511.
void cdkdmx_log_start(const char* prefix) {
  SOC_fStartMeasure();
  snprintf(g_dmx_log.prefix, sizeof g_dmx_log.prefix, "%s", prefix);
  g_dmx_log.on = true;
  soc_log_info("cdkdmx -> filename : %s\n", g_dmx_log.prefix);
}

bool cdkdmx_log_running() { return g_dmx_log.on; }

void cdkdmx_log_add(int64_t us) {
  if (!g_dmx_log.on) return;
  g_dmx_log.entries[g_dmx_log.count++] = us;
  g_dmx_log.total += us;
  if (us > g_dmx_log.max) g_dmx_log.max = us;
  if (g_dmx_log.count >= conEntries) write_file();
}

void cdkdmx_log_flush() {
  if (g_dmx_log.on && g_dmx_log.count < conEntries) write_file();
}
