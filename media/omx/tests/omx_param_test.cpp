// Header checks, standard parameters, component version and tunnel negotiation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "omx/omx_base_port.h"
#include "omx/omx_base_sink.h"
#include "omx_test_fixtures.h"
#include "omx/omx_vendor.h"

namespace {

// Drives real components through their own parameter entry points and checks both the returned
// code and what the component holds afterwards. Values are mostly read back into a fresh struct,
// so a call that reports success without storing anything, or fails after storing half, is caught.
// The parameter tests share a fixture with one sink, while the tunnel tests build pairs of
// components and read both ends through two small query helpers. Commands finish asynchronously,
// so a test that needs a port or state change waits on the event recorder before it goes on.
TEST(OmxHeader, CheckHeaderCases) {
  OMX_PORT_PARAM_TYPE good{};
  setHeader(&good, sizeof(good));
  EXPECT_EQ(good.nVersion.s.nVersionMajor, 1);
  EXPECT_EQ(good.nVersion.s.nVersionMinor, 1);
  // Copied after the header was filled in, so the minor version is the only difference and the
  // mismatch code can have no other cause.
  OMX_PORT_PARAM_TYPE newer = good;
  newer.nVersion.s.nVersionMinor = 2;
  // Each row gives the size the caller expects. The third asks for one byte more than nSize holds,
  // so a struct that is too short is refused although its version is right.
  struct {
    OMX_PTR structure;
    OMX_U32 size;
    OMX_ERRORTYPE result;
  } const cases[] = {
      {&good, sizeof(good), OMX_ErrorNone},
      {nullptr, sizeof(good), OMX_ErrorBadParameter},
      {&good, sizeof(good) + 1, OMX_ErrorBadParameter},
      {&newer, sizeof(newer), OMX_ErrorVersionMismatch},
  };
  for (const auto& k : cases) EXPECT_EQ(checkHeader(k.structure, k.size), k.result);
}

class OmxParam : public ::testing::Test {
 protected:
  // Declared before the sink, so it is constructed first and destroyed last: the sink is given its
  // address for callbacks.
  OmxEventRecorder rec_;
  OmxTestComponent sink_{g_omx_test_components, "OMX.test.sink", &rec_};
};

TEST_F(OmxParam, PortDefinitionCountBelowMinimumChangesNothing) {
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(sink_, 0);
  // Two is below the port's minimum; the count in force is 4, as the read-back shows. The encoding
  // changes in the same struct so that a partly applied definition would show up.
  def.nBufferCountActual = 2;
  def.format.audio.eEncoding = OMX_AUDIO_CodingMP3;
  EXPECT_EQ(sink_->SetParameter(sink_, OMX_IndexParamPortDefinition, &def), OMX_ErrorBadParameter);
  OMX_PARAM_PORTDEFINITIONTYPE now = omx_test_port_definition(sink_, 0);
  EXPECT_EQ(now.nBufferCountActual, 4u);
  EXPECT_NE(now.format.audio.eEncoding, OMX_AUDIO_CodingMP3);
}

// The MIME text is copied into the port's own string: the caller's pointer is never taken over.
TEST_F(OmxParam, PortDefinitionCopiesMimeText) {
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(sink_, 0);
  // Keeps the pointer the port itself reports, before def is pointed at the caller's text.
  char* own = def.format.audio.cMIMEType;
  // Longer than the port can keep: of the 200 characters, 127 must survive.
  std::string caller(200, 'm');
  def.format.audio.cMIMEType = caller.data();
  def.nBufferCountActual = 6;
  ASSERT_EQ(sink_->SetParameter(sink_, OMX_IndexParamPortDefinition, &def), OMX_ErrorNone);
  OMX_PARAM_PORTDEFINITIONTYPE now = omx_test_port_definition(sink_, 0);
  // The same pointer with new contents proves a copy. Had the port adopted the caller's pointer,
  // it would dangle once the string is gone.
  EXPECT_EQ(now.format.audio.cMIMEType, own);
  EXPECT_EQ(std::string(own), std::string(127, 'm'));
  EXPECT_EQ(now.nBufferCountActual, 6u);
  // A null MIME pointer is accepted too, and the port must still report its own string afterwards.
  def.format.audio.cMIMEType = nullptr;
  ASSERT_EQ(sink_->SetParameter(sink_, OMX_IndexParamPortDefinition, &def), OMX_ErrorNone);
  EXPECT_EQ(omx_test_port_definition(sink_, 0).format.audio.cMIMEType, own);
}

TEST_F(OmxParam, PortDefinitionInIdleOnlyOnDisabledPort) {
  OmxTestComponent filter(g_omx_test_components, "OMX.test.filter", &rec_);
  // Port 1 is disabled while the component is still Loaded, so the move to Idle needs buffers on
  // port 0 only.
  ASSERT_EQ(filter->SendCommand(filter, OMX_CommandPortDisable, 1, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(rec_.wait_for(filter, OMX_EventCmdComplete, OMX_CommandPortDisable, 1));
  ASSERT_EQ(filter->SendCommand(filter, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  std::vector<OMX_BUFFERHEADERTYPE*> in = omx_test_allocate(filter, 0);
  ASSERT_TRUE(rec_.wait_state(filter, OMX_StateIdle));  // the disabled port is not waited for

  // The definition goes back exactly as it was read, so the refusal comes from the state and not
  // from a bad value.
  OMX_PARAM_PORTDEFINITIONTYPE def0 = omx_test_port_definition(filter, 0);
  EXPECT_EQ(filter->SetParameter(filter, OMX_IndexParamPortDefinition, &def0), OMX_ErrorIncorrectStateOperation);
  OMX_PARAM_PORTDEFINITIONTYPE def1 = omx_test_port_definition(filter, 1);
  def1.nBufferCountActual = 8;
  EXPECT_EQ(filter->SetParameter(filter, OMX_IndexParamPortDefinition, &def1), OMX_ErrorNone);
  // The port's table size must follow the accepted count, not just the value in the definition.
  EXPECT_EQ(omx_base_private(filter)->ports[1]->nTableSize, 8u);
}

TEST_F(OmxParam, LayoutPriorityAndUnknownIndexes) {
  OMX_PORT_PARAM_TYPE layout{};
  setHeader(&layout, sizeof(layout));
  // With a valid header the layout still cannot be set, and a null struct gets a different code,
  // so the two refusals can be told apart.
  EXPECT_EQ(sink_->SetParameter(sink_, OMX_IndexParamVideoInit, &layout), OMX_ErrorUndefined);
  EXPECT_EQ(sink_->SetParameter(sink_, OMX_IndexParamVideoInit, nullptr), OMX_ErrorBadParameter);

  OMX_PRIORITYMGMTTYPE prio{};
  setHeader(&prio, sizeof(prio));
  prio.nGroupPriority = 3;
  prio.nGroupID = 9;
  ASSERT_EQ(sink_->SetParameter(sink_, OMX_IndexParamPriorityMgmt, &prio), OMX_ErrorNone);
  // Starts zeroed, so 3 and 9 can only have come from the component.
  OMX_PRIORITYMGMTTYPE back{};
  setHeader(&back, sizeof(back));
  ASSERT_EQ(sink_->GetParameter(sink_, OMX_IndexParamPriorityMgmt, &back), OMX_ErrorNone);
  EXPECT_EQ(back.nGroupPriority, 3u);
  EXPECT_EQ(back.nGroupID, 9u);

  // The pattern is no valid header and shows any write. GetParameter and SetParameter must refuse
  // the index, while GetConfig answers OMX_ErrorNone for it yet leaves all eight words alone.
  uint32_t untouched[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(sink_->GetParameter(sink_, OMX_IndexParamAudioPcm, untouched), OMX_ErrorUnsupportedIndex);
  EXPECT_EQ(sink_->GetConfig(sink_, OMX_IndexParamAudioPcm, untouched), OMX_ErrorNone);
  for (uint32_t w : untouched) EXPECT_EQ(w, 0xAAu);
  EXPECT_EQ(sink_->SetParameter(sink_, OMX_IndexParamAudioPcm, untouched), OMX_ErrorUnsupportedIndex);
}

TEST(OmxComponent, VersionNameIsCutTo127Characters) {
  // Calls the base sink constructor directly on a zeroed struct, without the test component table
  // or a recorder.
  OMX_COMPONENTTYPE c{};
  std::string name(300, 'n');
  ASSERT_EQ(omx_base_sink_Constructor(&c, name.c_str()), OMX_ErrorNone);
  char out[128];
  // Filled with a non-zero character so that the terminator must come from the call: 127
  // characters and the zero use exactly 128 bytes.
  memset(out, 'x', sizeof(out));
  OMX_VERSIONTYPE component{}, spec{};
  OMX_UUIDTYPE uuid{};
  ASSERT_EQ(c.GetComponentVersion(&c, out, &component, &spec, &uuid), OMX_ErrorNone);
  EXPECT_EQ(std::string(out), std::string(127, 'n'));
  EXPECT_EQ(component.nVersion, c.nVersion.nVersion);
  EXPECT_EQ(c.nSize, sizeof(OMX_COMPONENTTYPE));
  // The component struct lives on the stack and stays with the caller; the private record is gone
  // and its pointer must be cleared.
  c.ComponentDeInit(&c);
  EXPECT_EQ(c.pComponentPrivate, nullptr);
}

// A failed query is reported through EXPECT and does not stop the test, so the returned role means
// something only when the query succeeded.
OMX_BUFFERSUPPLIERTYPE supplier_of(OMX_HANDLETYPE c, OMX_U32 port) {
  OMX_PARAM_BUFFERSUPPLIERTYPE s{};
  setHeader(&s, sizeof(s));
  s.nPortIndex = port;
  EXPECT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->GetParameter(c, OMX_IndexParamCompBufferSupplier, &s), OMX_ErrorNone);
  return s.eBufferSupplier;
}

OMX_VENDOR_TUNNELFLAGSTYPE tunnel_flags_of(OMX_HANDLETYPE c, OMX_U32 port) {
  // Starts with OMX_BufferSupplyMax, which is no real role, so a query that leaves the field alone
  // cannot pass for an answer.
  OMX_VENDOR_TUNNELFLAGSTYPE f{port, 0, OMX_BufferSupplyMax};
  EXPECT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->GetParameter(c, OMX_IndexVendorCompPropTunnelFlags, &f),
            OMX_ErrorNone);
  return f;
}

TEST(OmxTunnel, SetupMakesTheOutputTheSupplier) {
  OmxEventRecorder rec;
  OmxTestComponent source(g_omx_test_components, "OMX.test.source", &rec);
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
  EXPECT_EQ(supplier_of(source, 0), OMX_BufferSupplyUnspecified);
  ASSERT_EQ(OMX_SetupTunnel(source, 0, sink, 0), OMX_ErrorNone);
  EXPECT_EQ(supplier_of(source, 0), OMX_BufferSupplyOutput);
  EXPECT_EQ(supplier_of(sink, 0), OMX_BufferSupplyOutput);
  OMX_VENDOR_TUNNELFLAGSTYPE out = tunnel_flags_of(source, 0), in = tunnel_flags_of(sink, 0);
  // Compared for equality, so a stray extra flag fails too. Both ends name the output as supplier,
  // but only the output carries PORT_SUPPLIER.
  EXPECT_EQ(out.nTunnelFlags, PORT_TUNNELLED | PORT_SUPPLIER);
  EXPECT_EQ(out.eBufferSupplier, OMX_BufferSupplyOutput);
  EXPECT_EQ(in.nTunnelFlags, PORT_TUNNELLED);
  EXPECT_EQ(in.eBufferSupplier, OMX_BufferSupplyOutput);
  EXPECT_EQ(omx_base_private(source)->ports[0]->nTunnelBuffers, 4u);

  // The sink has a single port, number 0, so 3 is out of range.
  OMX_VENDOR_TUNNELFLAGSTYPE bad{3, 0, OMX_BufferSupplyUnspecified};
  EXPECT_EQ(sink->GetParameter(sink, OMX_IndexVendorCompPropTunnelFlags, &bad), OMX_ErrorBadPortIndex);
}

// The input side may take the supplier role and give it back; the peer is told each time.
TEST(OmxTunnel, SupplierMovesBetweenTheEnds) {
  OmxEventRecorder rec;
  OmxTestComponent source(g_omx_test_components, "OMX.test.source", &rec);
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
  ASSERT_EQ(OMX_SetupTunnel(source, 0, sink, 0), OMX_ErrorNone);
  // Only the sink is ever asked; a change seen on the source must have reached it through the
  // tunnel.
  auto ask = [&](OMX_BUFFERSUPPLIERTYPE who) {
    OMX_PARAM_BUFFERSUPPLIERTYPE s{};
    setHeader(&s, sizeof(s));
    s.nPortIndex = 0;
    s.eBufferSupplier = who;
    return sink->SetParameter(sink, OMX_IndexParamCompBufferSupplier, &s);
  };
  ASSERT_EQ(ask(OMX_BufferSupplyInput), OMX_ErrorNone);
  EXPECT_EQ(tunnel_flags_of(sink, 0).nTunnelFlags, PORT_TUNNELLED | PORT_SUPPLIER);
  // The role moves rather than being duplicated: when one end gains PORT_SUPPLIER, the other loses
  // it.
  EXPECT_EQ(tunnel_flags_of(source, 0).nTunnelFlags, PORT_TUNNELLED);
  EXPECT_EQ(supplier_of(source, 0), OMX_BufferSupplyInput);
  ASSERT_EQ(ask(OMX_BufferSupplyOutput), OMX_ErrorNone);
  EXPECT_EQ(tunnel_flags_of(sink, 0).nTunnelFlags, PORT_TUNNELLED);
  EXPECT_EQ(tunnel_flags_of(source, 0).nTunnelFlags, PORT_TUNNELLED | PORT_SUPPLIER);
  // Unspecified is accepted but moves nothing, so the output remains the supplier.
  EXPECT_EQ(ask(OMX_BufferSupplyUnspecified), OMX_ErrorNone);
  EXPECT_EQ(tunnel_flags_of(source, 0).nTunnelFlags, PORT_TUNNELLED | PORT_SUPPLIER);
}

TEST(OmxTunnel, RefusedSetups) {
  OmxEventRecorder rec;
  OmxTestComponent audio(g_omx_test_components, "OMX.test.source", &rec);
  OmxTestComponent video(g_omx_test_components, "OMX.test.sink.video", &rec);
  EXPECT_EQ(OMX_SetupTunnel(nullptr, 0, nullptr, 0), OMX_ErrorBadParameter);
  EXPECT_EQ(OMX_SetupTunnel(audio, 0, video, 0), OMX_ErrorPortsNotCompatible);
  // Nothing is left of the refused tunnel.
  EXPECT_EQ(tunnel_flags_of(audio, 0).nTunnelFlags, 0u);
  // These two ports are also of different domains, so the result shows that the bad index is
  // reported ahead of the mismatch.
  EXPECT_EQ(OMX_SetupTunnel(audio, 5, video, 0), OMX_ErrorBadPortIndex);
  // The input side refuses after the output side agreed (the output's component is past
  // Loaded, so it cannot be told the supplier): the output drops its half again.
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
  OmxTestComponent filter(g_omx_test_components, "OMX.test.filter", &rec);
  ASSERT_EQ(filter->SendCommand(filter, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  // Both ports are enabled, so each needs its buffers before the move to Idle can complete.
  std::vector<OMX_BUFFERHEADERTYPE*> in = omx_test_allocate(filter, 0), out = omx_test_allocate(filter, 1);
  ASSERT_TRUE(rec.wait_state(filter, OMX_StateIdle));
  EXPECT_EQ(OMX_SetupTunnel(filter, 1, sink, 0), OMX_ErrorPortsNotCompatible);
  EXPECT_EQ(tunnel_flags_of(filter, 1).nTunnelFlags, 0u);
}

}  // namespace
