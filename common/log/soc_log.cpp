// The level threshold and the writers of both forms.
#include "soc_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constinit std::atomic<int> g_threshold{static_cast<int>(soc_log_level::info)};

// By level: off, error, warning, info.
constexpr const char* conPrefix[] = {"", "%s(%d) : error : ", "%s(%d) : warning : ", "%s(%d) : "};

}  // namespace

void soc_log_set_level(soc_log_level level) { g_threshold.store(static_cast<int>(level), std::memory_order_relaxed); }

soc_log_level soc_log_get_level() { return static_cast<soc_log_level>(g_threshold.load(std::memory_order_relaxed)); }

bool soc_log_enabled(soc_log_level level) {
  return level != soc_log_level::off && static_cast<int>(level) <= g_threshold.load(std::memory_order_relaxed);
}

void soc_log_at(soc_log_level level, const char* func, int line, const char* fmt, ...) {
  if (!soc_log_enabled(level)) return;
  va_list ap;
  va_start(ap, fmt);
  flockfile(stdout);
  printf(conPrefix[static_cast<int>(level)], func, line);
  vprintf(fmt, ap);
  funlockfile(stdout);
  va_end(ap);
}

int soc_log_plain(soc_log_level level, const char* fmt, ...) {
  if (!soc_log_enabled(level)) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  return n;
}
