// OpenMAX IL 1.1 video domain and the common image/video records: colour formats, coding
// types, port format and the geometry configurations.
#pragma once

#include "omx/omx_il_types.h"

// Unnumbered entries count up from 0, so a value depends on its position: YUV420Planar is 19 and
// the last counted one, 24BitABGR6666, is 43. An entry inserted in the middle would renumber those
// after it, up to the explicit values.
enum OMX_COLOR_FORMATTYPE : OMX_U32 {
  OMX_COLOR_FormatUnused,
  OMX_COLOR_FormatMonochrome,
  OMX_COLOR_Format8bitRGB332,
  OMX_COLOR_Format12bitRGB444,
  OMX_COLOR_Format16bitARGB4444,
  OMX_COLOR_Format16bitARGB1555,
  OMX_COLOR_Format16bitRGB565,
  OMX_COLOR_Format16bitBGR565,
  OMX_COLOR_Format18bitRGB666,
  OMX_COLOR_Format18bitARGB1665,
  OMX_COLOR_Format19bitARGB1666,
  OMX_COLOR_Format24bitRGB888,
  OMX_COLOR_Format24bitBGR888,
  OMX_COLOR_Format24bitARGB1887,
  OMX_COLOR_Format25bitARGB1888,
  OMX_COLOR_Format32bitBGRA8888,
  OMX_COLOR_Format32bitARGB8888,
  OMX_COLOR_FormatYUV411Planar,
  OMX_COLOR_FormatYUV411PackedPlanar,
  OMX_COLOR_FormatYUV420Planar,
  OMX_COLOR_FormatYUV420PackedPlanar,
  OMX_COLOR_FormatYUV420SemiPlanar,
  OMX_COLOR_FormatYUV422Planar,
  OMX_COLOR_FormatYUV422PackedPlanar,
  OMX_COLOR_FormatYUV422SemiPlanar,
  OMX_COLOR_FormatYCbYCr,
  OMX_COLOR_FormatYCrYCb,
  OMX_COLOR_FormatCbYCrY,
  OMX_COLOR_FormatCrYCbY,
  OMX_COLOR_FormatYUV444Interleaved,
  OMX_COLOR_FormatRawBayer8bit,
  OMX_COLOR_FormatRawBayer10bit,
  OMX_COLOR_FormatRawBayer8bitcompressed,
  OMX_COLOR_FormatL2,
  OMX_COLOR_FormatL4,
  OMX_COLOR_FormatL8,
  OMX_COLOR_FormatL16,
  OMX_COLOR_FormatL24,
  OMX_COLOR_FormatL32,
  OMX_COLOR_FormatYUV420PackedSemiPlanar,
  OMX_COLOR_FormatYUV422PackedSemiPlanar,
  OMX_COLOR_Format18BitBGR666,
  OMX_COLOR_Format24BitARGB6666,
  OMX_COLOR_Format24BitABGR6666,
  OMX_COLOR_FormatKhronosExtensions = 0x6F000000,
  OMX_COLOR_FormatVendorStartUnused = 0x7F000000,
  OMX_COLOR_FormatMax = 0x7FFFFFFF
};

// Position sets the value here too: AVC is 7 and MJPEG 8, so a new coding must not go between
// existing ones.
enum OMX_VIDEO_CODINGTYPE : OMX_U32 {
  OMX_VIDEO_CodingUnused,
  OMX_VIDEO_CodingAutoDetect,
  OMX_VIDEO_CodingMPEG2,
  OMX_VIDEO_CodingH263,
  OMX_VIDEO_CodingMPEG4,
  OMX_VIDEO_CodingWMV,
  OMX_VIDEO_CodingRV,
  OMX_VIDEO_CodingAVC,
  OMX_VIDEO_CodingMJPEG,
  OMX_VIDEO_CodingKhronosExtensions = 0x6F000000,
  OMX_VIDEO_CodingVendorStartUnused = 0x7F000000,
  OMX_VIDEO_CodingMax = 0x7FFFFFFF
};

// Unlike the records below, it starts with no size, version or port index. Its three pointers make
// its size vary with the platform's pointer width.
struct OMX_VIDEO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  // Signed because a negative stride describes an image stored bottom row first.
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_U32 nBitrate;
  // With 16 fractional bits, 30 frames a second is 30 * 65536 = 1966080.
  OMX_U32 xFramerate;  // Q16
  OMX_BOOL bFlagErrorConcealment;
  OMX_VIDEO_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
};

struct OMX_VIDEO_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  // A client lists a port's formats by asking for index 0, 1, 2 and so on until the component
  // reports that there are no more.
  OMX_U32 nIndex;
  OMX_VIDEO_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_U32 xFramerate;
};

// The corner is signed, so a rectangle may start left of or above the origin. Widen before
// computing nLeft + nWidth: mixing OMX_S32 with OMX_U32 converts the corner to unsigned, and -8
// becomes 4294967288.
struct OMX_CONFIG_RECTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nLeft;
  OMX_S32 nTop;
  OMX_U32 nWidth;
  OMX_U32 nHeight;
};

struct OMX_CONFIG_POINTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nX;
  OMX_S32 nY;
};

struct OMX_FRAMESIZETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nWidth;
  OMX_U32 nHeight;
};

struct OMX_CONFIG_ROTATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nRotation;
};

enum OMX_MIRRORTYPE : OMX_U32 {
  OMX_MirrorNone = 0,
  OMX_MirrorVertical,
  OMX_MirrorHorizontal,
  OMX_MirrorBoth,
  OMX_MirrorKhronosExtensions = 0x6F000000,
  OMX_MirrorVendorStartUnused = 0x7F000000,
  OMX_MirrorMax = 0x7FFFFFFF
};

struct OMX_CONFIG_MIRRORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_MIRRORTYPE eMirror;
};

struct OMX_CONFIG_SCALEFACTORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  // 1.0 is 65536, so 1.5 is 98304 and one half is 32768.
  OMX_S32 xWidth;   // Q16
  OMX_S32 xHeight;  // Q16
};

static_assert(sizeof(OMX_COLOR_FORMATTYPE) == 4 && OMX_COLOR_FormatYUV420Planar == 19);
static_assert(sizeof(OMX_VIDEO_CODINGTYPE) == 4 && OMX_VIDEO_CodingAVC == 7);
// Seven four-byte fields give 7 * 4 = 28 with no padding, on 32-bit and 64-bit builds alike.
// Adding or widening a field stops the build here.
static_assert(sizeof(OMX_VIDEO_PARAM_PORTFORMATTYPE) == 28);
static_assert(sizeof(OMX_CONFIG_RECTTYPE) == 28);
static_assert(sizeof(OMX_CONFIG_POINTTYPE) == 20);
static_assert(sizeof(OMX_CONFIG_ROTATIONTYPE) == 16);
static_assert(sizeof(OMX_CONFIG_MIRRORTYPE) == 16);
static_assert(sizeof(OMX_CONFIG_SCALEFACTORTYPE) == 20);
