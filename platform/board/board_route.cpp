// Routing of the device's paths: which paths belong to the device, where inside the root they
// land, and the walk that keeps symbolic links inside the root.
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board_internal.h"

namespace {

// Device folders that live in the root as they stand (the root mirrors the device's tree).
constexpr const char* conRootAreas[] = {
    "/nand1", "/nand2", "/mnt/SD", "/mnt/OTG", "/dev/shm", "/proc/soc", "/sys/devices/platform", "/sys/block",
};
// Host nodes the device's code may use as on any Linux system.
constexpr const char* conHostNodes[] = {
    "/dev/null", "/dev/zero", "/dev/urandom", "/dev/random", "/dev/tty",
};
constexpr const char* conDevMem = "/dev/mem";
constexpr off_t conDevMemSize = off_t(1) << 32;  // physical addresses lie below 4 GiB
constexpr int conMaxLinks = 40;

bool is_below(const std::string& path, const char* prefix) {
  size_t n = strlen(prefix);
  return path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/');
}

bool is_device_path(const std::string& path) {
  if (is_below(path, "/dev")) return true;
  for (const char* a : conRootAreas)
    if (is_below(path, a)) return true;
  return false;
}

bool is_root_area(const std::string& path) {
  if (path == "/dev") return true;
  for (const char* a : conRootAreas)
    if (is_below(path, a)) return true;
  return false;
}

std::vector<std::string> split_components(const char* path) {
  std::vector<std::string> parts;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* start = p;
    while (*p && *p != '/') ++p;
    if (p > start) parts.emplace_back(start, p - start);
  }
  return parts;
}

int set_errno(int e) {
  errno = e;
  return -1;
}

// The sparse file behind "/dev/mem": made on first use, sized to cover the 32-bit space.
int ensure_dev_mem(const std::string& host) {
  int fd = __real_open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st;
  int rc = 0;
  if (fstat(fd, &st) != 0 || (st.st_size < conDevMemSize && ftruncate(fd, conDevMemSize) != 0)) rc = -1;
  __real_close(fd);
  return rc;
}

}  // namespace

int board_normalise(const char* path, std::string& out) {
  if (!path || path[0] != '/') return 0;
  std::string cur;
  bool visited_device = false;
  for (const std::string& c : split_components(path)) {
    if (c == ".") continue;
    if (c == "..") {
      size_t slash = cur.rfind('/');
      cur.resize(slash == std::string::npos ? 0 : slash);
    } else {
      cur += '/';
      cur += c;
    }
    if (is_device_path(cur)) visited_device = true;
  }
  if (cur.empty()) cur.push_back('/');
  if (!is_device_path(cur)) return visited_device ? -1 : 0;
  out = cur;
  return 1;
}

int board_resolve(const std::string& device_path, BoardFollow follow, std::string& out) {
  const char* root = board_root();
  if (!*root) return set_errno(ENOENT);
  std::vector<std::string> todo = split_components(device_path.c_str());
  std::reverse(todo.begin(), todo.end());  // a stack: next component at the back
  std::string done;                        // resolved device path below the root, "" is the root
  int links = 0;
  bool missing = false;
  while (!todo.empty()) {
    std::string c = std::move(todo.back());
    todo.pop_back();
    if (c == ".") continue;
    if (c == "..") {
      size_t slash = done.rfind('/');
      done.resize(slash == std::string::npos ? 0 : slash);
      continue;
    }
    std::string next = done + "/" + c;
    bool last = todo.empty();
    if (missing || (last && follow == BOARD_NOFOLLOW)) {
      done = next;
      continue;
    }
    std::string host = std::string(root) + next;
    struct stat st;
    if (__real_lstat(host.c_str(), &st) != 0) {
      missing = true;  // what follows does not exist: no link can lie below it
      done = next;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > conMaxLinks) return set_errno(ELOOP);
    char target[PATH_MAX];
    ssize_t n = __real_readlink(host.c_str(), target, sizeof target - 1);
    if (n < 0) return -1;
    target[n] = '\0';
    if (target[0] == '/') done.clear();  // absolute links start again at the root
    std::vector<std::string> more = split_components(target);
    for (auto it = more.rbegin(); it != more.rend(); ++it) todo.push_back(*it);
  }
  out = std::string(root) + (done.empty() ? "/" : done);
  if (out.size() >= PATH_MAX) return set_errno(ENAMETOOLONG);
  return 0;
}

BoardRoute board_route_call(const char* path, BoardFollow follow, std::string& out, const board_model** model) {
  if (model) *model = nullptr;
  std::string dev;
  int kind = board_normalise(path, dev);
  if (kind == 0) {
    out = path ? path : "";
    return BOARD_ROUTE_HOST;
  }
  if (kind > 0) {
    for (const char* n : conHostNodes) {
      if (dev == n) {
        out = dev;
        return BOARD_ROUTE_HOST;
      }
    }
  }
  if (kind < 0 || !*board_root()) {
    errno = ENOENT;
    return BOARD_ROUTE_REFUSED;
  }
  if (dev == conDevMem) {
    if (board_resolve(dev, BOARD_NOFOLLOW, out) != 0 || ensure_dev_mem(out) != 0) return BOARD_ROUTE_REFUSED;
    return BOARD_ROUTE_ROOT;
  }
  if (const board_model* m = board_model_find(dev)) {
    if (model) *model = m;
    out = dev;
    return BOARD_ROUTE_MODEL;
  }
  if (!is_root_area(dev)) {
    errno = ENOENT;
    return BOARD_ROUTE_REFUSED;
  }
  if (board_resolve(dev, follow, out) != 0) return BOARD_ROUTE_REFUSED;
  return BOARD_ROUTE_ROOT;
}

BoardRoute board_route(const char* path, char* out, size_t out_len, const board_model** model) {
  std::string s;
  BoardRoute r = board_route_call(path, BOARD_FOLLOW, s, model);
  if (r != BOARD_ROUTE_REFUSED && out) {
    if (s.size() >= out_len) {
      errno = ENAMETOOLONG;
      return BOARD_ROUTE_REFUSED;
    }
    memcpy(out, s.c_str(), s.size() + 1);
  }
  return r;
}
