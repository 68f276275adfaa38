// The consoles' hot-plug handler fed by the board's uevent seam: the cable's codes, the five
// units, the backlight, the gadget's launcher actions and hostile datagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_backlight.h"
#include "board/board_uevent.h"
#include "soc_cui_hotplug.h"
#include "test_support.h"

namespace {

// Feeds hot-plug messages to the consoles' handler and checks what it leaves behind: the gadget's
// unit files, the event code, the backlight, the printed text and the logged shell commands. The
// fixture binds the hooks and opens the listener. Most tests then write the uevent files a message
// refers to, send the messages, and call soc_hotplug_interrupt_event_process once, which has to
// deal with all that are waiting. The two exit hooks only append to this shared list, so it shows
// which ran and in what order.
std::vector<std::string> g_calls;

void exit_ui() { g_calls.push_back("exit_ui"); }
void exit_cmd() { g_calls.push_back("exit_cmd"); }
// Returns at once, so a pause the handler asks for through this hook costs the tests no time.
void no_wait(unsigned) {}

// The initialiser is positional, so its order has to follow the struct's fields. Only the address
// is handed to the handler, and static storage keeps it valid for the whole run.
constexpr soc_cui_hotplug_hooks conHooks = {exit_ui, "SOC_Video_Dec_Exit_CMD", exit_cmd, false, no_wait};

std::string lun_file(int n) {
  return "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun" + std::to_string(n) + "/file";
}

class CuiHotplug : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    // Starting from empty files lets the tests tell two states apart: "" means the handler never
    // wrote to the unit, "\n" means it cleared it.
    for (int n = 0; n < SOC_CUI_HOTPLUG_LUNS; ++n) ASSERT_TRUE(test_write_file(lun_file(n).c_str(), ""));
    soc_cui_hotplug_bind(&conHooks);
    // A fatal failure here keeps the test body from running without a listener.
    ASSERT_GT(soc_hotplug_interrupt_process_init(), 0);
  }
  // Closing the listener lets the next test's send() again count exactly one.
  void TearDown() override { soc_hotplug_interrupt_process_deinit(); }
  // The assertion counts listeners reached, not messages accepted: a datagram from a foreign port
  // is delivered too and must be refused on the receiving side.
  static void send(const char* event, uint32_t port = BOARD_UEVENT_KERNEL) {
    ASSERT_EQ(board_uevent_send_event(event, nullptr, 0, port), 1) << event;  // one listener
  }
  // The name carries disk and partition: "sdb/sdb1" becomes /sys/block/sdb/sdb1/uevent.
  static void disk(const char* name, const char* uevent) {
    ASSERT_TRUE(test_write_file((std::string("/sys/block/") + name + "/uevent").c_str(), uevent));
  }
};

TEST_F(CuiHotplug, HostConnectedRaisesTheBacklightAndEndsTheConsole) {
  testing::internal::CaptureStdout();
  send("online@/devices/platform/dwc_otg.0/gadget");
  soc_hotplug_interrupt_event_process();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(soc_hotplug_interrupt_get_EventValue(), ONLINE_USB_DEVICE);
  EXPECT_EQ(soc_hotplug_device_get_gadget_state(), SOC_HOTPLUG_GADGET_ONLINE);
  EXPECT_EQ(g_calls, std::vector<std::string>{"exit_ui"});
  board_backlight_state s{};
  ASSERT_TRUE(board_backlight_get(&s));
  EXPECT_EQ(s.brightness, 100u);
  // The counters catch a handler that ends in the right state but sets the brightness or switches
  // on more than once.
  EXPECT_EQ(s.brightness_sets, 1u);
  EXPECT_EQ(s.ons, 1u);
  EXPECT_EQ(s.on, 1u);
}

TEST_F(CuiHotplug, FiveUnitsFillAndTheHostLeavingClearsThem) {
  send("online@/devices/platform/dwc_otg.0/gadget");
  disk("sdb/sdb1", "PHYSDEVPATH=/devices/platform/soc-ohci/usb2/2-1\n");
  disk("mmcblk0/mmcblk0p1", "PHYSDEVPATH=/devices/platform/soc-mmc.0\n");
  disk("sda/sda1", "PHYSDEVPATH=/devices/platform/sata\n");
  send("add@/block/sdb/sdb1");
  send("add@/block/mmcblk0/mmcblk0p1");
  send("add@/block/sda/sda1");
  testing::internal::CaptureStdout();
  soc_hotplug_interrupt_event_process();
  testing::internal::GetCapturedStdout();
  // Units are taken from 1 upwards in the order of the messages, whatever the kind of device; unit
  // 4 has no taker and stays untouched.
  EXPECT_EQ(test_read_file(lun_file(1).c_str()), "/dev/sdb1\n");
  EXPECT_EQ(test_read_file(lun_file(2).c_str()), "/dev/mmcblk0p1\n");
  EXPECT_EQ(test_read_file(lun_file(3).c_str()), "/dev/sda1\n");
  EXPECT_EQ(test_read_file(lun_file(4).c_str()), "");
  EXPECT_EQ(soc_hotplug_device_get_drv_flag(SOC_HOTPLUG_SD), 1);

  // The card taken out: only its unit is freed.
  send("remove@/block/mmcblk0/mmcblk0p1");
  soc_hotplug_interrupt_event_process();
  EXPECT_EQ(test_read_file(lun_file(2).c_str()), "\n");
  EXPECT_EQ(soc_hotplug_device_get_lun_in_use(2), 0);
  // Freeing unit 2 moves nothing: the stick keeps unit 1.
  EXPECT_EQ(test_read_file(lun_file(1).c_str()), "/dev/sdb1\n");

  testing::internal::CaptureStdout();
  send("offline@/devices/platform/dwc_otg.0/gadget");
  soc_hotplug_interrupt_event_process();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SOC_Video_Dec_Exit_CMD \n"), std::string::npos) << out;
  // Unit 4 was never filled, yet it is cleared as well, so its file changes from "" to "\n".
  for (int n = 1; n < SOC_CUI_HOTPLUG_LUNS; ++n) {
    EXPECT_EQ(test_read_file(lun_file(n).c_str()), "\n") << n;
    EXPECT_EQ(soc_hotplug_device_get_lun_in_use(n), 0) << n;
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"exit_ui", "exit_cmd"}));
  // The unit files must be written directly, not through an echo command in a shell.
  EXPECT_EQ(test_shell_log().find("echo"), std::string::npos) << test_shell_log();
}

TEST_F(CuiHotplug, ForgedAndForeignDatagramsAreIgnored) {
  send("online@/devices/platform/dwc_otg.0/gadget");
  // Gives "x" a valid uevent file, so the sender's port is the only reason left to refuse the
  // datagram from 1234.
  disk("x", "PHYSDEVPATH=/devices/platform/sata\n");
  testing::internal::CaptureStdout();
  send("add@/block/x;reboot");
  send("add@/block/../../etc");
  send("add@/block/x", 1234);  // not the kernel
  // This partition is the one the gadget module is loaded with in the launcher test, so announcing
  // it must not fill a further unit.
  send("add@/block/ndda2");
  soc_hotplug_interrupt_event_process();
  testing::internal::GetCapturedStdout();
  for (int n = 1; n < SOC_CUI_HOTPLUG_LUNS; ++n) EXPECT_EQ(test_read_file(lun_file(n).c_str()), "") << n;
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_SATA), "");
  EXPECT_EQ(test_shell_log().find("reboot"), std::string::npos);
}

TEST_F(CuiHotplug, ACardAnnouncedAgainIsFirstTakenAway) {
  send("online@/devices/platform/dwc_otg.0/gadget");
  disk("mmcblk0/mmcblk0p1", "PHYSDEVPATH=/devices/platform/soc-mmc.0\n");
  send("add@/block/mmcblk0/mmcblk0p1");
  testing::internal::CaptureStdout();
  soc_hotplug_interrupt_event_process();
  EXPECT_STREQ(soc_cui_hotplug_last_message(), "add@/block/mmcblk0/mmcblk0p1");
  // The repeat goes straight to the check, without a datagram. It frees unit 1 and forgets the
  // card's path, and does not attach the card again in the same call.
  EXPECT_EQ(soc_cui_hotplug_check("add@/block/mmcblk0/mmcblk0p1"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("disattach primary SD lun : 1\n"), std::string::npos) << out;
  EXPECT_EQ(test_read_file(lun_file(1).c_str()), "\n");
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_SD), "");
}

TEST_F(CuiHotplug, BacklightModes) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(soc_backlight_set(0), 1);
  EXPECT_EQ(soc_backlight_set(1), 1);
  // An unknown mode also returns 1; only the printed line tells it from the supported ones.
  EXPECT_EQ(soc_backlight_set(7), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not support!!!\n");
  board_backlight_state s{};
  ASSERT_TRUE(board_backlight_get(&s));
  EXPECT_EQ(s.on, 0u);
  EXPECT_EQ(s.brightness, 10u);
}

TEST_F(CuiHotplug, LauncherLoadsAndUnloadsTheGadget) {
  ASSERT_TRUE(test_write_file("/sys/devices/platform/dwc_otg.0/fsg", "0\n"));
  testing::internal::CaptureStdout();
  soc_hotplug_interrupt_launcher_action_start_process();  // no host: nothing served
  soc_hotplug_interrupt_launcher_action_process(OFFLINE_USB_DEVICE);
  soc_hotplug_interrupt_exit_process(3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("value: 0x30 \n"), std::string::npos) << out;
  EXPECT_EQ(soc_hotplug_interrupt_get_EventValue(), 0);
  const std::string log = test_shell_log();
  const size_t insmod = log.find("insmod /lib/modules/g_file_storage.ko luns=5 file=/dev/ndda2");
  const size_t remount = log.find("mount -o noatime,utf8 /dev/ndda2 /nand2");
  const size_t rmmod = log.find("rmmod g_file_storage\n");
  EXPECT_NE(insmod, std::string::npos) << log;
  EXPECT_NE(remount, std::string::npos) << log;
  EXPECT_NE(rmmod, std::string::npos) << log;
  // A missing command would give npos, the largest size_t, and could still pass as "later", so the
  // searches are checked for npos first.
  EXPECT_LT(insmod, remount);
  EXPECT_LT(remount, rmmod);
  EXPECT_NE(log.find("umount /nand2"), std::string::npos);
}

}  // namespace
