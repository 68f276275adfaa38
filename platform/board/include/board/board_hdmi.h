// The board's HDMI side: the transmitter "/dev/hdmi", its PHY on "/dev/i2c-3" (address 0x38),
// the sink's DDC channel "/dev/i2c-ddc" and the hot-plug node "/dev/hpd".
//
// What tests and a person choose lives in files under the device root, so that every process
// of the device sees it:
//   board/edid            the sink's EDID, served by the DDC channel (read again at every
//                         transfer; no file: no sink answers)
//   board/hpd             the cable state (one 32-bit word), written by board_hpd_set
//   board/hdmi.log        one line per transmitter request: "%08lx" code, then the words of a
//                         written argument in decimal (a byte argument as one number)
// and knobs (board/board_knob.h): hdmi.fail (request codes, "%lx" words, that the transmitter
// refuses with EIO), hdmi.missing ("/dev/hdmi" is absent), ddc.missing ("/dev/i2c-ddc" is
// absent), hdmi_phy.never_ready (the PHY never reports ready).
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint8_t BOARD_HDMI_PHY_ADDR = 0x38;
inline constexpr uint8_t BOARD_DDC_SEGMENT_ADDR = 0x30;
inline constexpr uint8_t BOARD_DDC_EDID_ADDR = 0x50;

// Sets the cable state (1 in, 0 out, other words are passed on as they are): stored for the
// next open and sent as one event to a process that has "/dev/hpd" open. 0, or -1 with errno.
int board_hpd_set(int32_t state);
// The transmitter state of this process's model.
struct board_hdmi_state {
  int32_t power, mode, color_space, color_depth, aspect, format, running;
  uint32_t timing[10];
  uint32_t lcdc[23];
  int32_t pixel_limit, speaker_allocation;
  uint8_t blue_screen, av_mute, audio_enable;
};
board_hdmi_state board_hdmi_get();
// The PHY's register file 0x00-0x28 and whether it is ready.
bool board_hdmi_phy_ready();
uint8_t board_hdmi_phy_register(uint8_t reg);
