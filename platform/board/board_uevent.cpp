// The uevent seam: a netlink socket of protocol 15 (kernel object uevents) becomes an AF_UNIX
// datagram socket of this device, bound in <root>/board/uevent/ as "<pid>.<fd>". Senders write
// each datagram with a small header holding their port id to every socket there (a multicast:
// every listener hears every event); recvmsg strips the header and gives the port id back as
// the sender's netlink address, as the kernel does.
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/board_knob.h"
#include "board/board_uevent.h"
#include "board_internal.h"

extern "C" {
int __real_socket(int domain, int type, int protocol);
int __real_bind(int fd, const struct sockaddr* addr, socklen_t len);
ssize_t __real_recvmsg(int fd, struct msghdr* msg, int flags);
}

namespace {

constexpr int conNetlinkUevent = 15;  // NETLINK_KOBJECT_UEVENT
constexpr char conDir[] = "board/uevent";

// The payload starts at offset 8, right after this header. Both ends copy the struct with memcpy
// in the machine's own byte order, so sender and receiver must agree on this layout.
struct UeventHeader {
  char magic[4];
  uint32_t port;
};
static_assert(sizeof(UeventHeader) == 8);
constexpr char conMagic[4] = {'U', 'E', 'V', '1'};

// Names this process bound, by descriptor: the close of the socket removes its name.
std::mutex g_lock;
std::unordered_map<int, std::string>& bound_names() {
  static std::unordered_map<int, std::string> names;
  return names;
}

// A socket that was never bound has no entry, and nothing is unlinked for it. The name is copied
// out first so the file is removed after the lock is released.
void uevent_close(int fd) {
  std::string host;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = bound_names().find(fd);
    if (it == bound_names().end()) return;
    host = it->second;
    bound_names().erase(it);
  }
  __real_unlink(host.c_str());
}

// Descriptors of uevent sockets are entered in the models' table so close reaches uevent_close.
constexpr board_model con_uevent = {"uevent socket", nullptr, nullptr, uevent_close, nullptr, nullptr};

int set_errno(int e) {
  errno = e;
  return -1;
}

// Creates the folder on demand, so a sender may run before the first listener has bound.
int listener_dir(std::string& out) {
  char path[4096];
  if (board_root_path(conDir, path, sizeof path) != 0) return -1;
  out = path;
  return board_mkdirs(out);
}

// An AF_UNIX address for name inside the folder held open as dirfd (any root length fits).
socklen_t address_in(int dirfd, const std::string& name, sockaddr_un& un) {
  memset(&un, 0, sizeof un);
  un.sun_family = AF_UNIX;
  // Going through the open descriptor keeps the root's length out of the address:
  // "/proc/self/fd/7/1234.5" takes 22 bytes wherever the root lies. The caller must keep dirfd
  // open until its bind or sendto has returned.
  std::string p = "/proc/self/fd/" + std::to_string(dirfd) + "/" + name;
  // Zero tells the caller that the name does not fit; the comparison leaves room for the
  // terminating null.
  if (p.size() >= sizeof un.sun_path) return 0;
  memcpy(un.sun_path, p.c_str(), p.size() + 1);
  return socklen_t(offsetof(sockaddr_un, sun_path) + p.size() + 1);
}

bool is_uevent_fd(int fd) { return board_model_fd_find(fd) == &con_uevent; }

int uevent_bind(int fd, const struct sockaddr* addr, socklen_t len) {
  if (!addr || len < sizeof(sockaddr_nl) || addr->sa_family != AF_NETLINK) return set_errno(EINVAL);
  if (board_knob_on("uevent", "bind_fail")) return set_errno(EADDRINUSE);
  std::string dir;
  if (listener_dir(dir) != 0) return -1;
  int dirfd = __real_open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return -1;
  std::string name = std::to_string(getpid()) + "." + std::to_string(fd);
  __real_unlink((dir + "/" + name).c_str());  // a name left by a dead process of the same pid
  sockaddr_un un;
  socklen_t un_len = address_in(dirfd, name, un);
  int rc = un_len ? __real_bind(fd, reinterpret_cast<sockaddr*>(&un), un_len) : set_errno(ENAMETOOLONG);
  // Saved because closing dirfd may overwrite the errno that bind left for the caller.
  int e = errno;
  __real_close(dirfd);
  if (rc == 0) {
    std::lock_guard<std::mutex> hold(g_lock);
    bound_names()[fd] = dir + "/" + name;
  }
  errno = e;
  return rc;
}

// Copies a payload into the caller's buffers; the count copied.
size_t scatter(const struct msghdr* msg, const char* data, size_t len) {
  // Fills the buffers in order and stops when either side runs out: 10 bytes into two buffers of 4
  // copies 8, which the caller reports as truncation.
  size_t done = 0;
  for (size_t i = 0; i < msg->msg_iovlen && done < len; ++i) {
    size_t n = std::min(len - done, msg->msg_iov[i].iov_len);
    memcpy(msg->msg_iov[i].iov_base, data + done, n);
    done += n;
  }
  return done;
}

ssize_t uevent_recvmsg(int fd, struct msghdr* msg, int flags) {
  // Sized for the largest frame board_uevent_send builds, so truncation is decided only against
  // the caller's own buffers.
  std::vector<char> buf(sizeof(UeventHeader) + BOARD_UEVENT_MAX);
  struct iovec iov = {buf.data(), buf.size()};
  struct msghdr own = {};
  own.msg_iov = &iov;
  own.msg_iovlen = 1;
  // MSG_TRUNC is held back because it would make n the datagram's full length, possibly more than
  // buf holds, and the copy below relies on n bytes being there. Other flags, such as MSG_PEEK,
  // pass through.
  ssize_t n = __real_recvmsg(fd, &own, flags & ~MSG_TRUNC);
  if (n < 0) return n;
  UeventHeader head = {{0, 0, 0, 0}, ~0u};  // a datagram not written by the seam: no kernel's
  size_t skip = 0;
  if ((size_t)n >= sizeof head && memcmp(buf.data(), conMagic, sizeof conMagic) == 0) {
    memcpy(&head, buf.data(), sizeof head);
    skip = sizeof head;
  }
  size_t len = (size_t)n - skip;
  size_t copied = scatter(msg, buf.data() + skip, len);
  // With a payload of 100 bytes and 64 bytes of room, the flag is set and the call returns 64, or
  // 100 if the caller asked for MSG_TRUNC.
  msg->msg_flags = copied < len ? MSG_TRUNC : 0;
  msg->msg_controllen = 0;
  if (msg->msg_name && msg->msg_namelen > 0) {
    sockaddr_nl from = {};
    from.nl_family = AF_NETLINK;
    from.nl_pid = head.port;
    // Group 1 marks a multicast from the kernel's port; any other port shows as a message sent to
    // no group.
    from.nl_groups = head.port == BOARD_UEVENT_KERNEL ? 1 : 0;
    size_t give = std::min<size_t>(msg->msg_namelen, sizeof from);
    memcpy(msg->msg_name, &from, give);
    // The full address size is reported even when fewer bytes were copied, so a caller with a
    // short buffer can notice.
    msg->msg_namelen = sizeof from;
  }
  return (flags & MSG_TRUNC) ? (ssize_t)len : (ssize_t)copied;
}

// Runs of blanks give no empty words, and a blank line gives an empty list.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  for (size_t s = 0, e; s < line.size(); s = e + 1) {
    e = line.find_first_of(" \t", s);
    if (e == std::string::npos) e = line.size();
    if (e > s) words.push_back(line.substr(s, e - s));
  }
  return words;
}

}  // namespace

// Returns how many sockets took the datagram, which may be 0 when nobody listens, or -1 when
// nothing could be sent at all.
int board_uevent_send(const void* data, size_t len, uint32_t port) {
  if (len > BOARD_UEVENT_MAX) return set_errno(EMSGSIZE);
  std::string dir;
  if (listener_dir(dir) != 0) return -1;
  int dirfd = __real_open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return -1;
  // closedir closes the descriptor the stream owns, so the stream gets a duplicate and dirfd stays
  // usable for the addresses and the unlink below.
  DIR* d = fdopendir(dup(dirfd));
  if (!d) {
    __real_close(dirfd);
    return -1;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::vector<char> frame(sizeof(UeventHeader) + len);
  UeventHeader head;
  memcpy(head.magic, conMagic, sizeof conMagic);
  head.port = port;
  memcpy(frame.data(), &head, sizeof head);
  if (len) memcpy(frame.data() + sizeof head, data, len);
  int tx = __real_socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (tx < 0) {
    __real_close(dirfd);
    return -1;
  }
  int reached = 0;
  for (const std::string& name : names) {
    sockaddr_un un;
    socklen_t un_len = address_in(dirfd, name, un);
    if (!un_len) continue;
    // MSG_DONTWAIT keeps a listener with a full queue from blocking the sender; it misses this
    // event, and its name stays for the next one.
    if (sendto(tx, frame.data(), frame.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&un), un_len) >= 0) {
      ++reached;
    } else if (errno == ECONNREFUSED) {
      unlinkat(dirfd, name.c_str(), 0);  // its process is gone
    }
  }
  __real_close(tx);
  __real_close(dirfd);
  return reached;
}

// Each string is stored with its terminating null: event "add@/x" with "A=1" makes 7 + 4 = 11
// bytes.
int board_uevent_send_event(const char* event, const char* const* env, size_t env_count, uint32_t port) {
  if (!event) return set_errno(EINVAL);
  std::string data(event);
  data.push_back('\0');
  for (size_t i = 0; i < env_count; ++i) {
    data += env[i];
    data.push_back('\0');
  }
  return board_uevent_send(data.data(), data.size(), port);
}

int board_uevent_send_line(const std::string& line) {
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return 0;
  // These pointers look into words, which must stay unchanged until the send returns.
  std::vector<const char*> env;
  for (size_t i = 1; i < words.size(); ++i) env.push_back(words[i].c_str());
  return board_uevent_send_event(words[0].c_str(), env.data(), env.size(), BOARD_UEVENT_KERNEL);
}

int board_uevent_replay() {
  char path[4096];
  if (board_root_path("board/uevent.replay", path, sizeof path) != 0) return 0;
  std::string text = board_read_text(path);
  int sent = 0;
  for (size_t s = 0, e; s < text.size(); s = e + 1) {
    e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(s, e - s);
    // Blank lines are tested here because sending one also returns 0. A line sent while nobody
    // listens still counts.
    if (!split_words(line).empty() && board_uevent_send_line(line) >= 0) ++sent;
  }
  return sent;
}

// The result means something only when handled is set; otherwise the 0 is a filler and the bind is
// still to be done.
int board_uevent_bind_hook(int fd, const struct sockaddr* addr, socklen_t len, bool* handled) {
  *handled = is_uevent_fd(fd);
  return *handled ? uevent_bind(fd, addr, len) : 0;
}

extern "C" {

int __wrap_socket(int domain, int type, int protocol) {
  if (domain != AF_NETLINK || protocol != conNetlinkUevent) return __real_socket(domain, type, protocol);
  if (board_knob_on("uevent", "socket_fail")) return set_errno(EACCES);
  // The caller's socket type is replaced by SOCK_DGRAM, which keeps one event per read; only the
  // close-on-exec and non-blocking bits carry over.
  int fd = __real_socket(AF_UNIX, SOCK_DGRAM | (type & (SOCK_CLOEXEC | SOCK_NONBLOCK)), 0);
  // This entry is what makes the later bind, recvmsg and close treat the descriptor as a uevent
  // socket.
  if (fd >= 0) board_model_fd_add(fd, &con_uevent);
  return fd;
}

ssize_t __wrap_recvmsg(int fd, struct msghdr* msg, int flags) {
  if (!msg || !is_uevent_fd(fd)) return __real_recvmsg(fd, msg, flags);
  return uevent_recvmsg(fd, msg, flags);
}

}  // extern "C"
