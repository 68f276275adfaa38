// The image decoder components: one output image port on the source base, a decode record
// filled through the image vendor indexes, and a buffer callback that decodes the picture (GIF:
// one frame) through the image codec kit into the buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "omx/omx_base_source.h"
#include "omx/omx_il.h"

// Buffer flags the decoders set: the picture (or last GIF frame) is complete, another GIF frame
// follows, the decode failed.
inline constexpr OMX_U32 IMAGEDEC_FLAG_EOS = 1;
inline constexpr OMX_U32 IMAGEDEC_FLAG_FRAME = 4;
inline constexpr OMX_U32 IMAGEDEC_FLAG_FAILED = 8;

inline constexpr int IMAGEDEC_FORMAT_YUV420 = 0;
inline constexpr int IMAGEDEC_FORMAT_RGB565 = 1;

// Errors of the vendor parameters.
inline constexpr OMX_U32 IMAGEDEC_ERROR_OPEN = 0x90000001;
inline constexpr OMX_U32 IMAGEDEC_ERROR_CLOSE = 0x90000002;

// The decode record of the JPEG, PNG and BMP components (the JPEG ones leave alpha unused).
struct ImageDecodeParam {
  FILE* file;
  int32_t width;
  int32_t height;
  int32_t offset;
  int32_t debug;
  int32_t format;
  uint8_t* buffer;
  int32_t alpha;
};

// The GIF component's record, in its own order.
struct ImageGifDecodeParam {
  FILE* file;
  int32_t width;
  int32_t height;
  int32_t frame;  // calls of the glue so far
  int32_t offset;
  int32_t debug;
  int32_t format;
  uint8_t* buffer;
  int32_t spare;
};

// The record the alpha and output-size getters write into (PNG, BMP and GIF components).
struct SOC_IMAGE_OUTPUT_INFO {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 alpha;
  OMX_U32 width;
  OMX_U32 height;
  OMX_U32 format;
};
static_assert(sizeof(SOC_IMAGE_OUTPUT_INFO) == 28);
static_assert(offsetof(SOC_IMAGE_OUTPUT_INFO, alpha) == 12 && offsetof(SOC_IMAGE_OUTPUT_INFO, width) == 16 &&
              offsetof(SOC_IMAGE_OUTPUT_INFO, height) == 20 && offsetof(SOC_IMAGE_OUTPUT_INFO, format) == 24);

struct omx_imagedec_Private;

// What tells the five components apart.
struct omx_imagedec_kind {
  const char* specific_name;  // "OMX.soc.image_decoder.jpg"
  bool gif_record;            // ImageGifDecodeParam instead of ImageDecodeParam
  bool getters;               // answers the alpha and output getters
  void (*callback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header);
  void (*release)(omx_imagedec_Private* priv);  // SOC_IndexImageDecDeinit (GIF), else null
};

struct omx_imagedec_Private : omx_base_source_Private {
  int32_t roleFlag;  // 2 under the specific name, 0 under the generic one
  void* param;       // ImageDecodeParam or ImageGifDecodeParam, from file path to file close
  FILE* file;
  tsem_t* spareSem;  // never created; freed when present
  const omx_imagedec_kind* kind;
};

inline constexpr const char* conImageDecGenericName = "OMX.soc.image_decoder";

OMX_ERRORTYPE omx_imagedec_Constructor(OMX_COMPONENTTYPE* component, const char* name, const omx_imagedec_kind* kind);
OMX_ERRORTYPE omx_imagedec_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_imagedec_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR structure);
OMX_ERRORTYPE omx_imagedec_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR structure);
OMX_ERRORTYPE omx_imagedec_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR structure);

// The decode record's common fields, whichever layout the component keeps.
struct omx_imagedec_job {
  FILE* file;
  int32_t width, height, offset, debug, format;
};
// False when no file is open (no record).
bool omx_imagedec_job_of(const omx_imagedec_Private* priv, omx_imagedec_job* job);

// The start of a buffer callback: the header emptied and, with a file open, the record's buffer
// set. The output's bytes at bpp when a file is open and they fit the buffer, else 0.
uint64_t omx_imagedec_begin(omx_imagedec_Private* priv, OMX_BUFFERHEADERTYPE* header, int bpp,
                            omx_imagedec_job* job);

// Bytes of a width x height output at bpp bytes a pixel, 0 when a side is not positive.
uint64_t omx_imagedec_bytes(int32_t width, int32_t height, int bpp);
// The failure mark: filled length 0, flags 8 and the buffer-flag event (1, 8).
void omx_imagedec_mark_failed(omx_imagedec_Private* priv, OMX_BUFFERHEADERTYPE* header);
// Writes bytes to a file of the working directory (the debug dumps).
void omx_imagedec_dump(const char* name, const void* data, uint64_t bytes);
// The output cleared for a sink: RGB565 (2 bytes a pixel) or YUV 4:2:0 (Y 0, chroma 128), and
// the sinks' output description set to it.
void omx_imagedec_prepare_output(uint8_t* buffer, int32_t width, int32_t height, int format);

// The nine methods of a component, named by its prefix.
#define OMX_IMAGEDEC_METHODS(prefix, kind)                                                                      \
  OMX_ERRORTYPE prefix##_Constructor(OMX_COMPONENTTYPE* c, const char* name) {                                   \
    return omx_imagedec_Constructor(c, name, &(kind));                                                           \
  }                                                                                                              \
  OMX_ERRORTYPE prefix##_Init(OMX_COMPONENTTYPE* c) { return prefix##_Constructor(c, conImageDecGenericName); }  \
  OMX_ERRORTYPE prefix##_Destructor(OMX_COMPONENTTYPE* c) { return omx_imagedec_Destructor(c); }               \
  OMX_ERRORTYPE prefix##_Deinit(OMX_COMPONENTTYPE* c) { return prefix##_Destructor(c); }                       \
  OMX_ERRORTYPE prefix##_MessageHandler(OMX_COMPONENTTYPE* c, omx_command_message* m) {                          \
    return omx_base_component_MessageHandler(c, m);                                                              \
  }                                                                                                              \
  OMX_ERRORTYPE prefix##_SetConfig(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s) {                               \
    return omx_imagedec_SetConfig(c, i, s);                                                                      \
  }                                                                                                              \
  OMX_ERRORTYPE prefix##_GetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s) {                            \
    return omx_imagedec_GetParameter(c, i, s);                                                                   \
  }                                                                                                              \
  OMX_ERRORTYPE prefix##_SetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s) {                            \
    return omx_imagedec_SetParameter(c, i, s);                                                                   \
  }

#define OMX_IMAGEDEC_DECLARE(prefix)                                                            \
  OMX_ERRORTYPE prefix##_Constructor(OMX_COMPONENTTYPE* c, const char* name);                  \
  OMX_ERRORTYPE prefix##_Init(OMX_COMPONENTTYPE* c);                                           \
  OMX_ERRORTYPE prefix##_Destructor(OMX_COMPONENTTYPE* c);                                     \
  OMX_ERRORTYPE prefix##_Deinit(OMX_COMPONENTTYPE* c);                                         \
  OMX_ERRORTYPE prefix##_MessageHandler(OMX_COMPONENTTYPE* c, omx_command_message* m);         \
  OMX_ERRORTYPE prefix##_SetConfig(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s);              \
  OMX_ERRORTYPE prefix##_GetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s);           \
  OMX_ERRORTYPE prefix##_SetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE i, OMX_PTR s);           \
  void prefix##_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header);
