// The transmitter functions over "/dev/hdmi".
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "hdmi_api.h"
#include "soc_log.h"
#include "soc_output_gen.h"

namespace {

// Requests of the transmitter driver: type 'h' video and transmitter, 'a' audio.
enum : unsigned long {
  // These follow the Linux ioctl layout: direction in the top two bits, then argument size, type
  // letter and number. 0x40286803 passes 0x28 = 40 bytes to the driver, type 0x68 ('h'), number 3.
  // Requests may share a number, as 0x6808, 0x40046808 and 0x80186808 do, because direction and
  // size keep them apart.
  HDMI_IOC_START = 0x6800,
  HDMI_IOC_STOP = 0x6801,
  HDMI_IOC_SET_COLORSPACE = 0x40046800,
  HDMI_IOC_SET_COLORDEPTH = 0x40046801,
  HDMI_IOC_SET_HDMIMODE = 0x40046802,
  HDMI_IOC_SET_VIDEOMODE = 0x40286803,
  HDMI_IOC_SET_BLUESCREEN = 0x40016804,
  HDMI_IOC_SET_PIXEL_LIMIT = 0x40046805,
  HDMI_IOC_SET_AVMUTE = 0x40016806,
  HDMI_IOC_SET_AUDIOPACKETTYPE = 0x40046807,
  HDMI_IOC_RESET_AUISAMPLEFREQ = 0x6808,
  HDMI_IOC_SET_AUDIOSAMPLEFREQ = 0x40046808,
  // The size 0x18 is 24 bytes, exactly one HDMIVideoParameter, so a change to that record breaks
  // this request.
  HDMI_IOC_GET_VIDEOCONFIG = 0x80186808,
  HDMI_IOC_SET_AUDIOCHANNEL = 0x40046809,
  HDMI_IOC_GET_HDMISTART = 0x80046809,
  HDMI_IOC_SET_SPEAKER_ALLOCATION = 0x4004680A,
  HDMI_IOC_GET_PIXEL_LIMIT = 0x8004680A,
  HDMI_IOC_GET_SPEAKER_ALLOCATION = 0x8004680B,
  HDMI_IOC_GET_AUDIOCHANNEL = 0x8004680C,
  HDMI_IOC_GET_AUDIOSAMPLEFREQ = 0x8004680D,
  HDMI_IOC_GET_AUDIOPACKETTYPE = 0x4004680E,
  HDMI_IOC_SET_AUDIOENABLE = 0x40016813,
  HDMI_IOC_SET_PIXEL_ASPECT_RATIO = 0x40046814,
  HDMI_IOC_SET_VIDEOFORMAT_INFO = 0x40046815,
  // The size 0x5C is 92 bytes, one LCDCTimimgParams row of 23 words.
  HDMI_IOC_SET_LCDC_TIMING = 0x405C681E,
  HDMI_IOC_SET_PWR_CONTROL = 0x4004681F,
  HDMI_IOC_GET_PWR_STATUS = 0x8004681F,
  HDMI_IOC_GET_PHYREADY = 0x80016800,
  AUDIO_IOC_START = 0x6100,
  AUDIO_IOC_RESET = 0x6102,
  AUDIO_IOC_SET_PORT = 0x40046100,
  AUDIO_IOC_GET_PORT = 0x80046100,
  AUDIO_IOC_SET_SAMPLEFREQ = 0x40046101,
  AUDIO_IOC_GET_SAMPLEFREQ = 0x80046101,
  AUDIO_IOC_SET_CODINGTYPE = 0x40046102,
  AUDIO_IOC_GET_CODINGTYPE = 0x80046102,
  AUDIO_IOC_SET_CHANNEL = 0x40046103,
  AUDIO_IOC_GET_CHANNEL = 0x80046103,
  AUDIO_IOC_SET_WORDLENGTH = 0x40046104,
  AUDIO_IOC_SET_WORDS = 0x400C6105,
  AUDIO_IOC_GET_WORDS = 0x800C6105,
  AUDIO_IOC_SET_SPDIF_CODING = 0x40046106,
  AUDIO_IOC_SET_FORMATCODE = 0x40046107,
  AUDIO_IOC_GET_FORMATCODE = 0x80046107,
  AUDIO_IOC_SET_WORDLENGTH_INDEX = 0x40046108,
  AUDIO_IOC_GET_WORDLENGTH_INDEX = 0x80046108,
};

constexpr int conLpcm = 1;
constexpr int conPhyReadyReads = 101;

// Both descriptors hold the same number while open, and -1 otherwise. Only one of them may be
// closed.
int g_hdmi_fd = -1;
int g_audio_fd = -1;

// A negative descriptor fails here without an ioctl, so most callers need no open check of their
// own.
bool request(int fd, unsigned long code, void* arg = nullptr) { return fd >= 0 && ioctl(fd, code, arg) >= 0; }

// The driver gets the address of the parameter's local copy, so the caller's value cannot change.
int set_int(unsigned long code, int value) { return request(g_hdmi_fd, code, &value) ? 1 : 0; }

// For requests whose encoded size is one byte; passing an int's address would make the result
// depend on byte order.
int set_byte(unsigned long code, int value) {
  unsigned char byte = (unsigned char)value;
  return request(g_hdmi_fd, code, &byte) ? 1 : 0;
}

int get_int(unsigned long code, int* out) { return out && request(g_hdmi_fd, code, out) ? 1 : 0; }

// Guards the table lookups. It checks the range only, so an index without a name in the enum, such
// as 5, passes too.
bool valid_format(int format) { return format >= 0 && format < HDMI_VIDEO_FORMAT_COUNT; }

// Driver code for a sample-size index.
int word_length_code(int index) {
  // Index 1 gives code 5 and index 4 gives 7; an index outside 0..8 gives 6.
  constexpr int conCodes[] = {1, 5, 2, 3, 7, 11, 8, 9, 10};
  return index >= 0 && index < (int)(sizeof conCodes / sizeof conCodes[0]) ? conCodes[index] : 6;
}

// The pixel value limitation for a colour space and format.
int pixel_limit_for(int color_space, int format) {
  // RGB is limited for every format but 640x480.
  if (color_space == HDMI_CS_RGB) return format == v640x480p_60Hz ? 0 : 1;
  if (color_space == HDMI_CS_YCBCR444 || color_space == HDMI_CS_YCBCR422) return 2;
  return 0;
}

// Sets up input port 0 and stops at the first refused request, leaving the earlier ones in force.
// HDMISetAudioMode has reset the audio block before this runs.
bool set_pcm_path(const HDMIAudioParameter& a) {
  // The coding type is 0 for LPCM and 1 for anything else, while the format code goes out
  // unchanged.
  int lpcm_flag = a.formatCode == conLpcm ? 0 : 1;
  int rate = a.sampleFreq, channels = a.channelNum, code = a.formatCode;
  if (!request(g_audio_fd, AUDIO_IOC_SET_SAMPLEFREQ, &rate) || !request(g_audio_fd, AUDIO_IOC_SET_CHANNEL, &channels) ||
      !request(g_audio_fd, AUDIO_IOC_SET_CODINGTYPE, &lpcm_flag) ||
      !request(g_audio_fd, AUDIO_IOC_SET_FORMATCODE, &code))
    return false;
  // Sample size matters for LPCM only. The driver gets both the translated code and the plain
  // index, since HDMIGetAudioMode reads back the index: wordLength 1 sends code 5 and index 1.
  if (a.formatCode == conLpcm) {
    int length = word_length_code(a.wordLength), index = a.wordLength;
    if (!request(g_audio_fd, AUDIO_IOC_SET_WORDLENGTH, &length) ||
        !request(g_audio_fd, AUDIO_IOC_SET_WORDLENGTH_INDEX, &index))
      return false;
  }
  // The parameter is const and the request takes a plain pointer, so the three words go through a
  // copy.
  int32_t words[3];
  memcpy(words, a.words, sizeof words);
  return request(g_audio_fd, AUDIO_IOC_START) && request(g_audio_fd, AUDIO_IOC_SET_WORDS, words);
}

}  // namespace

// Opening again keeps the existing descriptor. Opens are not counted, so a single HDMIClose ends
// the use for every caller.
int HDMIOpen() {
  if (g_hdmi_fd < 0) {
    g_hdmi_fd = open("/dev/hdmi", O_RDWR);
    if (g_hdmi_fd < 0) return 0;
  }
  g_audio_fd = g_hdmi_fd;
  return 1;
}

// Closing when nothing is open counts as success. The audio descriptor is only forgotten, not
// closed a second time.
int HDMIClose() {
  if (g_hdmi_fd < 0) return 1;
  if (close(g_hdmi_fd) != 0) return 0;
  g_hdmi_fd = g_audio_fd = -1;
  return 1;
}

// A running transmitter is stopped before the start; the result of that stop is ignored and only
// the start decides the return value.
int HDMIStart() {
  if (g_hdmi_fd < 0) return 0;
  soc_output_changed();
  request(g_hdmi_fd, HDMI_IOC_STOP);
  return request(g_hdmi_fd, HDMI_IOC_START) ? 1 : 0;
}

// The output change is announced even when the device is not open, although the call then returns
// 0.
int HDMIStop() {
  soc_output_changed();
  return request(g_hdmi_fd, HDMI_IOC_STOP) ? 1 : 0;
}

int HDMISetHDMIMode(int mode) { return set_int(HDMI_IOC_SET_HDMIMODE, mode); }
int HDMISetPixelLimit(int code) { return set_int(HDMI_IOC_SET_PIXEL_LIMIT, code); }
int HDMISetSpeakerAllocation(int code) { return set_int(HDMI_IOC_SET_SPEAKER_ALLOCATION, code); }
int HDMISetPowerControl(int on) { return set_int(HDMI_IOC_SET_PWR_CONTROL, on); }
int HDMISetBlueScreen(int on) { return set_byte(HDMI_IOC_SET_BLUESCREEN, on); }
int HDMISetAVMute(int mute) { return set_byte(HDMI_IOC_SET_AVMUTE, mute); }
// The driver's switch enables audio, so the mute value is inverted: mute 1 sends 0.
int HDMISetAudioMute(int mute) { return set_byte(HDMI_IOC_SET_AUDIOENABLE, mute ? 0 : 1); }

int HDMIGetPixelLimit(int* code) { return get_int(HDMI_IOC_GET_PIXEL_LIMIT, code); }
int HDMIGetSpeakerAllocation(int* code) { return get_int(HDMI_IOC_GET_SPEAKER_ALLOCATION, code); }
int HDMIGetPowerStatus(int* on) { return get_int(HDMI_IOC_GET_PWR_STATUS, on); }

int HDMIGetVideoMode(HDMIVideoParameter* video) {
  return video && request(g_hdmi_fd, HDMI_IOC_GET_VIDEOCONFIG, video) ? 1 : 0;
}

// Returns the driver's own value, not a success flag; 0 means either not running or a failed
// query.
int HDMIGetRunStatus() {
  int running = 0;
  return request(g_hdmi_fd, HDMI_IOC_GET_HDMISTART, &running) ? running : 0;
}

void hdmi_set_speakers_for(int channels) {
  constexpr int conSpeaker51 = 0x0B, conSpeaker71 = 0x13;  // CEA-861 allocations
  if (channels == 6) HDMISetSpeakerAllocation(conSpeaker51);
  else if (channels == 8) HDMISetSpeakerAllocation(conSpeaker71);
}

int HDMILcdcConfig(int format) {
  if (g_hdmi_fd < 0 || !valid_format(format)) return 0;
  // A copy is needed because the table is const and the request takes a writable pointer.
  std::array<uint32_t, 23> row = LCDCTimimgParams[format];
  return request(g_hdmi_fd, HDMI_IOC_SET_LCDC_TIMING, row.data()) ? 1 : 0;
}

namespace {

// Waits (without a pause) until the PHY is ready, its query fails or 101 reads were made; the
// transmitter goes on in every case.
int phy_config_and_wait(uint32_t clock, int depth) {
  // No readiness query is made unless the PHY accepted its settings, and that is the only failure
  // after the open check.
  if (g_hdmi_fd < 0 || !PHYConfig(clock, depth)) return 0;
  for (int i = 0; i < conPhyReadyReads; ++i) {
    unsigned char ready = 0;
    if (!request(g_hdmi_fd, HDMI_IOC_GET_PHYREADY, &ready) || ready) break;
  }
  return 1;
}

}  // namespace

// Word 10 of the format's row is the pixel clock; the colour depth selects the PHY settings
// together with it.
int HDMIPhyConfig(const HDMIVideoParameter* video) {
  if (!video || !valid_format(video->resolution)) return 0;
  return phy_config_and_wait(HDMIVideoParams[video->resolution][10], video->colorDepth);
}

// 14850 in 10 kHz units is 148.5 MHz, here with 24-bit colour.
int HDMIDefaultPhyConfig() { return phy_config_and_wait(14850, HDMI_CD_24); }

// Programs a complete video mode: LCD controller timing, transmitter settings, pixel limit and
// finally the PHY. Any failure returns at once and leaves the steps already made in place, so the
// caller must not assume the old mode still stands.
int HDMISetVideoMode(const HDMIVideoParameter* video) {
  if (!video || g_hdmi_fd < 0 || !valid_format(video->resolution)) return 0;
  soc_output_changed();
  std::array<uint32_t, 11> row = HDMIVideoParams[video->resolution];
  // An interlaced format is reached through a progressive one. For example, 1920x1080i at 50 Hz
  // first sets timing and PHY for 1920x1080p at 60 Hz, then goes on with its own values. The
  // caller's record stays unchanged because only the copy is altered.
  HDMIVideoParameter progressive = *video;
  if (video->resolution == v1920x1080i_60Hz || video->resolution == v1920x1080i_50Hz)
    progressive.resolution = v1920x1080p_60Hz;
  else if (video->resolution == v720x480i_60Hz || video->resolution == v720x576i_50Hz)
    progressive.resolution = v720x480p_60Hz;
  if (progressive.resolution != video->resolution &&
      (!HDMILcdcConfig(progressive.resolution) || !HDMIPhyConfig(&progressive)))
    return 0;
  // For an interlaced format this replaces the interim progressive timing; for the others it is
  // the first timing sent.
  if (!HDMILcdcConfig(video->resolution)) return 0;
  int aspect = video->pixelAspectRatio, format = video->resolution;
  int color_space = video->colorSpace, depth = video->colorDepth;
  // The row has 11 words, but the video mode request carries 40 bytes, the first ten; the eleventh
  // is used by HDMIPhyConfig.
  if (!request(g_hdmi_fd, HDMI_IOC_SET_PIXEL_ASPECT_RATIO, &aspect) ||
      !request(g_hdmi_fd, HDMI_IOC_SET_VIDEOMODE, row.data()) ||
      !request(g_hdmi_fd, HDMI_IOC_SET_VIDEOFORMAT_INFO, &format) ||
      !request(g_hdmi_fd, HDMI_IOC_SET_COLORSPACE, &color_space) ||
      !request(g_hdmi_fd, HDMI_IOC_SET_COLORDEPTH, &depth))
    return 0;
  if (!HDMISetPixelLimit(pixel_limit_for(video->colorSpace, video->resolution))) {
    soc_log_error("fail to set pixel limitation!!\n");
    return 0;
  }
  return HDMIPhyConfig(video);
}

// Resets audio, sets up the path named by inputPort, then sends the settings common to all ports.
// An unknown port is refused only after the reset has been sent.
int HDMISetAudioMode(const HDMIAudioParameter* audio) {
  if (!audio || g_audio_fd < 0) return 0;
  if (!request(g_audio_fd, AUDIO_IOC_RESET)) return 0;
  switch (audio->inputPort) {
    case 0:
      if (!set_pcm_path(*audio)) return 0;
      break;
    // The compressed path needs just one flag, 0 for LPCM and 1 for other formats.
    case 1: {
      int compressed = audio->formatCode == conLpcm ? 0 : 1;
      if (!request(g_audio_fd, AUDIO_IOC_SET_SPDIF_CODING, &compressed)) return 0;
      break;
    }
    case 2: break;
    default: return 0;
  }
  // The port is selected after its path is configured, and the transmitter then gets channel count
  // and rate separately from the audio block.
  int port = audio->inputPort, channels = audio->channelNum, rate = audio->sampleFreq, packet = audio->outPacket;
  if (!request(g_audio_fd, AUDIO_IOC_SET_PORT, &port) || !request(g_hdmi_fd, HDMI_IOC_SET_AUDIOCHANNEL, &channels) ||
      !request(g_hdmi_fd, HDMI_IOC_SET_AUDIOSAMPLEFREQ, &rate))
    return 0;
  // Packet type 0 needs one more request before the packet type itself is sent.
  if (packet == 0 && !request(g_hdmi_fd, HDMI_IOC_RESET_AUISAMPLEFREQ)) return 0;
  return request(g_hdmi_fd, HDMI_IOC_SET_AUDIOPACKETTYPE, &packet) ? 1 : 0;
}

int HDMIGetAudioMode(HDMIAudioParameter* audio) {
  if (!audio || g_audio_fd < 0) return 0;
  // Values gather in a copy, so the caller's record is untouched on failure. Fields not read for
  // the current port, such as wordLength outside LPCM, keep the caller's values.
  HDMIAudioParameter a = *audio;
  if (!request(g_audio_fd, AUDIO_IOC_GET_PORT, &a.inputPort) ||
      !request(g_audio_fd, AUDIO_IOC_GET_FORMATCODE, &a.formatCode))
    return 0;
  if (a.inputPort == 0) {
    int lpcm_flag = 0;
    if (!request(g_audio_fd, AUDIO_IOC_GET_SAMPLEFREQ, &a.sampleFreq) ||
        !request(g_audio_fd, AUDIO_IOC_GET_CHANNEL, &a.channelNum) ||
        !request(g_audio_fd, AUDIO_IOC_GET_CODINGTYPE, &lpcm_flag))
      return 0;
    if (lpcm_flag == 0 && !request(g_audio_fd, AUDIO_IOC_GET_WORDLENGTH_INDEX, &a.wordLength)) return 0;
    if (!request(g_audio_fd, AUDIO_IOC_GET_WORDS, a.words)) return 0;
  } else if (a.inputPort != 1 && a.inputPort != 2) {
    return 0;
  }
  // These overwrite the channel count and rate read from the audio block, so the transmitter's
  // values are the ones returned.
  if (!request(g_hdmi_fd, HDMI_IOC_GET_AUDIOCHANNEL, &a.channelNum) ||
      !request(g_hdmi_fd, HDMI_IOC_GET_AUDIOSAMPLEFREQ, &a.sampleFreq) ||
      !request(g_hdmi_fd, HDMI_IOC_GET_AUDIOPACKETTYPE, &a.outPacket))
    return 0;
  *audio = a;
  return 1;
}
