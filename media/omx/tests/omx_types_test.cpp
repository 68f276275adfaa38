// The OpenMAX IL headers: layouts the device and its peers rely on, and the extension lookup.
#include <gtest/gtest.h>

#include <cstddef>

#include "omx/omx_il.h"

namespace {

TEST(OmxTypes, BufferHeaderKeepsVendorFieldsAfterStandardOnes) {
  // The three vendor fields follow nInputPortIndex in this order; sinks read nEOSErrorCode last.
  EXPECT_GT(offsetof(OMX_BUFFERHEADERTYPE, nKeyFramePTS), offsetof(OMX_BUFFERHEADERTYPE, nInputPortIndex));
  EXPECT_EQ(offsetof(OMX_BUFFERHEADERTYPE, nKeyFramePTS) % 8, 0u);
  EXPECT_EQ(offsetof(OMX_BUFFERHEADERTYPE, fPlaySpeed), offsetof(OMX_BUFFERHEADERTYPE, nKeyFramePTS) + 8);
  EXPECT_EQ(offsetof(OMX_BUFFERHEADERTYPE, nEOSErrorCode), offsetof(OMX_BUFFERHEADERTYPE, fPlaySpeed) + 4);
}

TEST(OmxTypes, VersionUnionReadsAsOneWord) {
  OMX_VERSIONTYPE v;
  v.nVersion = OMX_VERSION;
  EXPECT_EQ(v.s.nVersionMajor, 1);
  EXPECT_EQ(v.s.nVersionMinor, 1);
  EXPECT_EQ(v.s.nRevision, 0);
  EXPECT_EQ(v.s.nStep, 0);
}

TEST(OmxTypes, ErrorsCompareAsUnsignedWords) {
  // Engines test "result >= 0x80000000" and store codes in u32 fields.
  OMX_U32 code = OMX_ErrorVendorDecodingFailed;
  EXPECT_EQ(code, 0x9000001Eu);
  EXPECT_GT(static_cast<OMX_U32>(OMX_ErrorBadPortIndex), 0x80000000u);
}

TEST(OmxVendor, ExtensionLookup) {
  static const OMX_VENDOR_EXTENSION table[] = {
      {"OMX.soc.index.param.parser.inputfilename", OMX_IndexVendorParamInputFileName},
      {"OMX.soc.index.config.videoextradata", OMX_IndexVendorConfigVideoExtraData},
  };
  struct Case {
    const char* name;
    OMX_ERRORTYPE result;
    OMX_INDEXTYPE index;
  };
  const Case cases[] = {
      {"OMX.soc.index.config.videoextradata", OMX_ErrorNone, OMX_IndexVendorConfigVideoExtraData},
      {"OMX.soc.index.param.parser.inputfilename", OMX_ErrorNone, OMX_IndexVendorParamInputFileName},
      {"OMX.soc.index.config.videoextradat", OMX_ErrorBadParameter, OMX_IndexMax},
      {"", OMX_ErrorBadParameter, OMX_IndexMax},
      {nullptr, OMX_ErrorBadParameter, OMX_IndexMax},
  };
  for (const Case& c : cases) {
    OMX_INDEXTYPE index = OMX_IndexMax;
    EXPECT_EQ(omx_vendor_extension_index(table, c.name, &index), c.result) << (c.name ? c.name : "NULL");
    EXPECT_EQ(index, c.index) << (c.name ? c.name : "NULL");
  }
}

}  // namespace
