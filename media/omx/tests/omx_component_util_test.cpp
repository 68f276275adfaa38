// The components' shared parameter helpers on the fixtures' components: the printed parameter
// check, the role record, port layout and port formats of audio, video and clock ports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx_test_fixtures.h"

namespace {

// Checks the shared parameter helpers by calling them directly with a component handle and a
// record made by the caller, then comparing the returned error, the record's bytes and, for the
// parameter check, the printed text. The port tests build on this fixture, which gtest constructs
// anew for each of them, so a format written into a port by one test cannot reach the next.
// Formats are written through a helper or straight into the port's private record, then read back
// through the matching get. The role helpers work on a record or buffer alone, so their test uses
// no fixture.
class OmxComponentUtil : public ::testing::Test {
 protected:
  // Declared before the components because they are given its address: members are built in this
  // order and destroyed in reverse, so the recorder outlives both.
  OmxEventRecorder rec_;
  OmxTestComponent audio_{g_omx_test_components, "OMX.test.source2", &rec_};  // audio 0 and 1, clock 2
  OmxTestComponent video_{g_omx_test_components, "OMX.test.source.video", &rec_};  // video 0
};

// A failed check prints its line, naming the caller, on the stream given and nowhere else;
// a good record prints no such line.
TEST_F(OmxComponentUtil, ParamCheckAnswersAndPrintsOnTheGivenStream) {
  OMX_AUDIO_PARAM_PORTFORMATTYPE good{};
  setHeader(&good, sizeof good);
  // Copied after the header is filled, so the minor version is the only difference and the
  // mismatch can have no other cause.
  OMX_AUDIO_PARAM_PORTFORMATTYPE newer = good;
  newer.nVersion.s.nVersionMinor = 2;
  struct {
    const char* what;
    OMX_AUDIO_PARAM_PORTFORMATTYPE* record;
    // The size the check should expect. The record keeps its full nSize, so passing 4 less makes
    // the two disagree.
    OMX_U32 size;
    // Passed apart from the record, whose own nPortIndex stays 0: ports 1 and 2 pass and 3 is
    // refused on this argument alone.
    OMX_U32 port;
    OMX_ERRORTYPE result;
    const char* line;
  } const cases[] = {
      {"right record", &good, sizeof good, 1, OMX_ErrorNone, ""},
      {"last port", &good, sizeof good, 2, OMX_ErrorNone, ""},
      {"wrong size", &good, sizeof good - 4, 1, OMX_ErrorBadParameter, "In caller Parameter Check Error=80001005\n"},
      {"newer version", &newer, sizeof newer, 0, OMX_ErrorVersionMismatch,
       "In caller Parameter Check Error=8000100f\n"},
      {"port past the last", &good, sizeof good, 3, OMX_ErrorBadPortIndex,
       "In caller Parameter Check Error=8000101b\n"},
  };
  const std::string mark = "Parameter Check";
  for (const auto& k : cases) {
    for (FILE* out : {stdout, stderr}) {
      SCOPED_TRACE(std::string(k.what) + (out == stdout ? " on stdout" : " on stderr"));
      // gtest allows one capture per stream at a time, so both must be collected before anything
      // can leave this pass; the expectations therefore come after.
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const OMX_ERRORTYPE err = omx_component_param_check(audio_, k.port, k.record, k.size, "caller", out);
      const std::string printedOut = testing::internal::GetCapturedStdout();
      const std::string printedErr = testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, k.result);
      const std::string& given = out == stdout ? printedOut : printedErr;
      const std::string& other = out == stdout ? printedErr : printedOut;
      if (k.result == OMX_ErrorNone) {
        EXPECT_EQ(given.find(mark), std::string::npos);
      } else if (out == stderr) {
        // The whole text can be compared here, since the base check's own reason goes to stdout
        // and leaves the line alone on stderr.
        EXPECT_EQ(given, k.line);
      } else {  // the base check prints its own reason first, on stdout
        EXPECT_TRUE(given.ends_with(k.line)) << given;
      }
      // Searches for the mark instead of demanding silence: with stderr given, stdout may still
      // hold the base check's reason.
      EXPECT_EQ(other.find(mark), std::string::npos);
    }
  }
}

TEST(OmxComponentRole, GetCheckAndEnumRoundTrip) {
  OMX_PARAM_COMPONENTROLETYPE r;
  // Garbage instead of zeros, so a header field or string terminator that get failed to write
  // would show.
  std::memset(&r, 0xAB, sizeof r);
  ASSERT_EQ(omx_component_role_get(&r, "audio_decoder.pcm_dec"), OMX_ErrorNone);
  EXPECT_EQ(r.nSize, sizeof r);
  EXPECT_EQ(checkHeader(&r, sizeof r), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<char*>(r.cRole), "audio_decoder.pcm_dec");
  // What get answers, check takes back; another role, a prefix or the empty role it refuses.
  EXPECT_EQ(omx_component_role_check(&r, "audio_decoder.pcm_dec"), OMX_ErrorNone);
  EXPECT_EQ(omx_component_role_check(&r, "audio_decoder.mp3"), OMX_ErrorBadParameter);
  // The record holds "audio_decoder.pcm_dec", so a comparison that stopped at the end of the
  // shorter name would wrongly accept this one.
  EXPECT_EQ(omx_component_role_check(&r, "audio_decoder.pcm"), OMX_ErrorBadParameter);
  ASSERT_EQ(omx_component_role_get(&r, ""), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<char*>(r.cRole), "");
  EXPECT_EQ(omx_component_role_check(&r, "audio_decoder.pcm_dec"), OMX_ErrorBadParameter);
  // A role longer than the record holds is cut, still ended.
  const std::string longRole(OMX_MAX_STRINGNAME_SIZE + 20, 'r');
  ASSERT_EQ(omx_component_role_get(&r, longRole.c_str()), OMX_ErrorNone);
  // Building the string reads up to the terminator, so equality proves both the cut and the ending
  // zero in the last place.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.cRole)), longRole.substr(0, OMX_MAX_STRINGNAME_SIZE - 1));

  OMX_U8 role[OMX_MAX_STRINGNAME_SIZE] = {};
  EXPECT_EQ(omx_component_role_enum(role, 0, "video_decoder.mpeg4"), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<char*>(role), "video_decoder.mpeg4");
  // Index 0 is the single role; index 1 is already past the end.
  EXPECT_EQ(omx_component_role_enum(role, 1, "video_decoder.mpeg4"), OMX_ErrorUnsupportedIndex);
  EXPECT_EQ(omx_component_role_enum(nullptr, 0, "video_decoder.mpeg4"), OMX_ErrorBadParameter);
}

// Get: the header checked or stamped, the port within the range, the port's own record out.
TEST_F(OmxComponentUtil, AudioFormatGetCases) {
  constexpr auto check = omx_component_header::check;
  constexpr auto stamp = omx_component_header::stamp;
  struct {
    const char* what;
    omx_component_header header;
    OMX_U32 size;  // the caller's nSize
    OMX_U32 port;
    // First and last port, both inclusive. Ports 0 and 2 exist on this component, so their
    // refusals come from {1, 1} and {0, 1}, not from a missing port.
    omx_component_ports ports;
    OMX_ERRORTYPE result;
  } const cases[] = {
      {"checked", check, sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE), 1, {0, 1}, OMX_ErrorNone},
      {"checked, wrong size", check, 0, 1, {0, 1}, OMX_ErrorBadParameter},
      {"stamped, wrong size", stamp, 0, 1, {0, 1}, OMX_ErrorNone},
      {"below the range", check, sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE), 0, {1, 1}, OMX_ErrorBadPortIndex},
      {"above the range", stamp, sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE), 2, {0, 1}, OMX_ErrorBadPortIndex},
  };
  // Writes the port's record directly, so get is tested without relying on set. The cast holds
  // because port 1 is an audio port.
  auto* port1 = static_cast<base_audio_port_Record*>(omx_base_private(audio_)->ports[1]);
  port1->portFormat.eEncoding = OMX_AUDIO_CodingMP3;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Zeroed on each pass, so an MP3 left by an earlier case cannot pass for an answer.
    OMX_AUDIO_PARAM_PORTFORMATTYPE f{};
    setHeader(&f, k.size);
    f.nPortIndex = k.port;
    ASSERT_EQ(omx_component_audio_format_get(audio_, &f, k.ports, k.header), k.result);
    if (k.result == OMX_ErrorNone) {
      // Compares the header too: in the stamped case the caller's nSize of 0 must have been
      // replaced.
      EXPECT_EQ(std::memcmp(&f, &port1->portFormat, sizeof f), 0);
      EXPECT_EQ(f.eEncoding, OMX_AUDIO_CodingMP3);
    } else {
      EXPECT_NE(f.eEncoding, OMX_AUDIO_CodingMP3);
    }
  }
}

// Set into one port, then get from it and from its neighbour: only the named port changed.
TEST_F(OmxComponentUtil, FormatSetThenGetOnAudioVideoAndClockPorts) {
  OMX_AUDIO_PARAM_PORTFORMATTYPE a{};
  setHeader(&a, sizeof a);
  a.nPortIndex = 1;
  a.eEncoding = OMX_AUDIO_CodingAAC;
  ASSERT_EQ(omx_component_audio_format_set(audio_, &a, {0, 1}, "caller"), OMX_ErrorNone);
  OMX_AUDIO_PARAM_PORTFORMATTYPE back{};
  // No header is set; the stamp mode used below accepts that, and only the port index has to be
  // right.
  back.nPortIndex = 1;
  ASSERT_EQ(omx_component_audio_format_get(audio_, &back, {0, 1}, omx_component_header::stamp), OMX_ErrorNone);
  EXPECT_EQ(std::memcmp(&back, &a, sizeof a), 0);
  // The record still holds AAC from port 1, so the next get must really overwrite it for the last
  // comparison to pass.
  back.nPortIndex = 0;
  ASSERT_EQ(omx_component_audio_format_get(audio_, &back, {0, 1}, omx_component_header::stamp), OMX_ErrorNone);
  EXPECT_EQ(back.nPortIndex, 0u);
  EXPECT_NE(back.eEncoding, OMX_AUDIO_CodingAAC);
  // Outside the range the port stays as it was; a bad record is refused before the range.
  a.nPortIndex = 0;
  EXPECT_EQ(omx_component_audio_format_set(audio_, &a, {1, 1}, "caller"), OMX_ErrorBadPortIndex);
  a.nSize = 4;
  // Port 0 lies within {0, 0}, so the nSize of 4 is what gets this refused.
  EXPECT_EQ(omx_component_audio_format_set(audio_, &a, {0, 0}, "caller"), OMX_ErrorBadParameter);
  // Port 0 is read again after both refused sets, each of which carried AAC.
  ASSERT_EQ(omx_component_audio_format_get(audio_, &back, {0, 1}, omx_component_header::stamp), OMX_ErrorNone);
  EXPECT_NE(back.eEncoding, OMX_AUDIO_CodingAAC);

  OMX_VIDEO_PARAM_PORTFORMATTYPE v{};
  setHeader(&v, sizeof v);
  v.nPortIndex = 0;
  v.eCompressionFormat = OMX_VIDEO_CodingAVC;
  v.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  v.xFramerate = 25;
  ASSERT_EQ(omx_component_video_format_set(video_, &v, {0, 0}, "caller"), OMX_ErrorNone);
  OMX_VIDEO_PARAM_PORTFORMATTYPE vback{};
  setHeader(&vback, sizeof vback);
  ASSERT_EQ(omx_component_video_format_get(video_, &vback, {0, 0}, omx_component_header::check), OMX_ErrorNone);
  EXPECT_EQ(std::memcmp(&vback, &v, sizeof v), 0);
  v.nPortIndex = 1;  // the video source has one port: the base check refuses it
  // The range {0, 1} would admit port 1, so the refusal has to come from the component's own port
  // count.
  EXPECT_EQ(omx_component_video_format_set(video_, &v, {0, 1}, "caller"), OMX_ErrorBadPortIndex);

  OMX_OTHER_PARAM_PORTFORMATTYPE o{};
  setHeader(&o, sizeof o);
  o.nPortIndex = 2;
  o.eFormat = OMX_OTHER_FormatTime;
  ASSERT_EQ(omx_component_clock_format_set(audio_, &o, {2, 2}, "caller"), OMX_ErrorNone);
  OMX_OTHER_PARAM_PORTFORMATTYPE oback{};
  setHeader(&oback, sizeof oback);
  // Needed before the get: the zeroed index would fall outside {2, 2}.
  oback.nPortIndex = 2;
  ASSERT_EQ(omx_component_clock_format_get(audio_, &oback, {2, 2}, omx_component_header::check), OMX_ErrorNone);
  EXPECT_EQ(std::memcmp(&oback, &o, sizeof o), 0);
}

// Port numbers run on across domains: the audio ports of the first component take 0 and 1, so its
// clock domain starts at 2. A domain without ports is no error and answers 0 ports from 0.
TEST_F(OmxComponentUtil, LayoutOfEachDomain) {
  struct {
    OMX_HANDLETYPE component;
    int domain;
    OMX_U32 ports;
    OMX_U32 start;
  } const cases[] = {
      {audio_, OMX_PORTDOMAIN_AUDIO, 2, 0},
      {audio_, OMX_PORTDOMAIN_OTHER, 1, 2},
      {video_, OMX_PORTDOMAIN_VIDEO, 1, 0},
      {video_, OMX_PORTDOMAIN_AUDIO, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.domain);
    OMX_PORT_PARAM_TYPE layout{};
    // The zeroed header has nSize 0, which check mode refuses; the same call succeeds once the
    // header is set.
    EXPECT_EQ(omx_component_layout_get(k.component, &layout, k.domain, omx_component_header::check),
              OMX_ErrorBadParameter);
    setHeader(&layout, sizeof layout);
    ASSERT_EQ(omx_component_layout_get(k.component, &layout, k.domain, omx_component_header::check), OMX_ErrorNone);
    EXPECT_EQ(layout.nPorts, k.ports);
    EXPECT_EQ(layout.nStartPortNumber, k.start);
  }
}

}  // namespace
