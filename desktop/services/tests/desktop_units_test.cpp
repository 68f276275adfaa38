// The mass-storage units as the status bar drives them, and the NAND partition's remounts.
#include "board/board_media.h"
#include "desktop_services_fixture.h"

namespace {

using Units = DesktopServices;

TEST_F(Units, LinkExportsTheNandOnlyAfterItsUnmount) {
  start_hotplug();
  soc_hotplug_interrupt_execute_trigger();
  drain();
  ASSERT_EQ(lun(1), "/dev/mmcblk0p1\n");
  EXPECT_EQ(lun_d_is_usb_link(), 0);
  EXPECT_EQ(lun_e_is_usb_link(), 1);

  // Still mounted: LUN 0 stays empty.
  lun_usb_link();
  EXPECT_EQ(lun(0), "");

  test_shell_fail("umount", true);
  EXPECT_EQ(soc_hotplug_nand2_unmount(), 1);
  lun_usb_link();
  EXPECT_EQ(lun(0), "");
  test_shell_fail("umount", false);

  EXPECT_EQ(soc_hotplug_nand2_unmount(), 0);
  lun_usb_link();
  EXPECT_EQ(lun(0), "/dev/ndda2\n");
  EXPECT_EQ(lun_d_is_usb_link(), 1);
  std::string log = test_shell_log();
  EXPECT_NE(log.find("[0] sync\n[0] umount /nand2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("echo"), std::string::npos);

  // The host ejects: both units read empty.
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_EJECT), 0);
  EXPECT_EQ(lun_d_is_usb_link(), 0);
  EXPECT_EQ(lun_e_is_usb_link(), 0);

  // After the mount /nand2 is no longer exported by a new link.
  soc_hotplug_lun_clear_all();
  soc_hotplug_nand2_mount();
  lun_usb_link();
  EXPECT_EQ(lun(0), "\n");
  EXPECT_EQ(lun(1), "/dev/mmcblk0p1\n");
}

TEST_F(Units, WithoutACardTheCardUnitIsNotLinked) {
  start_hotplug();
  EXPECT_EQ(lun_e_is_usb_link(), 0);
  ASSERT_TRUE(test_write_file(conLunFile[1], "/dev/x\n"));
  EXPECT_EQ(lun_e_is_usb_link(), 0);  // metric 94 is 0
  SetSystemMetrics(SM_ZAR_SDCARD, 1);
  EXPECT_EQ(lun_e_is_usb_link(), 1);
  ASSERT_EQ(unlink(test_root_path(conLunFile[0]).c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lun_d_is_usb_link(), 1);  // unreadable counts as linked
  EXPECT_NE(testing::internal::GetCapturedStdout().find("can't open /sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file "),
            std::string::npos);
}

TEST_F(Units, MountCheckFallsBackToNtfs) {
  start_hotplug();
  mount_point_check();
  EXPECT_EQ(test_shell_log(), "");
  ASSERT_EQ(board_knob_set_on("storage", "nand2_ntfs", true), 0);
  soc_hotplug_interrupt_syncprocess_nand2();
  EXPECT_EQ(test_shell_log(),
            "[0] sync\n[0] umount /nand2\n[0] mount -o utf8,noatime /dev/ndda2 /nand2\n"
            "[0] /usr/bin/ntfs-3g -o utf8,noatime /dev/ndda2 /nand2\n");
}

}  // namespace
