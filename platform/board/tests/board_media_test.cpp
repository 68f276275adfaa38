// The uevent seam, the battery converter, removable media and the USB cable, through the
// system's own calls (socket, bind, recvmsg, open, read, stat, system).
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "board/board_battery.h"
#include "board/board_knob.h"
#include "board/board_media.h"
#include "board/board_storage.h"
#include "board/board_uevent.h"
#include "test_support.h"

namespace {

// Gives a netlink socket bound to the groups in the bit mask 0x11 (bits 0 and 4, so groups 1 and
// 5), or -1 when socket or bind fails. nl_pid stays 0, so two listeners can be bound at once
// without choosing a port. The caller closes the descriptor.
int listener() {
  int fd = socket(AF_NETLINK, SOCK_RAW, 15);
  if (fd < 0) return -1;
  sockaddr_nl addr = {};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = 0x11;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Received {
  std::string data;
  // Starts at a value no test expects, so a check against port 0 can only pass after a datagram
  // has filled it in.
  uint32_t port = ~0u;
  bool truncated = false;
};

// One datagram if one waits (cap bytes at most).
bool receive(int fd, Received& r, size_t cap = 4096) {
  // The zero timeout makes a missing datagram an immediate false instead of a hang. The tests can
  // therefore also check that nothing more was sent, but an event must already be queued when the
  // call that sends it returns.
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, 0) != 1) return false;
  std::string buf(cap, '\0');
  sockaddr_nl from = {};
  iovec iov = {buf.data(), buf.size()};
  msghdr msg = {};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n = recvmsg(fd, &msg, 0);
  if (n < 0) return false;
  // recvmsg gets no MSG_TRUNC flag, so n is the number of bytes copied and not the full length of
  // the datagram. A cut is visible only in msg_flags, which is why it is kept separately.
  r.data = buf.substr(0, (size_t)n);
  r.port = from.nl_pid;
  r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
  return from.nl_family == AF_NETLINK;
}

// Joins the NUL-separated strings of a datagram with a bar after each: the bytes of "a", NUL, "b",
// NUL become "a|b|".
std::string first_strings(const std::string& d) {
  std::string out;
  for (size_t s = 0; s < d.size(); s = d.find('\0', s) + 1) {
    out += d.c_str() + s;
    out += "|";
    // Without a closing NUL, find gives npos, and npos + 1 wraps to 0, which would start the loop
    // over for ever. With a closing NUL the next start equals d.size() and the loop ends by
    // itself.
    if (d.find('\0', s) == std::string::npos) break;
  }
  return out;
}

TEST(BoardUevent, EveryListenerHearsWithTheSendersPort) {
  int a = listener(), b = listener();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const char* env[] = {"ACTION=add", "DEVPATH=/block/sda"};
  // The result is the number of listeners reached: 2 here, and 0 at the end of the test once both
  // are closed.
  EXPECT_EQ(board_uevent_send_event("add@/block/sda", env, 2, BOARD_UEVENT_KERNEL), 2);
  EXPECT_EQ(board_uevent_send_event("add@/block/x", nullptr, 0, 4321), 2);
  for (int fd : {a, b}) {
    Received r;
    ASSERT_TRUE(receive(fd, r));
    EXPECT_EQ(first_strings(r.data), "add@/block/sda|ACTION=add|DEVPATH=/block/sda|");
    EXPECT_EQ(r.port, 0u);
    // Both events were queued before the first read, so each listener must hand them over in
    // sending order, and a third read must find nothing.
    ASSERT_TRUE(receive(fd, r));
    EXPECT_EQ(r.port, 4321u);
    EXPECT_FALSE(receive(fd, r));
  }
  // A long datagram is cut to the caller's buffer and says so.
  std::string big(300, 'a');
  EXPECT_EQ(board_uevent_send(big.data(), big.size(), BOARD_UEVENT_KERNEL), 2);
  Received r;
  // 300 bytes were sent and the buffer takes 127, so 127 arrive with the truncation mark. The
  // queue of this listener was emptied above, so this is surely the long datagram.
  ASSERT_TRUE(receive(a, r, 127));
  EXPECT_EQ(r.data.size(), 127u);
  EXPECT_TRUE(r.truncated);
  close(a);
  close(b);
  EXPECT_EQ(board_uevent_send("x", 1, BOARD_UEVENT_KERNEL), 0);
}

TEST(BoardUevent, TriggerReplaysThePresentMedia) {
  // The listener has to be bound before the trigger runs, because the replay goes to the sockets
  // that are listening at that moment.
  int fd = listener();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(system("udevadm trigger"), 0);
  std::string got;
  // Keeps only the first string of each datagram, the action and path. The expected text also
  // fixes the order: a disk comes before its partition.
  for (Received r; receive(fd, r);) got += r.data.substr(0, r.data.find('\0')) + "\n";
  EXPECT_EQ(got, "add@/block/mmcblk0\nadd@/block/mmcblk0/mmcblk0p1\nadd@/block/sda\nadd@/block/sda/sda1\n");
  close(fd);
}

TEST(BoardUevent, KnobsFailSocketAndBind) {
  ASSERT_EQ(board_knob_set_on("uevent", "socket_fail", true), 0);
  EXPECT_LT(socket(AF_NETLINK, SOCK_RAW, 15), 0);
  // The first knob must be off again before the second is tried. Otherwise listener() would fail
  // at socket and the check of bind would prove nothing.
  ASSERT_EQ(board_knob_set_on("uevent", "socket_fail", false), 0);
  ASSERT_EQ(board_knob_set_on("uevent", "bind_fail", true), 0);
  EXPECT_LT(listener(), 0);
}

TEST(BoardMedia, CardGoesAndComesWithItsFiles) {
  // Written while the card is in, so that the same content can be looked for after the card has
  // gone and come back.
  ASSERT_TRUE(test_write_file("/mnt/SD/a.txt", "a"));
  EXPECT_NE(test_read_file("/sys/block/mmcblk0/mmcblk0p1/uevent").find("PHYSDEVPATH=/devices/platform/soc-sdhc.0"), std::string::npos);
  int fd = listener();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
  struct stat st;
  EXPECT_NE(stat("/mnt/SD", &st), 0);
  EXPECT_NE(stat("/sys/block/mmcblk0/mmcblk0p1/uevent", &st), 0);
  EXPECT_FALSE(board_storage_present("/dev/mmc/mmcblk0"));
  EXPECT_FALSE(board_medium_present(BOARD_MEDIUM_SD));
  EXPECT_EQ(test_read_file("/board/uevent.replay").find("mmcblk0"), std::string::npos);
  Received r;
  ASSERT_TRUE(receive(fd, r));
  // Removal announces the partition first and then the disk, the reverse of the order on
  // insertion.
  EXPECT_EQ(r.data.substr(0, r.data.find('\0')), "remove@/block/mmcblk0/mmcblk0p1");
  ASSERT_TRUE(receive(fd, r));
  EXPECT_EQ(r.data.substr(0, r.data.find('\0')), "remove@/block/mmcblk0");

  ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, true), 0);
  EXPECT_EQ(test_read_file("/mnt/SD/a.txt"), "a");
  EXPECT_TRUE(board_storage_present("/dev/mmc/mmcblk0"));
  EXPECT_EQ(stat("/sys/block/mmcblk0/mmcblk0p1/uevent", &st), 0);
  ASSERT_TRUE(receive(fd, r));
  EXPECT_EQ(r.data.substr(0, r.data.find('\0')), "add@/block/mmcblk0");
  // The queue still holds the partition's add event from the insertion above. Exactly one more
  // datagram may follow, so a repeated insertion that sent anything would be caught.
  EXPECT_EQ(board_medium_set(BOARD_MEDIUM_SD, true), 0);  // already in: nothing sent
  ASSERT_TRUE(receive(fd, r));
  EXPECT_FALSE(receive(fd, r));
  close(fd);
}

TEST(BoardMedia, UsbHostCable) {
  struct stat st;
  EXPECT_NE(stat("/dev/ums_fsg", &st), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/fsg"), "0\n");
  int fd = listener();
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_IN), 0);
  EXPECT_EQ(stat("/dev/ums_fsg", &st), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/fsg"), "1\n");
  Received r;
  ASSERT_TRUE(receive(fd, r));
  EXPECT_EQ(r.data.substr(0, r.data.find('\0')), "online@/devices/platform/dwc_otg.0/gadget");
  ASSERT_TRUE(test_write_file("/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file", "/dev/ndda2\n"));
  // Ejecting empties the file of the lun but leaves fsg at 1. Only pulling the cable removes the
  // device node.
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_EJECT), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file"), "");
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/fsg"), "1\n");
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_OUT), 0);
  EXPECT_NE(stat("/dev/ums_fsg", &st), 0);
  // The next datagram after "online" is already "offline", so neither writing the lun file nor the
  // eject has sent an event.
  ASSERT_TRUE(receive(fd, r));
  EXPECT_EQ(r.data.substr(0, r.data.find('\0')), "offline@/devices/platform/dwc_otg.0/gadget");
  close(fd);
}

TEST(BoardBattery, ScriptedSamplesThenTheLastRepeats) {
  // Each sample is a value and its flags, and a read returns one as 8 bytes. Five reads of a
  // script of three must give 1, 2, 3, 3, 3.
  board_battery_sample s[] = {{1, 0}, {2, 1}, {3, 0x11}};
  ASSERT_EQ(board_battery_script(s, 3), 0);
  int fd = open("/dev/bat_detect", O_RDWR);
  ASSERT_GE(fd, 0);
  for (uint32_t want : {1u, 2u, 3u, 3u, 3u}) {
    board_battery_sample got = {};
    ASSERT_EQ(read(fd, &got, sizeof got), 8);
    EXPECT_EQ(got.value, want);
  }
  // Changes only the flags of the repeated sample: 0x11 becomes 0 while the value stays 3, and the
  // open descriptor sees it at its next read.
  ASSERT_EQ(board_battery_set_charger(0), 0);
  board_battery_sample got = {};
  ASSERT_EQ(read(fd, &got, sizeof got), 8);
  EXPECT_EQ(got.value, 3u);
  EXPECT_EQ(got.flags, 0u);
  ASSERT_EQ(board_battery_set_mv(3900), 0);
  ASSERT_EQ(read(fd, &got, sizeof got), 8);
  // The division rounds down, so the raw value must be rounded up: 2663 * 6000 / 4096 gives 3900,
  // while 2662 would give 3899.
  EXPECT_EQ((int64_t)got.value * 6000 / 4096, 3900);
  // Raw bytes are handed out as they are, so a reader that asks for 8 can be given a short read of
  // 3.
  ASSERT_EQ(board_battery_script_bytes("abc", 3), 0);
  EXPECT_EQ(read(fd, &got, sizeof got), 3);
  close(fd);
  // An empty script takes the node away: open now fails with ENOENT, as for a device that does not
  // exist.
  ASSERT_EQ(board_battery_script_bytes(nullptr, 0), 0);
  EXPECT_LT(open("/dev/bat_detect", O_RDWR), 0);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
