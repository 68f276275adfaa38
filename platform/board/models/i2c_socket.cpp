// I2C nodes over socket pairs (see i2c_socket.h).
#include "i2c_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "../board_internal.h"

namespace {

struct i2c_node {
  const i2c_socket_ops* ops;
  int model_fd;
  uint16_t slave = 0;
  std::mutex lock;
  std::thread thread;
};

// Never destroyed: a node still open when the process ends keeps its thread to the end.
std::mutex g_nodes_lock;
auto& g_nodes = *new std::map<int, std::shared_ptr<i2c_node>>;

std::shared_ptr<i2c_node> node_of(int fd) {
  std::lock_guard<std::mutex> guard(g_nodes_lock);
  auto it = g_nodes.find(fd);
  return it == g_nodes.end() ? nullptr : it->second;
}

// Takes every message already sent; the node's lock is held. False once the caller's end is gone.
bool drain(i2c_node& n) {
  uint8_t buf[4096];
  for (;;) {
    ssize_t len = recv(n.model_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (len > 0) {
      n.ops->write(n.slave, buf, (size_t)len, n.model_fd);
      continue;
    }
    if (len == 0) return false;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

void serve(i2c_node* n) {
  for (;;) {
    pollfd p{n->model_fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard<std::mutex> guard(n->lock);
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) return;
    if (!drain(*n)) return;
  }
}

}  // namespace

int i2c_socket_open(const i2c_socket_ops* ops) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  auto n = std::make_shared<i2c_node>();
  n->ops = ops;
  n->model_fd = fds[1];
  {
    std::lock_guard<std::mutex> guard(g_nodes_lock);
    g_nodes[fds[0]] = n;
  }
  // A read that no write answers gives up instead of hanging the caller.
  timeval limit{2, 0};
  setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  n->thread = std::thread(serve, n.get());
  return fds[0];
}

int i2c_socket_with_slave(int fd, int (*fn)(uint16_t* slave, void* ctx), void* ctx) {
  auto n = node_of(fd);
  if (!n) {
    errno = EBADF;
    return -1;
  }
  std::lock_guard<std::mutex> guard(n->lock);
  drain(*n);
  return fn(&n->slave, ctx);
}

void i2c_socket_close(int fd) {
  std::shared_ptr<i2c_node> n;
  {
    std::lock_guard<std::mutex> guard(g_nodes_lock);
    auto it = g_nodes.find(fd);
    if (it == g_nodes.end()) return;
    n = it->second;
    g_nodes.erase(it);
  }
  {
    std::lock_guard<std::mutex> guard(n->lock);
    drain(*n);
    shutdown(n->model_fd, SHUT_RDWR);
  }
  if (n->thread.joinable()) n->thread.join();
  __real_close(n->model_fd);
}
