// OpenMAX IL 1.1 audio domain: coding types, port format and the codec parameter records.
#pragma once

#include "omx/omx_il_types.h"

// Coding types up to SBC are the standard's; past it the numbers are the system's own list
// (the kit's codecs), which the demuxers and decoders exchange.
enum OMX_AUDIO_CODINGTYPE : OMX_U32 {
  OMX_AUDIO_CodingUnused = 0,
  OMX_AUDIO_CodingAutoDetect,
  OMX_AUDIO_CodingPCM,
  OMX_AUDIO_CodingADPCM,
  OMX_AUDIO_CodingAMR,
  OMX_AUDIO_CodingGSMFR,
  OMX_AUDIO_CodingGSMEFR,
  OMX_AUDIO_CodingGSMHR,
  OMX_AUDIO_CodingPDCFR,
  OMX_AUDIO_CodingPDCEFR,
  OMX_AUDIO_CodingPDCHR,
  OMX_AUDIO_CodingTDMAFR,
  OMX_AUDIO_CodingTDMAEFR,
  OMX_AUDIO_CodingQCELP8,
  OMX_AUDIO_CodingQCELP13,
  OMX_AUDIO_CodingEVRC,
  OMX_AUDIO_CodingSMV,
  OMX_AUDIO_CodingG711,
  OMX_AUDIO_CodingG723,
  OMX_AUDIO_CodingG726,
  OMX_AUDIO_CodingG729,
  OMX_AUDIO_CodingAAC,
  OMX_AUDIO_CodingMP3,
  OMX_AUDIO_CodingSBC,
  OMX_AUDIO_CodingG722 = 18,  // the kit's G.722 takes the number of G.723
  // From here the values are explicit and leave gaps (24, 31 and 33), so a new name needs its own
  // number; without one after AC3 it would become 33.
  OMX_AUDIO_CodingVORBIS = 25,
  OMX_AUDIO_CodingWMA = 26,
  OMX_AUDIO_CodingMP2 = 27,  // MPEG layers I and II
  OMX_AUDIO_CodingFLAC = 28,
  OMX_AUDIO_CodingAPE = 29,
  OMX_AUDIO_CodingRA = 30,
  OMX_AUDIO_CodingAC3 = 32,
  OMX_AUDIO_CodingDTS = 34,
  OMX_AUDIO_CodingKhronosExtensions = 0x6F000000,
  OMX_AUDIO_CodingVendorStartUnused = 0x7F000000,
  OMX_AUDIO_CodingMax = 0x7FFFFFFF
};

// The audio member of the format union in OMX_PARAM_PORTDEFINITIONTYPE. It has no size or version
// header because the enclosing record carries them.
struct OMX_AUDIO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_BOOL bFlagErrorConcealment;
  OMX_AUDIO_CODINGTYPE eEncoding;
};

// Used to list or choose a port's encodings: nPortIndex names the port and nIndex the position in
// its list of formats, counted from 0.
struct OMX_AUDIO_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_AUDIO_CODINGTYPE eEncoding;
};

enum OMX_AUDIO_PCMMODETYPE : OMX_U32 {
  OMX_AUDIO_PCMModeLinear = 0,
  OMX_AUDIO_PCMModeALaw,
  OMX_AUDIO_PCMModeMULaw,
  OMX_AUDIO_PCMModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_PCMModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_PCMModeMax = 0x7FFFFFFF
};

// These are plain numbers, not bits: CF is 3, which is also LF | RF, so positions must not be
// combined with OR. Each channel gets its own array element instead.
enum OMX_AUDIO_CHANNELTYPE : OMX_U32 {
  OMX_AUDIO_ChannelNone = 0x0,
  OMX_AUDIO_ChannelLF = 0x1,
  OMX_AUDIO_ChannelRF = 0x2,
  OMX_AUDIO_ChannelCF = 0x3,
  OMX_AUDIO_ChannelLS = 0x4,
  OMX_AUDIO_ChannelRS = 0x5,
  OMX_AUDIO_ChannelLFE = 0x6,
  OMX_AUDIO_ChannelCS = 0x7,
  OMX_AUDIO_ChannelLR = 0x8,
  OMX_AUDIO_ChannelRR = 0x9,
  OMX_AUDIO_ChannelKhronosExtensions = 0x6F000000,
  OMX_AUDIO_ChannelVendorStartUnused = 0x7F000000,
  OMX_AUDIO_ChannelMax = 0x7FFFFFFF
};

// Fixes the length of eChannelMapping and with it the size of the PCM record, so changing it
// breaks the size check at the end of the header.
#define OMX_AUDIO_MAXCHANNELS 16

// Describes raw samples completely. One interleaved frame takes nChannels * nBitPerSample / 8
// bytes, so 2 channels of 16 bits take 4 bytes, and at 48000 Hz that makes 192000 bytes a second.
struct OMX_AUDIO_PARAM_PCMMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_NUMERICALDATATYPE eNumData;
  OMX_ENDIANTYPE eEndian;
  OMX_BOOL bInterleaved;
  OMX_U32 nBitPerSample;
  OMX_U32 nSamplingRate;
  OMX_AUDIO_PCMMODETYPE ePCMMode;
  // Element i gives the speaker position of channel i; only the first nChannels elements have a
  // meaning.
  OMX_AUDIO_CHANNELTYPE eChannelMapping[OMX_AUDIO_MAXCHANNELS];
};

// Stereo is 0, so a zero-filled record reads as stereo and mono must be set explicitly.
enum OMX_AUDIO_CHANNELMODETYPE : OMX_U32 {
  OMX_AUDIO_ChannelModeStereo = 0,
  OMX_AUDIO_ChannelModeJointStereo,
  OMX_AUDIO_ChannelModeDual,
  OMX_AUDIO_ChannelModeMono,
  OMX_AUDIO_ChannelModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_ChannelModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_ChannelModeMax = 0x7FFFFFFF
};

enum OMX_AUDIO_MP3STREAMFORMATTYPE : OMX_U32 {
  OMX_AUDIO_MP3StreamFormatMP1Layer3 = 0,
  OMX_AUDIO_MP3StreamFormatMP2Layer3,
  OMX_AUDIO_MP3StreamFormatMP2_5Layer3,
  OMX_AUDIO_MP3StreamFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MP3StreamFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MP3StreamFormatMax = 0x7FFFFFFF
};

// nChannels and eChannelMode are separate fields, and nothing in the record keeps them in step;
// whoever fills it must make them agree.
struct OMX_AUDIO_PARAM_MP3TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_U32 nSampleRate;
  OMX_U32 nAudioBandWidth;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
  OMX_AUDIO_MP3STREAMFORMATTYPE eFormat;
};

// The values follow the MPEG-4 audio object type numbers, which is why they jump from 6 to 17, 23
// and 29. Numbering them in sequence would break that match.
enum OMX_AUDIO_AACPROFILETYPE : OMX_U32 {
  OMX_AUDIO_AACObjectNull = 0,
  OMX_AUDIO_AACObjectMain = 1,
  OMX_AUDIO_AACObjectLC,
  OMX_AUDIO_AACObjectSSR,
  OMX_AUDIO_AACObjectLTP,
  OMX_AUDIO_AACObjectHE,
  OMX_AUDIO_AACObjectScalable,
  OMX_AUDIO_AACObjectERLC = 17,
  OMX_AUDIO_AACObjectLD = 23,
  OMX_AUDIO_AACObjectHE_PS = 29,
  OMX_AUDIO_AACObjectKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AACObjectVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AACObjectMax = 0x7FFFFFFF
};

// Tells how the AAC frames are wrapped. RAW has no framing around the frames, so the decoder needs
// the stream's parameters from elsewhere, while ADTS repeats them in each frame header.
enum OMX_AUDIO_AACSTREAMFORMATTYPE : OMX_U32 {
  OMX_AUDIO_AACStreamFormatMP2ADTS = 0,
  OMX_AUDIO_AACStreamFormatMP4ADTS,
  OMX_AUDIO_AACStreamFormatMP4LOAS,
  OMX_AUDIO_AACStreamFormatMP4LATM,
  OMX_AUDIO_AACStreamFormatADIF,
  OMX_AUDIO_AACStreamFormatMP4FF,
  OMX_AUDIO_AACStreamFormatRAW,
  OMX_AUDIO_AACStreamFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AACStreamFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AACStreamFormatMax = 0x7FFFFFFF
};

// The tools are single bits combined with OR in nAACtools: MS with TNS gives 0x1 | 0x4 = 0x5.
// AACToolAll sets the low 31 bits, so it also covers bits that have no name here.
#define OMX_AUDIO_AACToolNone 0x00000000
#define OMX_AUDIO_AACToolMS 0x00000001
#define OMX_AUDIO_AACToolIS 0x00000002
#define OMX_AUDIO_AACToolTNS 0x00000004
#define OMX_AUDIO_AACToolPNS 0x00000008
#define OMX_AUDIO_AACToolLTP 0x00000010
#define OMX_AUDIO_AACToolAll 0x7FFFFFFF

struct OMX_AUDIO_PARAM_AACPROFILETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nSampleRate;
  OMX_U32 nBitRate;
  OMX_U32 nAudioBandWidth;
  OMX_U32 nFrameLength;
  OMX_U32 nAACtools;
  OMX_U32 nAACERtools;
  OMX_AUDIO_AACPROFILETYPE eAACProfile;
  OMX_AUDIO_AACSTREAMFORMATTYPE eAACStreamFormat;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
};

// bLinear decides the scale on which sVolume is read, so the two must be set together.
struct OMX_AUDIO_CONFIG_VOLUMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bLinear;
  OMX_BS32 sVolume;
};

struct OMX_AUDIO_CONFIG_MUTETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bMute;
};

// Enumerations are stored directly in the records, so their width is part of the record layout.
static_assert(sizeof(OMX_AUDIO_CODINGTYPE) == 4);
// Guards the implicit numbering: a name inserted before AAC would shift these three and fail the
// build.
static_assert(OMX_AUDIO_CodingAAC == 21 && OMX_AUDIO_CodingMP3 == 22 && OMX_AUDIO_CodingSBC == 23);
static_assert(sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE) == 20);
// Ten 4-byte fields make 40 bytes and the 16 channel positions another 64, 104 in all.
static_assert(sizeof(OMX_AUDIO_PARAM_PCMMODETYPE) == 104);
static_assert(sizeof(OMX_AUDIO_PARAM_MP3TYPE) == 36);
static_assert(sizeof(OMX_AUDIO_PARAM_AACPROFILETYPE) == 52);
// Four 4-byte fields take 16 bytes, which leaves 12 for sVolume.
static_assert(sizeof(OMX_AUDIO_CONFIG_VOLUMETYPE) == 28);
static_assert(sizeof(OMX_AUDIO_CONFIG_MUTETYPE) == 16);
