// The level threshold and the writers of both forms.
#include "soc_log.h"

#include <atomic>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// By level: off, error, warning, info, debug.
constexpr const char* conPrefix[] = {"", "%s(%d) : error : ", "%s(%d) : warning : ", "%s(%d) : ", "%s(%d) : "};
constexpr const char* conLevelName[] = {"off", "error", "warning", "info", "debug"};
static_assert(std::size(conPrefix) == std::size(conLevelName) &&
              std::size(conLevelName) == static_cast<size_t>(soc_log_level::debug) + 1);

// Lies outside the levels 0 to 4, so it cannot be mistaken for a stored threshold.
constexpr int conUnread = -1;

// Constant-initialised, so a level set by another file's static object is never overwritten;
// the variable is read at the first use.
constinit std::atomic<int> g_threshold{conUnread};

int threshold() {
  int t = g_threshold.load(std::memory_order_relaxed);
  if (t != conUnread) return t;
  int want = static_cast<int>(soc_log_level_parse(getenv(SOC_LOG_LEVEL_ENV), soc_log_level::info));
  // Stores only if the threshold is still unread. A level set by another thread in between wins,
  // which is why the value is loaded again instead of returning want.
  g_threshold.compare_exchange_strong(t, want, std::memory_order_relaxed);
  return g_threshold.load(std::memory_order_relaxed);
}

}  // namespace

// The match is exact and case-sensitive: "debug" gives debug, while "DEBUG" and "" give the
// fallback.
soc_log_level soc_log_level_parse(const char* text, soc_log_level fallback) {
  if (text == nullptr) return fallback;
  for (size_t i = 0; i < std::size(conLevelName); ++i)
    if (strcmp(text, conLevelName[i]) == 0) return static_cast<soc_log_level>(i);
  return fallback;
}

void soc_log_set_level(soc_log_level level) { g_threshold.store(static_cast<int>(level), std::memory_order_relaxed); }

soc_log_level soc_log_get_level() { return static_cast<soc_log_level>(threshold()); }

// off is 0 and would pass the comparison at any threshold, so it is excluded by name. At warning
// (2), error (1) passes and info (3) does not.
bool soc_log_enabled(soc_log_level level) {
  return level != soc_log_level::off && static_cast<int>(level) <= threshold();
}

void soc_log_at(soc_log_level level, const char* func, int line, const char* fmt, ...) {
  if (!soc_log_enabled(level)) return;
  va_list ap;
  va_start(ap, fmt);
  // Holds the stream across both prints. The lock is recursive, so the printf calls inside can
  // take it again.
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
