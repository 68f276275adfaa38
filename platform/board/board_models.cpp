// The device-model registry: which model claims a device node, and which model handed out
// each open descriptor (so ioctl and close reach it).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "board_internal.h"

namespace {

constexpr int conMaxModels = 64;

// Filled by constructors before main, read afterwards: no lock needed for the claims.
const board_model* g_models[conMaxModels];
int g_model_count;

std::mutex g_fd_lock;
std::unordered_map<int, const board_model*>& fd_table() {
  static std::unordered_map<int, const board_model*> table;
  return table;
}

// Models that serve read themselves (a scripted device): few, set before main.
struct ReadHook {
  const board_model* model;
  ssize_t (*read)(int fd, void* buf, size_t len);
};
ReadHook g_read_hooks[8];
int g_read_hook_count;
// Open descriptors of those models: while none is open, read costs one atomic load.
std::atomic<int> g_read_fds{0};

ssize_t (*read_hook_of(const board_model* m))(int, void*, size_t) {
  for (int i = 0; i < g_read_hook_count; ++i)
    if (g_read_hooks[i].model == m) return g_read_hooks[i].read;
  return nullptr;
}

bool claims(const board_model* m, const std::string& path) {
  size_t n = strlen(m->path);
  if (n > 0 && m->path[n - 1] == '*') return path.compare(0, n - 1, m->path, n - 1) == 0;
  return path == m->path;
}

}  // namespace

void board_model_register(const board_model* model) {
  if (g_model_count == conMaxModels) {
    fprintf(stderr, "board: more than %d device models; raise conMaxModels\n", conMaxModels);
    abort();
  }
  g_models[g_model_count++] = model;
}

const board_model* board_model_find(const std::string& device_path) {
  for (int i = 0; i < g_model_count; ++i)
    if (claims(g_models[i], device_path)) return g_models[i];
  return nullptr;
}

void board_models_setup(const char* root) {
  for (int i = 0; i < g_model_count; ++i)
    if (g_models[i]->setup) g_models[i]->setup(root);
}

void board_model_set_read(const board_model* model, ssize_t (*read)(int fd, void* buf, size_t len)) {
  if (g_read_hook_count == (int)(sizeof g_read_hooks / sizeof g_read_hooks[0])) {
    fprintf(stderr, "board: too many models serving read\n");
    abort();
  }
  g_read_hooks[g_read_hook_count++] = {model, read};
}

void board_model_fd_add(int fd, const board_model* model) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  const board_model*& slot = fd_table()[fd];
  if (slot && read_hook_of(slot)) --g_read_fds;
  slot = model;
  if (read_hook_of(model)) ++g_read_fds;
}

bool board_model_read(int fd, void* buf, size_t len, ssize_t* result) {
  if (g_read_fds.load(std::memory_order_relaxed) == 0) return false;
  ssize_t (*read)(int, void*, size_t) = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_fd_lock);
    auto it = fd_table().find(fd);
    if (it != fd_table().end()) read = read_hook_of(it->second);
  }
  if (!read) return false;
  *result = read(fd, buf, len);
  return true;
}

const board_model* board_model_fd_find(int fd) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  auto it = fd_table().find(fd);
  return it == fd_table().end() ? nullptr : it->second;
}

void board_model_fd_drop(int fd) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  auto it = fd_table().find(fd);
  if (it == fd_table().end()) return;
  if (read_hook_of(it->second)) --g_read_fds;
  fd_table().erase(it);
}
