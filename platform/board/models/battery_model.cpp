// Battery converter model: "/dev/bat_detect". The script <root>/board/bat_detect holds 8-byte
// samples; each read serves the first and drops it unless it is the last, under the state lock,
// so every process of the device reads one sequence.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>

#include "../board_internal.h"
#include "board/board_battery.h"

namespace {

constexpr char conScript[] = "bat_detect";
constexpr char conLock[] = "bat_detect.lock";

std::string script_path() { return std::string(board_root()) + "/board/" + conScript; }

int battery_present(const char*) {
  struct stat st;
  return *board_root() && __real_stat(script_path().c_str(), &st) == 0;
}

int battery_open(const char*, int) {
  if (!battery_present(nullptr)) return (errno = ENOENT, -1);
  return memfd_create("bat_detect", MFD_CLOEXEC);
}

// Writes the whole script (the caller holds the lock).
bool store(const std::string& bytes) {
  int fd = __real_open(script_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  __real_close(fd);
  return ok;
}

ssize_t battery_read(int, void* buf, size_t len) {
  int fd = board_state_lock(conLock);
  if (fd < 0) return -1;
  std::string script = board_read_text(script_path());
  size_t n = std::min({script.size(), sizeof(board_battery_sample), len});
  if (n) memcpy(buf, script.data(), n);
  if (script.size() >= 2 * sizeof(board_battery_sample)) store(script.substr(sizeof(board_battery_sample)));
  board_state_unlock(fd);
  return (ssize_t)n;
}

void battery_setup(const char* root) {
  board_battery_sample healthy = {board_battery_value(3900), 0};
  std::string path = std::string(root) + "/board/" + conScript;
  int fd = __real_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, &healthy, sizeof healthy) != (ssize_t)sizeof healthy) {
    // a root without a battery script has no battery node: the monitor reports it
  }
  __real_close(fd);
}

constexpr board_model con_battery = {"/dev/bat_detect", battery_open, nullptr, nullptr, battery_present, battery_setup};
BOARD_MODEL(con_battery)
__attribute__((constructor)) void battery_read_register() { board_model_set_read(&con_battery, battery_read); }

// The last record of the script, or a healthy battery when there is none.
board_battery_sample last_sample() {
  board_battery_sample s = {board_battery_value(3900), 0};
  std::string script = board_read_text(script_path());
  if (script.size() >= sizeof s) memcpy(&s, script.data() + (script.size() / sizeof s - 1) * sizeof s, sizeof s);
  return s;
}

}  // namespace

uint32_t board_battery_value(int mv) { return mv <= 0 ? 0 : (uint32_t)(((int64_t)mv * 4096 + 5999) / 6000); }

int board_battery_script_bytes(const void* bytes, size_t len) {
  if (!*board_root()) return (errno = ENOENT, -1);
  int fd = board_state_lock(conLock);
  if (fd < 0) return -1;
  bool ok = bytes ? store(std::string(static_cast<const char*>(bytes), len)) : __real_unlink(script_path().c_str()) == 0;
  board_state_unlock(fd);
  return ok ? 0 : -1;
}

int board_battery_script(const board_battery_sample* samples, size_t count) {
  if (!samples || !count) return (errno = EINVAL, -1);
  return board_battery_script_bytes(samples, count * sizeof *samples);
}

int board_battery_set_mv(int mv) {
  board_battery_sample s = last_sample();
  s.value = board_battery_value(mv);
  return board_battery_script(&s, 1);
}

int board_battery_set_charger(int state) {
  if (state < 0 || state > 2) return (errno = EINVAL, -1);
  board_battery_sample s = last_sample();
  s.flags = state == 0 ? 0 : state == 1 ? BOARD_BATTERY_CHARGER : BOARD_BATTERY_CHARGER | BOARD_BATTERY_FULL;
  return board_battery_script(&s, 1);
}
