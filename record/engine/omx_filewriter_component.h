// "OMX.st.enc.filewriter": writes every buffer of its one input port to the recording file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "omx/omx_base_sink.h"

struct omx_filewriter_component_Private : omx_base_sink_Private {
  FILE* file;          // the output file, open from the path parameter to leaving Executing
  int32_t format;      // codec number of the file
  bool write_failed;   // a discarded buffer has been reported
};

OMX_ERRORTYPE omx_filewriter_component_Init(OMX_COMPONENTTYPE* component);
// The header block's size at the file start by file format: 512 (4), 44 (2), 90 (1, 3), else 0.
uint32_t omx_filewriter_header_size(int32_t format);
