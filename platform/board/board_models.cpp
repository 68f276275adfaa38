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

// Models that read through a hook (few, registered before main), and how many of their
// descriptors are open: while none is, read() passes straight to libc.
using read_hook = ssize_t (*)(int fd, void* buf, size_t len);
struct read_entry {
  const board_model* model;
  read_hook hook;
};
read_entry g_read_hooks[8];
int g_read_hook_count;
std::atomic<int> g_hooked_fds;

read_hook hook_of(const board_model* m) {
  for (int i = 0; i < g_read_hook_count; ++i)
    if (g_read_hooks[i].model == m) return g_read_hooks[i].hook;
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

void board_model_set_read(const board_model* model, ssize_t (*hook)(int fd, void* buf, size_t len)) {
  if (g_read_hook_count == (int)(sizeof g_read_hooks / sizeof g_read_hooks[0])) {
    fprintf(stderr, "board: too many read hooks; raise g_read_hooks\n");
    abort();
  }
  g_read_hooks[g_read_hook_count++] = read_entry{model, hook};
}

void board_model_fd_add(int fd, const board_model* model) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  fd_table()[fd] = model;
  if (hook_of(model)) g_hooked_fds.fetch_add(1);
}

ssize_t (*board_model_fd_read_hook(int fd))(int, void*, size_t) {
  if (g_hooked_fds.load(std::memory_order_relaxed) == 0) return nullptr;
  const board_model* m = board_model_fd_find(fd);
  return m ? hook_of(m) : nullptr;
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
  if (hook_of(it->second)) g_hooked_fds.fetch_sub(1);
  fd_table().erase(it);
}
