/*
 * Feeds buffers to OMX components, moves several of them from state to state and builds the
 * records and samples the audio tests share. Commands go through each component's own function
 * table, and the helpers that wait learn the outcome from an OmxEventRecorder, so that has to be
 * the recorder the components report to.
 */
#include "omx_audio_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

// With four headers, the fifth call has sent_ at 4, waits until one input is back and uses header
// 0 again.
bool PortFeeder::feed(const void* data, size_t len, OMX_U32 flags, OMX_TICKS timeStamp) {
  // The modulo below would divide by zero without headers.
  if (headers_.empty()) return false;
  // The header used n sends ago must be back before it is sent again.
  if (sent_ >= headers_.size() && !rec_.wait_done(true, sent_ - headers_.size() + 1)) return false;
  OMX_BUFFERHEADERTYPE* h = headers_[sent_ % headers_.size()];
  if (len > h->nAllocLen) return false;
  if (len) memcpy(h->pBuffer, data, len);
  h->nFilledLen = OMX_U32(len);
  h->nOffset = 0;
  h->nFlags = flags;
  h->nTimeStamp = timeStamp;
  h->nInputPortIndex = port_;
  auto* c = static_cast<OMX_COMPONENTTYPE*>(c_);
  if (c->EmptyThisBuffer(c, h) != OMX_ErrorNone) return false;
  // Only an accepted buffer counts, so after a refusal the same header is offered again.
  ++sent_;
  return true;
}

bool omx_test_graph_state(OmxEventRecorder& rec, std::initializer_list<OMX_HANDLETYPE> components, OMX_STATETYPE state,
                          int timeoutMs) {
  // The commands all go out before the first wait, because tunnelled neighbours can need each
  // other's transition to complete their own.
  for (OMX_HANDLETYPE h : components) {
    auto* c = static_cast<OMX_COMPONENTTYPE*>(h);
    if (c->SendCommand(c, OMX_CommandStateSet, state, nullptr) != OMX_ErrorNone) return false;
  }
  for (OMX_HANDLETYPE h : components)
    if (!rec.wait_state(h, state, timeoutMs)) return false;
  return true;
}

bool omx_test_disable_port(OmxEventRecorder& rec, OMX_HANDLETYPE component, OMX_U32 port) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  return c->SendCommand(c, OMX_CommandPortDisable, port, nullptr) == OMX_ErrorNone &&
         rec.wait_for(component, OMX_EventCmdComplete, OMX_CommandPortDisable, port);
}

OMX_ERRORTYPE omx_test_alsa_open(OMX_HANDLETYPE sink) {
  OMX_VENDOR_AUDIOINFOTYPE info{};
  setHeader(&info, sizeof info);
  auto* c = static_cast<OMX_COMPONENTTYPE*>(sink);
  return c->SetConfig(c, OMX_INDEXTYPE(OMX_IndexVendorConfigDynamicAlsaOpen), &info);
}

OMX_AUDIO_PARAM_PCMMODETYPE omx_test_pcm(OMX_U32 bits, OMX_U32 channels, OMX_U32 rate, OMX_ENDIANTYPE endian,
                                         OMX_NUMERICALDATATYPE num) {
  OMX_AUDIO_PARAM_PCMMODETYPE p{};
  setHeader(&p, sizeof p);
  p.nChannels = channels;
  p.eNumData = num;
  p.eEndian = endian;
  p.bInterleaved = OMX_TRUE;
  p.nBitPerSample = bits;
  p.nSamplingRate = rate;
  p.ePCMMode = OMX_AUDIO_PCMModeLinear;
  return p;
}

std::vector<int16_t> omx_test_sine(double hz, unsigned rate, size_t frames, int16_t amplitude) {
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    s[2 * i] = s[2 * i + 1] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
  return s;
}

void omx_test_expect_one_instance(const ComponentListEntry* list, const char* name) {
  OmxEventRecorder rec;
  auto first = std::make_unique<OmxTestComponent>(list, name, &rec);
  ASSERT_EQ(first->init_result(), OMX_ErrorNone);
  {
    OmxTestComponent second(list, name, &rec);
    EXPECT_EQ(second.init_result(), OMX_ErrorInsufficientResources);
  }
  // The first instance has to be gone before the third is made, or the third would be refused as
  // the second was.
  first.reset();
  OmxTestComponent third(list, name, &rec);
  EXPECT_EQ(third.init_result(), OMX_ErrorNone);
}
