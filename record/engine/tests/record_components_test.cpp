// The three components on their own: one source at a time, the names they accept and the
// extension names they answer, and a writer that cannot open its file.
#include <gtest/gtest.h>

#include <cstring>

#include "omx/omx_client.h"
#include "omx_alsasrc_component.h"
#include "omx_cdkaenc_component.h"
#include "omx_filewriter_component.h"
#include "test_support.h"

namespace {

// Creates the source, encoder and writer components directly through the client calls, without the
// engine, and checks what they accept and refuse. Each test holds its components in a small owner
// that creates on construction and frees on destruction, so scope decides when a component exists.
// They share one callback table whose event handler accepts everything; its other two entries are
// null because no buffers are exchanged here.
OMX_ERRORTYPE no_event(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR) { return OMX_ErrorNone; }
OMX_CALLBACKTYPE g_callbacks = {no_event, nullptr, nullptr};

struct component {
  // Must stay declared before made: members are initialized in declaration order, and creating the
  // component writes this handle. The other way round, the null initializer would wipe it
  // afterwards.
  OMX_HANDLETYPE h = nullptr;
  OMX_ERRORTYPE made;
  // A failed creation is kept in made rather than thrown, so each test asserts it before using the
  // handle.
  explicit component(omx_client_init_fn init) : made(omx_client_create(init, &h, nullptr, &g_callbacks)) {}
  ~component() {
    if (h) omx_client_freehandle(h);
  }
  OMX_COMPONENTTYPE* c() const { return static_cast<OMX_COMPONENTTYPE*>(h); }
  OMX_ERRORTYPE index(const char* name, OMX_INDEXTYPE* out) const {
    // The OpenMAX call takes a non-const string, hence the cast.
    return c()->GetExtensionIndex(c(), const_cast<char*>(name), out);
  }
};

}  // namespace

TEST(RecordComponents, OneSourceAtATime) {
  {
    // The inner block ends this component's life before "again" is created; without it the last
    // check would meet a source still in use.
    component first(omx_alsasrc_component_Init);
    ASSERT_EQ(first.made, OMX_ErrorNone);
    OMX_HANDLETYPE second = nullptr;
    EXPECT_EQ(omx_client_create(omx_alsasrc_component_Init, &second, nullptr, &g_callbacks),
              OMX_ErrorInsufficientResources);
    // Frees the handle should the creation wrongly succeed, so a failed check does not leave a
    // second source for later tests.
    if (second) omx_client_freehandle(second);
    // The default capture: 2 channels, 44100 Hz, 16-bit signed little-endian.
    OMX_AUDIO_PARAM_PCMMODETYPE pcm{};
    setHeader(&pcm, sizeof pcm);
    ASSERT_EQ(omx_client_get_config(first.h, OMX_IndexParamAudioPcm, &pcm, true), OMX_ErrorNone);
    EXPECT_EQ(pcm.nChannels, 2u);
    EXPECT_EQ(pcm.nSamplingRate, 44100u);
    // A record of another size is refused.
    pcm.nSize = 100;
    EXPECT_NE(omx_client_set_config(first.h, OMX_IndexParamAudioPcm, &pcm, true), OMX_ErrorNone);
  }
  component again(omx_alsasrc_component_Init);
  EXPECT_EQ(again.made, OMX_ErrorNone);
}

TEST(RecordComponents, ExtensionNames) {
  component src(omx_alsasrc_component_Init), enc(omx_cdkaenc_component_Init), writer(omx_filewriter_component_Init);
  ASSERT_EQ(src.made, OMX_ErrorNone);
  ASSERT_EQ(enc.made, OMX_ErrorNone);
  ASSERT_EQ(writer.made, OMX_ErrorNone);
  OMX_INDEXTYPE i{};
  // The same variable is reused for each query, so success is asserted before the number is
  // compared; otherwise a stale index could be read.
  ASSERT_EQ(src.index("OMX.SOC.index.param.enc.end", &i), OMX_ErrorNone);
  EXPECT_EQ(uint32_t(i), 0x7F000019u);
  // An unknown name is refused rather than answered without an index.
  EXPECT_NE(src.index("OMX.SOC.index.param.enc.setfilepath", &i), OMX_ErrorNone);
  ASSERT_EQ(enc.index("OMX.soc.index.param.dec.output_set", &i), OMX_ErrorNone);
  EXPECT_EQ(uint32_t(i), 0x7F000005u);
  // The writer answers this very name below, which shows that the names belong to a component and
  // not to a common list.
  EXPECT_EQ(enc.index("OMX.SOC.index.param.enc.writeheader", &i), OMX_ErrorBadParameter);
  ASSERT_EQ(writer.index("OMX.SOC.index.param.enc.setfilepath", &i), OMX_ErrorNone);
  EXPECT_EQ(uint32_t(i), 0x7F000016u);
  ASSERT_EQ(writer.index("OMX.SOC.index.param.enc.writeheader", &i), OMX_ErrorNone);
  EXPECT_EQ(uint32_t(i), 0x7F00001Au);
  OMX_PARAM_COMPONENTROLETYPE role{};
  setHeader(&role, sizeof role);
  ASSERT_EQ(omx_client_get_config(enc.h, OMX_IndexParamStandardComponentRole, &role, true), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<const char*>(role.cRole), "soc_encoder.cdk.enc");
}

TEST(RecordComponents, EncoderNamesAndAWriterWithoutItsFile) {
  OMX_COMPONENTTYPE c{};
  // The constructor is called directly on a zeroed structure, since the name is the only thing
  // under test.
  EXPECT_EQ(omx_cdkaenc_component_Constructor(&c, "OMX.soc.audio_encoder.other"), OMX_ErrorInvalidComponentName);
  component writer(omx_filewriter_component_Init);
  ASSERT_EQ(writer.made, OMX_ErrorNone);
  OMX_INDEXTYPE i{};
  ASSERT_EQ(writer.index("OMX.SOC.index.param.enc.setfilepath", &i), OMX_ErrorNone);
  char path[] = "/nand2/no/such/folder/mic.mp3";
  // The path is opened inside this call, so a missing folder is reported here and not when data
  // arrives.
  EXPECT_EQ(writer.c()->SetParameter(writer.h, i, path), OMX_ErrorVendorFileOpenFailed);
  char good[] = "/nand2/mic.mp3";
  // The same writer takes a good path after the failure, so a refused one does not spoil it.
  EXPECT_EQ(writer.c()->SetParameter(writer.h, i, good), OMX_ErrorNone);
  EXPECT_EQ(test_read_file("/nand2/mic.mp3"), "");
}
