// The desktop's hot-plug listener fed by the board's uevent seam: the media and the cable as the
// board plugs them, the messages it ignores, the units the SD card takes, and hostile datagrams.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "board/board_media.h"
#include "desktop_services_fixture.h"

namespace {

using Hotplug = DesktopServices;
using Broadcasts = std::vector<std::pair<WPARAM, LPARAM>>;

// The sysfs directory of the card's partition: /sys plus the path in the kernel's event. The unit
// file gets only its last component under /dev.
constexpr const char* conCard = "/sys/block/mmcblk0/mmcblk0p1";

// build/bin/board_plug on this root, as a person runs it; its exit status.
int board_plug(const char* what, const char* how) {
  // The child runs the real program, so the change reaches the listener from another process. If
  // exec fails, _exit ends the child with 127 without running the test program's exit handlers,
  // and the caller sees a nonzero status.
  pid_t pid = fork();
  if (pid == 0) {
    execl(BOARD_PLUG, "board_plug", what, how, (char*)nullptr);
    _exit(127);
  }
  int status = test_wait(pid, 10000);
  // A timeout or a death by signal becomes -1, so only a normal exit with 0 passes the callers'
  // checks.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Hotplug, UsbDiskAnnouncedThenItsPartitionRecorded) {
  start_hotplug();
  // The whole disk sets the metric and is broadcast, but leaves the block path empty; only a
  // partition's event fills it.
  send("add@/block/sda");
  drain();
  EXPECT_EQ(soc_hotplug_interrupt_get_EventValue(), ADD_USB_OTG_DEVICE1);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBDISK), 1);
  EXPECT_EQ(s_broadcasts, (Broadcasts{{0x8000, SM_ZAR_USBDISK}}));
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_USB_OTG), "");

  // The partition's uevent file names the OTG controller: announced again, path recorded.
  send("add@/block/sda/sda1");
  ASSERT_TRUE(test_write_file("/sys/block/sdb/sdb1/uevent", "PHYSDEVPATH=/devices/platform/soc-ohci/usb2/2-1\n"));
  send("add@/block/sdb/sdb1");
  drain();
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_USB_OTG), "/sys/block/sda/sda1");
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_USB_HOST), "/sys/block/sdb/sdb1");
  EXPECT_EQ(soc_hotplug_device_get_drv_flag(SOC_HOTPLUG_USB_HOST), 1);
  // Two OTG events gave two broadcasts; the host disk's action only sets its driver flag.
  EXPECT_EQ(s_broadcasts.size(), 2u);

  // Removing the OTG disk leaves the host disk's path untouched.
  s_broadcasts.clear();
  send("remove@/block/sda/sda1");
  drain();
  EXPECT_EQ(soc_hotplug_interrupt_get_EventValue(), REMOVE_USB_OTG_DEVICE1);
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_USB_OTG), "");
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_USB_HOST), "/sys/block/sdb/sdb1");
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBDISK), 0);
  EXPECT_EQ(s_broadcasts, (Broadcasts{{0x8004, SM_ZAR_USBDISK}}));
  // Two OTG additions and one removal each repaint the bar. This list was not cleared along the
  // way, and the host disk adds nothing to it.
  EXPECT_EQ(s_bar, (std::vector<std::string>{"update", "update", "update"}));
}

TEST_F(Hotplug, SystemDevicesAndTheWholeCardAreIgnored) {
  start_hotplug();
  constexpr const char* ignored[] = {
      "add@/block/loop0", "add@/block/ram1", "add@/block/ndda2", "add@/block/mmcblk0",
      "remove@/block/mmcblk0", "add@/devices/platform/soc-sdhc.0", "remove@/class/block", "change@/block/sda",
  };
  // The check is asked directly first, so a failure names the message; sending the same ones then
  // shows that the whole path drops them too.
  for (const char* m : ignored) EXPECT_EQ(soc_hotplug_interrupt_message_valid_check(m), 0) << m;
  for (const char* m : ignored) send(m);
  drain();
  EXPECT_TRUE(s_broadcasts.empty());
  // An empty string means the unit file was never written. A cleared unit holds a newline instead,
  // so this also rules out an attach that was undone.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lun(n), "") << n;
  for (int i = 1; i < SOC_HOTPLUG_ENTRIES; ++i) EXPECT_STREQ(soc_hotplug_device_get_block_path(i), "");
}

TEST_F(Hotplug, CardOutAndInAsTheBoardPlugsIt) {
  // Read again at the end, to show that the card's contents outlive being pulled and put back.
  ASSERT_TRUE(test_write_file("/mnt/SD/kept.txt", "mine"));
  start_hotplug();
  soc_hotplug_interrupt_execute_trigger();  // the present media announce themselves
  drain();
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 1);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBDISK), 1);
  EXPECT_STREQ(soc_hotplug_device_get_block_path(SOC_HOTPLUG_SD), conCard);
  EXPECT_EQ(lun(1), "/dev/mmcblk0p1\n");  // attached with no host connected

  // Cleared so that the comparison below covers the removal alone, without the announcements of
  // the trigger.
  s_broadcasts.clear();
  ASSERT_EQ(board_plug("sd", "out"), 0);
  EXPECT_NE(access("/mnt/SD", F_OK), 0);
  drain();
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 0);
  EXPECT_EQ(s_broadcasts, (Broadcasts{{0x8004, SM_ZAR_SDCARD}}));
  EXPECT_EQ(lun(1), "\n");
  // The unit file and the in-use mark are separate: an emptied file with the mark left on would
  // keep the next card off this unit.
  EXPECT_EQ(soc_hotplug_device_get_lun_in_use(1), 0);

  s_broadcasts.clear();
  ASSERT_EQ(board_plug("sd", "in"), 0);
  drain();
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 1);
  EXPECT_EQ(s_broadcasts, (Broadcasts{{0x8000, SM_ZAR_SDCARD}}));
  EXPECT_EQ(lun(1), "/dev/mmcblk0p1\n");
  EXPECT_EQ(test_read_file("/mnt/SD/kept.txt"), "mine");
  // Units are written directly: the shell saw only the trigger.
  EXPECT_EQ(test_shell_log(), "[0] udevadm trigger\n");
}

// The card is never announced before the first removal, so that one has to cope with a unit that
// was not taken. A unit left marked in one cycle would push the card on to the next, which is why
// unit 2 is watched as well.
TEST_F(Hotplug, OfflineCardCyclesLeaveTheUnitsFree) {
  start_hotplug();
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, false), 0);
    drain();
    EXPECT_EQ(soc_hotplug_device_get_lun_in_use(1), 0) << cycle;
    EXPECT_EQ(soc_hotplug_device_get_lun_in_use(2), 0) << cycle;
    ASSERT_EQ(board_medium_set(BOARD_MEDIUM_SD, true), 0);
    drain();
    EXPECT_EQ(lun(1), "/dev/mmcblk0p1\n") << cycle;
    EXPECT_EQ(soc_hotplug_device_get_lun_in_use(2), 0) << cycle;
  }
}

TEST_F(Hotplug, ThirdRemovableDeviceFindsNoUnit) {
  start_hotplug();
  ASSERT_TRUE(test_write_file("/sys/block/sdc/uevent", "PHYSDEVPATH=/devices/platform/sata.0/host1\n"));
  ASSERT_TRUE(test_write_file("/sys/block/sdd/uevent", "PHYSDEVPATH=/devices/platform/sata.0/host2\n"));
  // The SATA action attaches a unit only while the gadget is online, unlike the card's.
  send("online@/devices/platform/dwc_otg.0/gadget");
  send("add@/block/mmcblk0/mmcblk0p1");
  send("add@/block/sdc");  // a whole-disk name the check announces itself: not a SATA disk
  drain();
  // The path is set and the action called by hand, because the event above does not lead to the
  // SATA entry. The card holds unit 1, so the disk gets unit 2.
  soc_hotplug_device_set_block_path(SOC_HOTPLUG_SATA, "/sys/block/sdd");
  soc_hotplug_interrupt_event_action(ADD_SATA_DEVICE1);
  EXPECT_EQ(lun(2), "/dev/sdd\n");
  soc_hotplug_device_set_block_path(SOC_HOTPLUG_USB_HOST, "/sys/block/sde");
  testing::internal::CaptureStdout();
  // Units 1 and 2 are taken and unit 0 is not handed out. The result 0 therefore means failure,
  // which is why the card's action goes on only with a unit above 0.
  EXPECT_EQ(soc_hotplug_lun_attach_device(SOC_HOTPLUG_USB_HOST), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no free lun"), std::string::npos);
  // The SATA disk's removal frees its unit.
  send("remove@/block/sdd");
  drain();
  // The desktop's action table has no entry for a SATA removal, so both the file and the mark are
  // checked here.
  EXPECT_EQ(lun(2), "\n");
  EXPECT_EQ(soc_hotplug_device_get_lun_in_use(2), 0);
}

TEST_F(Hotplug, CableOnlineAndOffline) {
  start_hotplug();
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_IN), 0);
  drain();
  EXPECT_EQ(soc_hotplug_device_get_gadget_state(), SOC_HOTPLUG_GADGET_ONLINE);
  EXPECT_EQ(s_bar, (std::vector<std::string>{"online"}));
  EXPECT_EQ(access("/dev/ums_fsg", F_OK), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/fsg").substr(0, 1), "1");
  // Nothing has attached a unit in this test, so one is filled by hand to give the offline action
  // something to clear.
  ASSERT_TRUE(test_write_file(conLunFile[0], "/dev/ndda2\n"));
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_OUT), 0);
  drain();
  EXPECT_EQ(soc_hotplug_device_get_gadget_state(), SOC_HOTPLUG_GADGET_OFFLINE);
  EXPECT_EQ(s_bar, (std::vector<std::string>{"online", "offline"}));
  // Going offline clears all three units, including the two that were never attached, so each file
  // now holds a newline.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lun(n), "\n") << n;
  EXPECT_NE(access("/dev/ums_fsg", F_OK), 0);
}

TEST_F(Hotplug, HostileDatagramsReachNoUnitAndNoShell) {
  start_hotplug();
  // Brought online first, so that a refusal below cannot be put down to a missing host.
  send("online@/devices/platform/dwc_otg.0/gadget");
  drain();
  // Each would attach a unit if taken: a uevent file naming the card's controller lies ready.
  ASSERT_TRUE(test_write_file("/sys/block/x;reboot/uevent", "PHYSDEVPATH=mmc\n"));
  ASSERT_TRUE(test_write_file("/nand2/x/uevent", "PHYSDEVPATH=mmc\n"));
  std::string long_name = "add@/block/" + std::string(290, 'a');
  // A name cut down to its first 100 letters would find this file, so shortening an overlong name
  // instead of refusing it would be noticed.
  ASSERT_TRUE(test_write_file(("/sys/block/" + std::string(290, 'a').substr(0, 100) + "/uevent").c_str(), "mmc\n"));
  board_uevent_send(long_name.data(), long_name.size(), BOARD_UEVENT_KERNEL);  // 300 bytes, no NUL
  // /sys/block/ and 110 letters make 121 characters; with /uevent that is 128, which leaves no
  // room for the terminator in 128 bytes.
  std::string long_path = "add@/block/" + std::string(110, 'b');
  send(long_path.c_str());
  send("add@/block/x;reboot");
  send("add@/block/mmcblk0/../../nand2/x");
  send("add@/block//mmcblk0p1");
  send("add@/block/mmcblk0/mmcblk0p1", {}, 1234);  // a real card's event, but not the kernel's
  drain();
  // Still never written, not even cleared.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lun(n), "") << n;
  // The name with a semicolon would leave a trace here if it were ever put into a shell command.
  EXPECT_EQ(test_shell_log(), "");
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_SDCARD), 0);
  for (int i = 1; i < SOC_HOTPLUG_ENTRIES; ++i) EXPECT_STREQ(soc_hotplug_device_get_block_path(i), "");
  // The same card's event from the kernel is taken.
  send("add@/block/mmcblk0/mmcblk0p1");
  drain();
  // Shows that the listener was working all along, so the silence before was refusal and not a
  // dead socket.
  EXPECT_EQ(lun(1), "/dev/mmcblk0p1\n");
}

TEST_F(Hotplug, SocketAndBindFailuresLeaveTheDrainEmpty) {
  // Only the table and actions are bound; opening the socket is the part made to fail, once at
  // each of its two calls.
  desktop_hotplug_bind();
  for (const char* knob : {"socket_fail", "bind_fail"}) {
    ASSERT_EQ(board_knob_set_on("uevent", knob, true), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(soc_hotplug_interrupt_process_init(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(knob[0] == 's' ? "ERROR : socket()" : "ERROR : bind()"), std::string::npos) << out;
    // Switched off again so that the next round fails only at its own call.
    ASSERT_EQ(board_knob_set_on("uevent", knob, false), 0);
  }
  EXPECT_EQ(send("add@/block/sda"), 0);  // nobody listens
  // With no socket open the drain has to return without blocking, and the metric shows that no
  // event was acted on.
  soc_hotplug_interrupt_event_process();
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBDISK), 0);
}

}  // namespace
