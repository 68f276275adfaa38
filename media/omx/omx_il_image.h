// OpenMAX IL 1.1 image domain: coding types and the port format.
#pragma once

#include "omx/omx_il_types.h"
#include "omx/omx_il_video.h"

// Describes the compressed and raw picture formats of image ports. The port definition is the
// image member of the format union in the component header, and the port-format record lists or
// selects single formats; both take their colour formats from the video domain.
enum OMX_IMAGE_CODINGTYPE : OMX_U32 {
  OMX_IMAGE_CodingUnused,
  OMX_IMAGE_CodingAutoDetect,
  OMX_IMAGE_CodingJPEG,
  OMX_IMAGE_CodingJPEG2K,
  OMX_IMAGE_CodingEXIF,
  OMX_IMAGE_CodingTIFF,
  OMX_IMAGE_CodingGIF,
  OMX_IMAGE_CodingPNG,
  OMX_IMAGE_CodingLZW,
  OMX_IMAGE_CodingBMP,
  OMX_IMAGE_CodingKhronosExtensions = 0x6F000000,
  OMX_IMAGE_CodingVendorStartUnused = 0x7F000000,
  OMX_IMAGE_CodingMax = 0x7FFFFFFF
};

// nStride is signed and counts the bytes from one row to the next, which may be more than the
// visible width needs.
struct OMX_IMAGE_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_BOOL bFlagErrorConcealment;
  OMX_IMAGE_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
};

struct OMX_IMAGE_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_IMAGE_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
};

// Pins the implicit numbering from 0 to 9.
static_assert(sizeof(OMX_IMAGE_CODINGTYPE) == 4 && OMX_IMAGE_CodingBMP == 9);
static_assert(sizeof(OMX_IMAGE_PARAM_PORTFORMATTYPE) == 24);
