// Knobs of the device models: lines "model.name=value" in <root>/board/knobs (board/board_knob.h).
#include "board/board_knob.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "board_held.h"
#include "board_internal.h"

namespace {

constexpr const char* conKnobFile = "board/knobs";
constexpr const char* conKnobTemp = "board/knobs.new";
constexpr const char* conKnobLock = "knobs.lock";
constexpr const char* conWordGaps = " ,";

bool name_ok(const char* s, const char* refused) { return s && *s && !strpbrk(s, refused); }

bool names_ok(const char* model, const char* name) {
  if (name_ok(model, "=\n/.") && name_ok(name, "=\n/")) return true;
  errno = EINVAL;
  return false;
}

// "model.name=", or "" for a refused name (errno EINVAL).
std::string key_of(const char* model, const char* name) {
  return names_ok(model, name) ? std::string(model) + "." + name + "=" : "";
}

// The value of the line "model.name=value" in text; false when there is none.
bool value_in(std::string_view text, std::string_view model, std::string_view name, std::string_view* value) {
  size_t key = model.size() + 1 + name.size() + 1;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.size() >= key && line.starts_with(model) && line[model.size()] == '.' &&
        line.substr(model.size() + 1).starts_with(name) && line[key - 1] == '=') {
      *value = line.substr(key);
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The knob file as this process last read it: writers replace the file by renaming, never in
// place, so the file held open changes only by being unlinked, and is then read anew.
bool read_value(const char* model, const char* name, std::string* out) {
  board_held_file* h = names_ok(model, name) ? board_held(conKnobFile, O_RDONLY) : nullptr;
  if (!h) return false;
  std::lock_guard<std::mutex> hold(h->use);
  if (board_held_fresh(h)) {
    h->text.clear();
    char buf[4096];
    ssize_t n;
    while (h->fd >= 0 && (n = pread(h->fd, buf, sizeof buf, (off_t)h->text.size())) > 0) h->text.append(buf, n);
  }
  std::string_view v;
  if (!value_in(h->text, model, name, &v)) return false;
  out->assign(v);
  return true;
}

int write_all(const char* path, const std::string& text) {
  int fd = __real_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return -1;
  ssize_t n = write(fd, text.data(), text.size());
  int saved = errno;
  __real_close(fd);
  errno = saved;
  return n == (ssize_t)text.size() ? 0 : -1;
}

// Rewrites the knob's line under the lock: change gets the value (empty when not set) and
// leaves it empty to clear the knob. Every other line stays; a set knob's line comes last.
template <typename F>
int update(const char* model, const char* name, F change) {
  std::string key = key_of(model, name);
  char path[PATH_MAX], temp[PATH_MAX];
  if (key.empty() || board_root_path(conKnobFile, path, sizeof path) != 0 ||
      board_root_path(conKnobTemp, temp, sizeof temp) != 0)
    return -1;
  int lock = board_state_lock(conKnobLock);
  if (lock < 0) return -1;
  std::string text = board_read_text(path), kept;
  std::optional<std::string> value;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, key.size(), key) != 0) kept.append(text, at, end - at).push_back('\n');
    else value = text.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  change(value);
  if (value) kept += key + *value + "\n";
  int r = write_all(temp, kept) == 0 && __real_rename(temp, path) == 0 ? 0 : -1;
  int saved = errno;
  board_state_unlock(lock);
  errno = saved;
  return r;
}

// Calls f with each word of a list (parted by spaces or commas) until it returns true.
template <typename F>
bool each_word(std::string_view list, F f) {
  while (!list.empty()) {
    size_t start = list.find_first_not_of(conWordGaps);
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    size_t len = std::min(list.find_first_of(conWordGaps), list.size());
    if (f(list.substr(0, len))) return true;
    list.remove_prefix(len);
  }
  return false;
}

}  // namespace

int board_knob_set(const char* model, const char* name, const char* value) {
  if (value && strchr(value, '\n')) {
    errno = EINVAL;
    return -1;
  }
  return update(model, name, [&](std::optional<std::string>& v) {
    if (value) v = value;
    else v.reset();
  });
}

int board_knob_clear(const char* model, const char* name) { return board_knob_set(model, name, nullptr); }

bool board_knob_get(const char* model, const char* name, char* buf, size_t size) {
  std::string v;
  if (!read_value(model, name, &v)) return false;
  if (size) {
    size_t n = std::min(v.size(), size - 1);
    memcpy(buf, v.data(), n);
    buf[n] = 0;
  }
  return true;
}

long board_knob_long(const char* model, const char* name, long def) {
  std::string v;
  if (!read_value(model, name, &v)) return def;
  char* end;
  long r = strtol(v.c_str(), &end, 0);
  return end == v.c_str() ? def : r;
}

int board_knob_set_on(const char* model, const char* name, bool on) {
  return board_knob_set(model, name, on ? "1" : nullptr);
}

bool board_knob_on(const char* model, const char* name) { return board_knob_long(model, name, 0) != 0; }

bool board_knob_has(const char* model, const char* name, const char* word) {
  std::string v;
  if (!word || !read_value(model, name, &v)) return false;
  return each_word(v, [&](std::string_view w) { return w == word; });
}

int board_knob_set_word(const char* model, const char* name, const char* word, bool on) {
  if (!word || !*word || strpbrk(word, " ,\n")) {
    errno = EINVAL;
    return -1;
  }
  return update(model, name, [&](std::optional<std::string>& v) {
    std::string list;
    each_word(v.value_or(""), [&](std::string_view w) {
      if (w != word) list.append(list.empty() ? "" : " ").append(w);
      return false;
    });
    if (on) list.append(list.empty() ? "" : " ").append(word);
    if (list.empty()) v.reset();
    else v = list;
  });
}
