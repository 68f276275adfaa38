/*
 * Keeps one process-wide console record and turns bytes read from the console into parser calls.
 * Init opens the descriptor, then each message call polls it once and feeds what arrived to a
 * shared line buffer, so a line split over two reads is joined before it is parsed.
 */
#include "soc_cui.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

Soc_Cui g_cui = {-1, {-1, 0, 0}, 1, 0, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0, 0, 0};
SOC_CUI_Parser g_parser;
SOC_CUI_Line_Buffer g_lines;
int g_result;

void parse_line(const char* line, void*) {
  if (g_parser) g_result = g_parser(line);
}

}  // namespace

Soc_Cui* SOC_CUI_Get() { return &g_cui; }

int SOC_CUI_Init(SOC_CUI_Parser parser) {
  SOC_CUI_Deinit();
  g_parser = parser;
  g_lines.length = 0;
  const int fd = open("/dev/console", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  g_cui.console_fd = fd;
  g_cui.poll = {fd, POLLIN | POLLPRI, 0};
  g_cui.poll_timeout_ms = 1;
  return fd >= 0 ? 0 : -1;
}

void SOC_CUI_Deinit() {
  if (g_cui.console_fd >= 0) close(g_cui.console_fd);
  // Zeroing leaves descriptor 0, a valid one, so both copies are set to -1 afterwards.
  memset(&g_cui, 0, sizeof g_cui);
  g_cui.console_fd = -1;
  g_cui.poll.fd = -1;
}

int SOC_CUI_Get_Message() {
  if (g_cui.console_fd < 0) return 0;
  g_cui.poll.revents = 0;
  if (::poll(&g_cui.poll, 1, g_cui.poll_timeout_ms) <= 0 || !(g_cui.poll.revents & (POLLIN | POLLPRI))) return 0;
  char buffer[SOC_CUI_LINE_MAX + 1] = {};
  const ssize_t n = read(g_cui.console_fd, buffer, SOC_CUI_LINE_MAX);
  if (n <= 0) return 0;
  // Cleared per read, so input that finishes no line does not return an older result.
  g_result = 0;
  SOC_CUI_Lines_Feed(&g_lines, buffer, static_cast<size_t>(n), parse_line, nullptr);
  return g_result;
}
