// Test support for the audio components: a client that feeds an untunnelled input port,
// state changes of a whole graph, and the records the engine would send.
#pragma once

#include <initializer_list>
#include <vector>

#include "omx/omx_base_component.h"
#include "omx_test_fixtures.h"
#include "omx/omx_vendor.h"

// Feeds data into an untunnelled input port with the port's own client buffers, reusing each
// one once the component has given it back.
class PortFeeder {
 public:
  PortFeeder(OmxEventRecorder& rec, OMX_HANDLETYPE component, OMX_U32 port) : rec_(rec), c_(component), port_(port) {}
  // During Loaded to Idle: allocates the port's buffers.
  void allocate() { headers_ = omx_test_allocate(c_, port_); }
  void release() { omx_test_free(c_, port_, headers_); }
  // Sends one buffer (data may be empty); false when no buffer came back in time.
  bool feed(const void* data, size_t len, OMX_U32 flags = 0, OMX_TICKS timeStamp = 0);
  bool all_back() { return rec_.wait_done(true, sent_); }
  size_t size() const { return headers_.size(); }

 private:
  OmxEventRecorder& rec_;
  OMX_HANDLETYPE c_;
  OMX_U32 port_;
  std::vector<OMX_BUFFERHEADERTYPE*> headers_;
  size_t sent_ = 0;
};

// A second instance of the named component is refused while the first lives, and a new one
// is accepted once the first is gone.
void omx_test_expect_one_instance(const ComponentListEntry* list, const char* name);

// A zeroed record with its size and version set.
template <typename T>
T omx_test_with_header() {
  T t{};
  setHeader(&t, sizeof t);
  return t;
}

// Sends the state to every component in the order given, then waits for each.
bool omx_test_graph_state(OmxEventRecorder& rec, std::initializer_list<OMX_HANDLETYPE> components, OMX_STATETYPE state,
                          int timeoutMs = kOmxWaitMs);
bool omx_test_disable_port(OmxEventRecorder& rec, OMX_HANDLETYPE component, OMX_U32 port);

// What the engine sends to open the ALSA device.
OMX_ERRORTYPE omx_test_alsa_open(OMX_HANDLETYPE sink);
OMX_AUDIO_PARAM_PCMMODETYPE omx_test_pcm(OMX_U32 bits, OMX_U32 channels, OMX_U32 rate,
                                         OMX_ENDIANTYPE endian = OMX_EndianLittle,
                                         OMX_NUMERICALDATATYPE num = OMX_NumericalDataSigned);
// Interleaved 16-bit stereo samples of a sine.
std::vector<int16_t> omx_test_sine(double hz, unsigned rate, size_t frames, int16_t amplitude);
