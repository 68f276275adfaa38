// Diagnostics on standard output with a process-wide level threshold.
// SOC_LOG / SOC_WARN / SOC_ERR print "function(line) : ", "function(line) : warning : " or
// "function(line) : error : " and then the message; soc_log_info / _warn / _error print the
// message exactly as printf would, for lines that carry a prefix of their own. SOC_DEBUG and
// soc_log_debug carry the drivers' and engines' chatter, which prints only on request.
#pragma once

enum class soc_log_level : int { off = 0, error = 1, warning = 2, info = 3, debug = 4 };

// The variable that sets the threshold at start: "off", "error", "warning", "info" or "debug".
inline constexpr const char* SOC_LOG_LEVEL_ENV = "SOC_LOG_LEVEL";

// The level a value of SOC_LOG_LEVEL names; fallback for an unset or unknown value.
soc_log_level soc_log_level_parse(const char* text, soc_log_level fallback);

// A message prints while its level is at or below the threshold (info at start, unless
// SOC_LOG_LEVEL names another).
void soc_log_set_level(soc_log_level level);
soc_log_level soc_log_get_level();
bool soc_log_enabled(soc_log_level level);

// Sets the threshold for a scope and restores the previous one at its end (a bench quiets the
// components' lines while it measures).
class soc_log_scope {
 public:
  explicit soc_log_scope(soc_log_level level) : saved_(soc_log_get_level()) { soc_log_set_level(level); }
  ~soc_log_scope() { soc_log_set_level(saved_); }
  soc_log_scope(const soc_log_scope&) = delete;
  soc_log_scope& operator=(const soc_log_scope&) = delete;

 private:
  soc_log_level saved_;
};

// The prefixed form behind the macros; one locked write, so lines of threads never mix.
void soc_log_at(soc_log_level level, const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The plain form: printf's text and result, 0 when the level is filtered out.
int soc_log_plain(soc_log_level level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// printf( -> soc_log_info( keeps a line's text byte for byte.
#define soc_log_info(...) soc_log_plain(soc_log_level::info, __VA_ARGS__)
#define soc_log_warn(...) soc_log_plain(soc_log_level::warning, __VA_ARGS__)
#define soc_log_error(...) soc_log_plain(soc_log_level::error, __VA_ARGS__)
#define soc_log_debug(...) soc_log_plain(soc_log_level::debug, __VA_ARGS__)

#define SOC_LOG(fmt, ...) \
  soc_log_at(soc_log_level::info, __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SOC_WARN(fmt, ...) \
  soc_log_at(soc_log_level::warning, __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SOC_DEBUG(fmt, ...) \
  soc_log_at(soc_log_level::debug, __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SOC_ERR(fmt, ...) \
  soc_log_at(soc_log_level::error, __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
