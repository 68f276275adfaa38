// Removable media and the USB cable of the simulated board.
//
// The SD card (disk mmcblk0, partition mmcblk0p1, mounted at /mnt/SD, node /dev/mmc/mmcblk0) and
// the USB disk on the OTG port (sda, sda1, /mnt/OTG, /dev/sda1). A medium that goes sends the
// kernel's remove events (partition, then disk), its /sys/block entries go, its storage node
// goes (board_storage.h) and its mounted folder is kept aside in <root>/board/media/ until it
// comes again; one that comes does the reverse with add events (disk, then partition). Every
// new root holds both media. <root>/board/uevent.replay always holds the add events of the
// present media, which "udevadm trigger" sends again.
//
// The USB cable to a host: "/dev/ums_fsg" exists while a host is connected, the first byte of
// /sys/devices/platform/dwc_otg.0/fsg is '1' while the gadget is in use by it ('0' otherwise),
// and connecting or pulling the cable sends the gadget's online or offline event. A host that
// ejects the units empties the gadget's unit files gadget-lun0..2/file (knob usb.host: connected).
//
// Knob storage.nand2_ntfs: stat of /nand2 shows the block size 1024 of a partition that did not
// mount with its own file system.
#pragma once

enum board_medium : int { BOARD_MEDIUM_SD = 0, BOARD_MEDIUM_USB_DISK = 1 };
// Inserts or removes a medium; 0, or -1 with errno. Setting the state it has does nothing.
int board_medium_set(board_medium medium, bool present);
bool board_medium_present(board_medium medium);

enum board_usb_host : int { BOARD_USB_HOST_OUT = 0, BOARD_USB_HOST_IN = 1, BOARD_USB_HOST_EJECT = 2 };
// 0, or -1 with errno.
int board_usb_host_set(board_usb_host state);
