// The kernel's device events (uevents) on the simulated board. On the device a program hears
// them on a netlink socket (socket(16, SOCK_RAW, 15), bound with groups 0x11); here that
// socket is an AF_UNIX datagram socket bound under <root>/board/uevent/, so it hears only its
// own device. Each datagram keeps the sender's port id, which recvmsg hands back in the
// netlink address: 0 for the kernel (the board's models), anything else for a user process.
// Knobs: uevent.socket_fail, uevent.bind_fail (flags: those calls fail).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t BOARD_UEVENT_KERNEL = 0;  // the kernel's port id
inline constexpr size_t BOARD_UEVENT_MAX = 8192;    // the longest datagram the seam carries

// Sends one datagram to every listener of the device; the number reached, or -1 with errno
// (EMSGSIZE above BOARD_UEVENT_MAX, ENOENT without a root).
int board_uevent_send(const void* data, size_t len, uint32_t port);
// An old-form event: "action@devpath", NUL, then each "KEY=VALUE", NUL.
int board_uevent_send_event(const char* event, const char* const* env, size_t env_count, uint32_t port);
// What "udevadm trigger" does: sends, from the kernel, each line of <root>/board/uevent.replay
// (an event, then its KEY=VALUE words, parted by blanks). The number of datagrams sent.
int board_uevent_replay();
