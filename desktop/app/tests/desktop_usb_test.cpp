// USB mass storage as the status bar runs it: the other programs closed, /nand2 unmounted
// before it is exported, the screen closed after the host ejects, and the units cleared before
// /nand2 is mounted again.
#include "board/board_media.h"
#include "desktop_fixture.h"

namespace {

using UsbScreen = DesktopProgram;

constexpr uint32_t conUsbPicture = 0x3070C0;

std::string lun0() { return test_read_file(conLun0); }
// Where a command stands last in the shell log (npos when never run).
size_t last(const std::string& command) { return test_shell_log().rfind(command); }
bool nand2_mounted_after_umount() {
  size_t m = last("mount -o utf8,noatime /dev/ndda2 /nand2"), u = last("umount /nand2");
  return m != std::string::npos && u != std::string::npos && m > u;
}

class MassStorage : public UsbScreen {
 protected:
  // A host connected: the screen up and /nand2 exported while unmounted.
  void connect() {
    ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_IN), 0);
    ASSERT_TRUE(until_ticking([] { return usb() != 0 && lun0() == "/dev/ndda2\n"; }));
    EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBMSC), 1);
    EXPECT_FALSE(nand2_mounted_after_umount()) << test_shell_log();
    EXPECT_NE(last("[0] sync\n[0] umount /nand2"), std::string::npos) << test_shell_log();
  }
};

TEST_F(MassStorage, HostClosesTheOthers_TheScreenShows_TheNandIsExportedUnmounted) {
  start();
  pid_t other = test_start_program("desktop_stub");
  ASSERT_GT(other, 0);
  ASSERT_TRUE(until([] { return FindWindowW(u"Stub", u"desktop_stub") != 0; }));
  connect();
  EXPECT_EQ(test_wait(other, 5000), 0);  // closed, not killed
  EXPECT_TRUE(until([] { return shows(400, 240, conUsbPicture); }));
  EXPECT_TRUE(IsWindow(bar()));
}

TEST_F(MassStorage, EjectClosesTheScreenWithin3s_Metric95UntilTheGadgetIsFree) {
  start();
  connect();
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_EJECT), 0);
  int seconds = 0;
  while (usb() && seconds < 5) {
    zar_clock_advance(1000);
    ++seconds;
    until([] { return usb() == 0; }, 300);
  }
  EXPECT_EQ(usb(), (HWND)0);
  EXPECT_LE(seconds, 3);
  EXPECT_TRUE(until([] { return nand2_mounted_after_umount(); }));
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_USBMSC), 1);
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_OUT), 0);
  EXPECT_TRUE(until_ticking([] { return GetSystemMetrics(SM_ZAR_USBMSC) == 0; }));
}

TEST_F(MassStorage, CableOutClearsTheUnitsThenMountsTheNand) {
  start();
  connect();
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_OUT), 0);
  ASSERT_TRUE(until_ticking(
      [] { return usb() == 0 && nand2_mounted_after_umount() && GetSystemMetrics(SM_ZAR_USBMSC) == 0; }));
  EXPECT_EQ(lun0(), "\n");
  // The next host finds nothing exported before the programs are closed.
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/gadget/gadget-lun1/file"), "\n");
}

TEST_F(MassStorage, AFailedUnmountExportsNothingUntilItWorks) {
  test_shell_fail("umount", true);
  start();
  ASSERT_EQ(board_usb_host_set(BOARD_USB_HOST_IN), 0);
  ASSERT_TRUE(until_ticking([] { return usb() != 0; }));
  for (int i = 0; i < 4; ++i) zar_clock_advance(1000);
  quiet();
  EXPECT_NE(usb(), (HWND)0);
  EXPECT_EQ(lun0(), "");
  test_shell_fail("umount", false);
  EXPECT_TRUE(until_ticking([] { return lun0() == "/dev/ndda2\n"; }));
  EXPECT_NE(usb(), (HWND)0);
}

}  // namespace
