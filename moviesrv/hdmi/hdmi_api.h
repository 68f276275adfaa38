// The HDMI transmitter library: the video and audio records, the format tables, and plain
// functions over the transmitter driver "/dev/hdmi" and the PHY on the I2C bus "/dev/i2c-3".
// Every function returns 1 for success and 0 for failure unless it says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Video formats in the order of the CEA-861 video identification codes (a 4:3 / 16:9 pair of
// codes shares one format).
enum HDMIVideoFormat : int32_t {
  v640x480p_60Hz = 0,
  v720x480p_60Hz = 1,
  v1280x720p_60Hz = 2,
  v1920x1080i_60Hz = 3,
  v720x480i_60Hz = 4,
  v1920x1080p_60Hz = 9,
  v720x576p_50Hz = 10,
  v1280x720p_50Hz = 11,
  v1920x1080i_50Hz = 12,
  v720x576i_50Hz = 13,
  v1920x1080p_50Hz = 18,
  HDMI_VIDEO_FORMAT_COUNT = 37,
};

enum : int32_t { HDMI_MODE_DVI = 0, HDMI_MODE_HDMI = 1 };
enum : int32_t { HDMI_CS_RGB = 0, HDMI_CS_YCBCR444 = 1, HDMI_CS_YCBCR422 = 2 };
enum : int32_t { HDMI_CD_36 = 0, HDMI_CD_30 = 1, HDMI_CD_24 = 2 };
enum : int32_t { HDMI_ASPECT_4_3 = 0, HDMI_ASPECT_16_9 = 1 };

struct HDMIVideoParameter {
  int32_t mode;
  int32_t resolution;   // HDMIVideoFormat
  int32_t colorSpace;
  int32_t colorDepth;
  int32_t colorimetry;
  int32_t pixelAspectRatio;
};
static_assert(sizeof(HDMIVideoParameter) == 24);

struct HDMIAudioParameter {
  int32_t inputPort;     // 0 PCM path, 1 compressed path, 2 no port set-up
  int32_t outPacket;     // packet type
  int32_t formatCode;    // as a short audio descriptor's: 1 LPCM
  int32_t channelNum;
  int32_t sampleFreq;    // bit number in the descriptor's rate byte
  int32_t wordLength;    // bit number in the descriptor's LPCM size byte
  int32_t words[3];      // sent to the driver together
};
static_assert(sizeof(HDMIAudioParameter) == 36);

// The transmitter's row of a format: words 0-9 are the driver's timing record, word 10 the
// pixel clock (10 kHz units).
inline constexpr size_t HDMI_TIMING_WORDS = 10;
using hdmi_video_rows = std::array<std::array<uint32_t, 11>, HDMI_VIDEO_FORMAT_COUNT>;
extern const hdmi_video_rows HDMIVideoParams;
// The LCD controller timing of a format (92 bytes).
using hdmi_lcdc_rows = std::array<std::array<uint32_t, 23>, HDMI_VIDEO_FORMAT_COUNT>;
extern const hdmi_lcdc_rows LCDCTimimgParams;
static_assert(sizeof(LCDCTimimgParams[0]) == 92 && sizeof(HDMIVideoParams[0]) == 44);
// PHY register values 0x01-0x28: 16 pixel clocks x 3 colour depths (24, 30, 36 bit).
using hdmi_phy_table = std::array<std::array<std::array<uint8_t, 40>, 3>, 16>;
extern const hdmi_phy_table phy_config;
// The phy_config row of a pixel clock, -1 for a clock outside the table.
int hdmi_phy_row(uint32_t pixel_clock);

// One format as the sink's EDID describes it.
struct hdmi_video_timing {
  uint32_t h_blank, h_total, v_total, v_blank;  // vertical per field for interlaced formats
  uint8_t code_4_3, code_16_9;
  uint8_t interlaced;
  uint32_t pixel_clock;  // 10 kHz units
};
extern const std::array<hdmi_video_timing, HDMI_VIDEO_FORMAT_COUNT> aVideoParams;

int HDMIOpen();
int HDMIClose();
int HDMIStart();
int HDMIStop();
int HDMISetHDMIMode(int mode);
int HDMISetVideoMode(const HDMIVideoParameter* video);
int HDMISetAudioMode(const HDMIAudioParameter* audio);
int HDMIGetVideoMode(HDMIVideoParameter* video);
int HDMIGetAudioMode(HDMIAudioParameter* audio);
int HDMISetPixelLimit(int code);
int HDMIGetPixelLimit(int* code);
int HDMISetSpeakerAllocation(int code);
int HDMIGetSpeakerAllocation(int* code);
int HDMISetPowerControl(int on);
int HDMIGetPowerStatus(int* on);
int HDMISetBlueScreen(int on);
int HDMISetAVMute(int mute);
int HDMISetAudioMute(int mute);
int HDMIGetRunStatus();
// The speaker allocation of a channel count: 6 channels 5.1 (11), 8 channels 7.1 (19); other
// counts send nothing.
void hdmi_set_speakers_for(int channels);
int HDMILcdcConfig(int format);
int HDMIPhyConfig(const HDMIVideoParameter* video);
int HDMIDefaultPhyConfig();

// The PHY over I2C (addresses in the 8-bit form).
int PHYConfig(uint32_t pixel_clock, int depth);
int IICOpen();
int IICClose();
int IICWrite(uint8_t address, uint8_t reg, int size, const uint8_t* bytes);
int IICRead(uint8_t address, uint8_t reg, int size, uint8_t* buffer);
// One I2C write of a register number and up to 255 values to the device at address (8-bit
// form) on fd, as the PHY and DDC writes send it; size is checked by the caller.
inline constexpr int HDMI_I2C_MAX_WRITE = 255;
int hdmi_i2c_write(int fd, uint8_t address, uint8_t reg, int size, const uint8_t* bytes);
