// The audio decoder component on its untunnelled ports: access units of generated media read
// through the container front, and a scripted kit entry for the rewrite and failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "cdk/cdk_audio.h"
#include "cdk_audio_fake.h"
#include "cdk_audio_media.h"
#include "cdk/cdk_core.h"
#include "cdk_test_service.h"
#include "media_fixture.h"
#include "components/omx_alsasink_component.h"
#include "omx_audio_test_support.h"
#include "components/omx_cdkadec_component.h"
#include "omx_test_fixtures.h"
#include "omx/omx_vendor.h"
#include "sound_fixture.h"

namespace {

const ComponentListEntry conAdecList[] = {
    {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
    {-1, "", nullptr},
};

// The component in Executing with the client's buffers; inputs go in one by one and every
// output that comes back is sent again.
class AdecRun {
 public:
  // Stream information, container type and error detection are set before omx_test_filter_start,
  // so the component has them when the first input arrives. The two indexes that share the record
  // a each get the whole of it.
  AdecRun(const cdmx_info_t& info, int container, OMX_U32 error_detect = 0)
      : table_(cdk_test_service_table()), c(conAdecList, "OMX.soc.audio_decoder.cdk", &rec) {
    cdk_test_register(&table_);
    EXPECT_EQ(c->SetParameter(c, OMX_IndexVendorParamCDKDMXInfo, const_cast<cdmx_info_t*>(&info)), OMX_ErrorNone);
    OMX_VENDOR_AUDIOINFOTYPE a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nContainerType = static_cast<OMX_U32>(container);
    a.nErrorDetect = error_detect;
    c->SetParameter(c, OMX_IndexVendorParamContainerType, &a);
    c->SetParameter(c, OMX_IndexVendorParamErrorDetect, &a);
    EXPECT_TRUE(omx_test_filter_start(rec, c, in_, out_));
  }
  // The stop runs in the destructor's body, while the recorder, the component and the buffer lists
  // are all still alive.
  ~AdecRun() {
    omx_test_filter_stop(rec, c, in_, out_);
  }
  // Taken by value, since SetConfig wants a pointer to a record it may write and the caller's
  // stays as it was.
  void config(OMX_INDEXTYPE index, OMX_VENDOR_AUDIOINFOTYPE a) { c->SetConfig(c, index, &a); }

  // Sends one input and waits until it has come back.
  void feed(const uint8_t* data, size_t len, OMX_TICKS ts = 0, OMX_U32 flags = 0) {
    // Headers are used in turn: with four of them, input number 5 (sent_ at 4) takes header 0
    // again and needs one input back first.
    OMX_BUFFERHEADERTYPE* h = in_[sent_ % in_.size()];
    wait_inputs(sent_ >= in_.size() ? sent_ - in_.size() + 1 : 0);
    // Input longer than the buffer is cut to nAllocLen, here and in nFilledLen alike.
    std::memcpy(h->pBuffer, data, std::min<size_t>(len, h->nAllocLen));
    h->nFilledLen = static_cast<OMX_U32>(std::min<size_t>(len, h->nAllocLen));
    h->nOffset = 0;
    h->nFlags = flags;
    h->nTimeStamp = ts;
    ASSERT_EQ(c->EmptyThisBuffer(c, h), OMX_ErrorNone);
    ++sent_;
    // Waiting for this very input makes feed synchronous, which lets the tests look at the outputs
    // and at the fake decoder's records right after the call.
    wait_inputs(sent_);
  }
  void feed(const std::vector<uint8_t>& bytes, OMX_TICKS ts = 0, OMX_U32 flags = 0) {
    feed(bytes.data(), bytes.size(), ts, flags);
  }
  // Every output so far (those with data or flags), in order.
  std::vector<omx_test_done> outputs() {
    // The recorder keeps its whole history, so a later call lists the earlier outputs again along
    // with the new ones. An empty buffer stays in the list if it has flags, which is how an end of
    // stream without data is seen.
    recycle();
    std::vector<omx_test_done> all = rec.done(false);
    std::vector<omx_test_done> kept;
    for (omx_test_done& d : all)
      if (!d.bytes.empty() || d.flags) kept.push_back(std::move(d));
    return kept;
  }
  // Joins the data of all outputs since the start, not just those since the last call.
  std::vector<uint8_t> pcm() {
    std::vector<uint8_t> all;
    for (const omx_test_done& d : outputs()) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    return all;
  }
  // Asks the output port, 1, for the format the component currently announces.
  OMX_AUDIO_PARAM_PCMMODETYPE pcm_param() {
    auto p = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    p.nPortIndex = 1;
    c->GetParameter(c, OMX_IndexParamAudioPcm, &p);
    return p;
  }

  OmxEventRecorder rec;

 private:
  // recycled_ counts the finished outputs already sent back, so each completion is returned once:
  // with 6 done and recycled_ at 4, entries 4 and 5 go out. This relies on the recorder's list
  // only growing.
  void recycle() {
    std::vector<omx_test_done> done = rec.done(false);
    for (; recycled_ < done.size(); ++recycled_) c->FillThisBuffer(c, done[recycled_].header);
  }
  // Outputs are sent back between the short waits, because a component that has run out of output
  // buffers could not finish the input being waited for. The 500 rounds bound the wait when an
  // input never returns.
  void wait_inputs(size_t n) {
    for (int i = 0; i < 500 && rec.done(true).size() < n; ++i) {
      recycle();
      rec.wait_done(true, n, 10);
    }
    // Picks up outputs that finished after the last round, so the component has them for the next
    // input.
    recycle();
    ASSERT_GE(rec.done(true).size(), n);
  }

  cdk_service_table_t table_;

 public:
  // Declared after rec and table_, as members are destroyed in reverse: the component goes first,
  // while the recorder it was given still exists.
  OmxTestComponent c;

 private:
  std::vector<OMX_BUFFERHEADERTYPE*> in_, out_;
  size_t sent_ = 0, recycled_ = 0;
};

// ---- Generated media through the container front ----

struct MediaRow {
  const char* file;
  int container;
  // True where the output must equal the reference sample for sample; the other rows are held to a
  // signal-to-noise ratio.
  bool exact;
  const char* encode = nullptr;  // made here from a stereo tone (null: the shared sample)
  // The sample rate the component must announce, which is why the row encoded with -ar 48000
  // states its own.
  OMX_U32 rate = 44100;
};

// The row's encode options are appended directly, so the trailing space is needed to keep them
// apart.
constexpr const char* kStereoTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 ";

// For each row the container front opens the file and yields audio units, the component decodes
// them, and the joined output is compared with audio_test_reference of the same file.
TEST(AudioDecoderComponent, MediaDecodesToTheReferencePcm) {
  const MediaRow rows[] = {
      {"tone.aac", CONTAINER_TYPE_AUDIO, false},
      {"tone.mp3", CONTAINER_TYPE_AUDIO, false},
      {"tone.mp2", CONTAINER_TYPE_AUDIO, false},
      {"tone.flac", CONTAINER_TYPE_AUDIO, true},
      {"tone.wav", CONTAINER_TYPE_AUDIO, true},
      {"h264_aac.mp4", CONTAINER_TYPE_MP4, false},
      {"h264_ac3.avi", CONTAINER_TYPE_AVI, false},
      {"h263_flac.mkv", CONTAINER_TYPE_MKV, true},
      {"vorbis.mkv", CONTAINER_TYPE_MKV, false, "-c:a libvorbis -f matroska"},
      {"dts.mkv", CONTAINER_TYPE_MKV, false, "-ar 48000 -c:a dca -strict -2 -f matroska", 48000},
      {"alaw.wav", CONTAINER_TYPE_AUDIO, true, "-c:a pcm_alaw -f wav"},
      {"mulaw.wav", CONTAINER_TYPE_AUDIO, true, "-c:a pcm_mulaw -f wav"},
      {"msadpcm.wav", CONTAINER_TYPE_AUDIO, true, "-c:a adpcm_ms -f wav"},
      {"imaadpcm.wav", CONTAINER_TYPE_AUDIO, true, "-c:a adpcm_ima_wav -f wav"},
      {"u8.wav", CONTAINER_TYPE_AUDIO, true, "-c:a pcm_u8 -f wav"},
      {"surround.mp4", CONTAINER_TYPE_MP4, false, "-af pan=5.1|c0=c0|c1=c1|c2=c0|c3=c0|c4=c1|c5=c1 -c:a aac -f mp4"},
  };
  for (const MediaRow& row : rows) {
    SCOPED_TRACE(row.file);
    std::string path;
    if (row.encode) {
      path = std::string(board_root()) + "/" + row.file;
      ASSERT_TRUE(audio_test_ffmpeg(std::string(kStereoTone) + row.encode + " " + path));
    } else {
      path = soc_test_media(row.file);
    }
    ASSERT_FALSE(path.empty());
    // A new table for each row, registered before the front is looked up and handed to it at
    // CDMX_INIT.
    cdk_service_table_t table = cdk_test_service_table();
    cdk_test_register(&table);
    cdmx_func_t front = SOC_CDK_GetDMXFunc(row.container);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table), 0);
    cdmx_info_t info{};
    ASSERT_EQ(front(CDMX_GET_INFO, 0, nullptr, &info), 0);
    std::vector<uint8_t> pcm;
    int rate = 0;
    {
      // The inner scope ends the run, and with it the component, before the front is closed.
      // Whatever the later checks need is copied out first.
      AdecRun run(info, row.container);
      // Static, as 0x40000 bytes (256 KiB) are a lot for the stack.
      static uint8_t buffer[0x40000];
      for (;;) {
        cdmx_input_t in = {buffer, sizeof buffer, CDMX_TYPE_AUDIO, {0, 0}};
        cdmx_output_t out = {};
        // A result other than 0 ends the reading, at the end of the file as on an error. The
        // length check further down notices a stream that stopped much too early.
        if (front(CDMX_GETSTREAM, 0, &in, &out) != 0) break;
        // Files such as h264_aac.mp4 hold video too, and the decoder must be given audio units
        // only.
        if (out.type != CDMX_TYPE_AUDIO) continue;
        // OMX_TICKS count microseconds, so a front stamp of 40 goes in as 40000.
        run.feed(out.data, static_cast<size_t>(out.length), static_cast<OMX_TICKS>(out.timestamp) * 1000);
      }
      pcm = run.pcm();
      // One announcement for the whole stream: the format must not be sent again with later
      // frames.
      EXPECT_EQ(run.rec.count(run.c, OMX_EventPortSettingsChanged, 0, 1), 1u);
      rate = static_cast<int>(run.pcm_param().nSamplingRate);
      // Holds for surround.mp4 too, whose 5.1 source has to come out as two channels.
      EXPECT_EQ(run.pcm_param().nChannels, 2u);
    }
    front(CDMX_CLOSE, 0, nullptr, nullptr);
    EXPECT_EQ(rate, static_cast<int>(row.rate));
    // A mono stream comes out with the same samples on both sides.
    const std::vector<int16_t> mono = audio_test_reference(path, info.channels == 1 ? 1 : 2);
    std::vector<int16_t> ref;
    for (size_t i = 0; i < mono.size(); ++i) {
      ref.push_back(mono[i]);
      if (info.channels == 1) ref.push_back(mono[i]);
    }
    const std::vector<int16_t> got(reinterpret_cast<const int16_t*>(pcm.data()),
                                   reinterpret_cast<const int16_t*>(pcm.data() + pcm.size()));
    // Both sizes are halved to count stereo frames. The slack is 6144 frames, about 139 ms at
    // 44100 Hz, and leaves room for samples a codec adds or drops at the ends.
    EXPECT_NEAR(static_cast<double>(got.size()) / 2, static_cast<double>(ref.size()) / 2, 4096 + 2048);
    // Lossy decoders may differ in rounding and delay, so those rows need a ratio above 25 instead
    // of equality.
    if (row.exact)
      EXPECT_TRUE(got == ref) << got.size() << " vs " << ref.size();
    else
      EXPECT_GT(audio_test_snr(got, ref, 2, 3000), 25);
  }
}

// Decoder into the ALSA sink onto the test card, the engine's part played by the event hook:
// the announced format goes to the sink.
TEST(AudioDecoderComponent, FlacThroughTheSinkPlaysTheDecodedSamples) {
  static const ComponentListEntry list[] = {
      {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
      {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
      {-1, "", nullptr},
  };
  const std::string path = soc_test_media("tone.flac");
  ASSERT_FALSE(path.empty());
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  cdmx_func_t front = SOC_CDK_GetDMXFunc(CONTAINER_TYPE_AUDIO);
  ASSERT_EQ(front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table), 0);
  cdmx_info_t info{};
  ASSERT_EQ(front(CDMX_GET_INFO, 0, nullptr, &info), 0);

  // Starts before the sink opens the device, so the recording has the sound from its first sample.
  std::string recording = sound_record_begin();
  OmxEventRecorder rec;
  OmxTestComponent dec(list, "OMX.soc.audio_decoder.cdk", &rec);
  OmxTestComponent sink(list, "OMX.soc.alsa.alsasink", &rec);
  // Installed before any state change, so the decoder's first announcement already reaches the
  // sink. Events of the sink itself are ignored.
  rec.onEvent = [&](const omx_test_event& e) {
    if (e.component != dec.get() || e.event != OMX_EventPortSettingsChanged) return;
    auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    dec->GetParameter(dec, OMX_IndexParamAudioPcm, &pcm);
    // The same record goes on to the sink, whose input is port 0.
    pcm.nPortIndex = 0;
    sink->SetParameter(sink, OMX_IndexParamAudioPcm, &pcm);
  };
  ASSERT_EQ(dec->SetParameter(dec, OMX_IndexVendorParamCDKDMXInfo, &info), OMX_ErrorNone);
  ASSERT_TRUE(omx_test_disable_port(rec, sink, 1));  // no clock, as in the music player
  // The tunnel has to stand before the components leave Loaded, since the move to Idle is where
  // the buffers of both its ends are settled.
  ASSERT_EQ(OMX_SetupTunnel(dec, 1, sink, 0), OMX_ErrorNone);
  PortFeeder feeder(rec, dec, 0);
  // Not done with omx_test_graph_state, which would wait at once: the decoder's input port is
  // untunnelled, and the decoder reaches Idle only after feeder.allocate() has given that port its
  // buffers.
  for (OMX_HANDLETYPE c : {sink.get(), dec.get()})
    ASSERT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr),
              OMX_ErrorNone);
  feeder.allocate();
  for (OMX_HANDLETYPE c : {sink.get(), dec.get()}) ASSERT_TRUE(rec.wait_state(c, OMX_StateIdle));
  // The device is opened between Idle and Executing, before any decoded data can reach the sink.
  ASSERT_EQ(omx_test_alsa_open(sink), OMX_ErrorNone);
  ASSERT_TRUE(omx_test_graph_state(rec, {sink, dec}, OMX_StateExecuting));
  static uint8_t buffer[0x40000];
  for (;;) {
    cdmx_input_t in = {buffer, sizeof buffer, CDMX_TYPE_AUDIO, {0, 0}};
    cdmx_output_t out = {};
    if (front(CDMX_GETSTREAM, 0, &in, &out) != 0) break;
    ASSERT_TRUE(feeder.feed(out.data, static_cast<size_t>(out.length), 0, OMX_TICKS(out.timestamp) * 1000));
  }
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  // An empty buffer carries the end of the stream. It travels behind the last data, so the sink's
  // flag event below comes after everything before it.
  ASSERT_TRUE(feeder.feed(nullptr, 0, OMX_BUFFERFLAG_EOS));
  ASSERT_TRUE(rec.wait_for(sink, OMX_EventBufferFlag, 0, 1, 8000));
  ASSERT_TRUE(omx_test_graph_state(rec, {sink, dec}, OMX_StateIdle));
  // The way back mirrors the way up: both commands first, then the client's buffers are freed, and
  // only then can the decoder arrive in Loaded.
  for (OMX_HANDLETYPE c : {sink.get(), dec.get()})
    ASSERT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr),
              OMX_ErrorNone);
  feeder.release();
  for (OMX_HANDLETYPE c : {sink.get(), dec.get()}) EXPECT_TRUE(rec.wait_state(c, OMX_StateLoaded));

  // What the card played is the reference decode, mono doubled to stereo.
  auto segs = sound_record_read(recording);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].rate, 44100u);
  EXPECT_EQ(segs[0].channels, 2u);
  // The reference is read as one channel and each sample written twice, so 5, 6 becomes 5, 5, 6,
  // 6.
  const std::vector<int16_t> mono = audio_test_reference(path, 1);
  std::vector<int16_t> want;
  for (int16_t v : mono) want.insert(want.end(), {v, v});
  const std::vector<int16_t> got(reinterpret_cast<const int16_t*>(segs[0].data.data()),
                                 reinterpret_cast<const int16_t*>(segs[0].data.data() + segs[0].data.size()));
  EXPECT_TRUE(got == want) << got.size() << " vs " << want.size();
}

// ---- The scripted entry ----

class ScriptedAdec : public ::testing::Test {
 protected:
  // g_fake_adec is global and keeps what the previous test left, so it is cleared first. The fake
  // then replaces the decoders in the slots for the formats these tests use.
  void SetUp() override {
    g_fake_adec = {};
    g_fake_adec.base = 100;
    for (int slot : {AUDIO_MP3, AUDIO_AAC, AUDIO_AC3, AUDIO_WAV}) gspfADecList[slot] = fake_adec_entry;
    info.sample_rate = 44100;
    info.channels = 2;
    info.bits_per_sample = 16;
    info.audio_tag = 0x55;  // MP3
  }
  // Views the output bytes as 16-bit samples in the machine's own byte order.
  static std::vector<int16_t> samples(const std::vector<uint8_t>& b) {
    return std::vector<int16_t>(reinterpret_cast<const int16_t*>(b.data()),
                                reinterpret_cast<const int16_t*>(b.data() + b.size()));
  }
  cdmx_info_t info{};
  // 300 bytes an input; SpdifFrames expects this very number as the compressed length.
  std::vector<uint8_t> data = std::vector<uint8_t>(300, 0x11);
};

// The fake's samples count up from base, so the wanted values show which channel each came from.
// Stereo 100, 101, 102, 103 has 100 and 102 on the left, hence 100, 100, 102, 102 for language 1.
TEST_F(ScriptedAdec, PcmRewrites) {
  struct Case {
    const char* name;
    int32_t channels;  // of the decoder's frame
    OMX_U32 language;
    std::vector<int16_t> want;  // first four output samples
    // Frames times channels times two bytes: 1152 * 4 is 4608 for stereo, 1152 * 12 is 13824 for
    // six channels.
    size_t want_bytes;
  };
  const Case cases[] = {
      {"mono becomes stereo", 1, 0, {100, 100, 101, 101}, 1152 * 4},
      {"stereo unchanged", 2, 0, {100, 101, 102, 103}, 1152 * 4},
      {"left on both sides", 2, 1, {100, 100, 102, 102}, 1152 * 4},
      {"right on both sides", 2, 2, {101, 101, 103, 103}, 1152 * 4},
      {"six channels copied", 6, 0, {100, 101, 102, 103}, 1152 * 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing also removes the base that SetUp chose, so it is set again for each case.
    g_fake_adec = {};
    g_fake_adec.base = 100;
    g_fake_adec.channels = c.channels;
    g_fake_adec.script = {{0, -1, 1152, c.channels}};
    AdecRun run(info, CONTAINER_TYPE_AUDIO);
    OMX_VENDOR_AUDIOINFOTYPE a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nMultiLanguage = c.language;
    // Has to be in place before the input, as the frame is rewritten when it is decoded.
    run.config(OMX_IndexVendorConfigMultiLanguage, a);
    run.feed(data, 5000);
    std::vector<int16_t> s = samples(run.pcm());
    ASSERT_EQ(s.size() * 2, c.want_bytes);
    EXPECT_EQ(std::vector<int16_t>(s.begin(), s.begin() + 4), c.want);
    // More than two channels are announced as they are.
    EXPECT_EQ(run.pcm_param().nChannels, c.channels > 2 ? 6u : 2u);
    EXPECT_EQ(run.rec.count(run.c, OMX_EventPortSettingsChanged, 0, 1), 1u);
  }
}

// The same frame is decoded once as MP3 (0x55) and once as AC-3 (0x2000), and only the first may
// leave measurements behind.
TEST_F(ScriptedAdec, MeasuresOnRequestButNeverForAc3) {
  for (uint32_t tag : {0x55u, 0x2000u}) {
    SCOPED_TRACE(tag);
    info.audio_tag = static_cast<int32_t>(tag);
    g_fake_adec = {};
    // A base far from zero gives the samples a clear constant part, which the first band has to
    // show.
    g_fake_adec.base = -3000;
    g_fake_adec.script = {{0, -1, 1024, 2}};
    AdecRun run(info, CONTAINER_TYPE_AUDIO);
    OMX_VENDOR_AUDIOINFOTYPE a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nExtraMode = 3;
    run.config(OMX_IndexVendorConfigExtraMode, a);
    run.feed(data);
    // Also makes sure the frame has come out before the measurements are read.
    ASSERT_EQ(run.pcm().size(), 1024u * 4);
    auto spectrum = omx_test_with_header<OMX_VENDOR_POWERSPECTRUMTYPE>();
    auto energy = omx_test_with_header<OMX_VENDOR_ENERGYVOLUMETYPE>();
    run.c->GetConfig(run.c, OMX_IndexVendorConfigPowerSpectrum, &spectrum);
    run.c->GetConfig(run.c, OMX_IndexVendorConfigEnergyVolume, &energy);
    const bool measured = tag != 0x2000;
    EXPECT_EQ(energy.nLeft != 0 && energy.nRight != 0, measured);
    EXPECT_EQ(spectrum.nBand[0] != 0 && spectrum.nBand[16] != 0, measured);  // the ramp's DC
  }
}

TEST_F(ScriptedAdec, TimeStampsAndSeeks) {
  // Two inputs before the first frame: that frame carries the first input's stamp.
  g_fake_adec.script = {{KIT_AUDIO_MORE_DATA, 0}, {KIT_AUDIO_MORE_DATA, 0}, {0, 150, 1152, 2}, {0, -1, 1152, 2}};
  // The second number of a step is the bytes it consumes. The first two steps take none, so the
  // third input makes 900 held bytes; that step takes 150, and what is left yields the second
  // frame without another input.
  AdecRun run(info, CONTAINER_TYPE_AUDIO);
  run.feed(data, 1000);
  run.feed(data, 2000);
  run.feed(data, 3000);
  std::vector<omx_test_done> out = run.outputs();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].timeStamp, 1000);
  EXPECT_EQ(out[1].timeStamp, 3000);  // the holding stamp, from the last input appended
  // Held bytes are dropped by a sync frame, which also flushes the decoder.
  g_fake_adec.fallback = {KIT_AUDIO_MORE_DATA, 0};
  // With the script used up the fallback answers, so these 300 bytes stay held.
  run.feed(data, 4000);
  // The index at which the length of the next decoder call will be found.
  const size_t before = g_fake_adec.lengths.size();
  run.feed(std::vector<uint8_t>(40, 1), 5000, OMX_BUFFERFLAG_SYNCFRAME);
  // A length of 340 would mean that the 300 held bytes had survived the seek.
  EXPECT_EQ(g_fake_adec.lengths[before], 40u);
  // The flush must come just before the last operation, so that the new data meets a decoder
  // without old state.
  EXPECT_EQ(g_fake_adec.ops.end()[-2], AUDIO_FLUSH);
}

// Stream information set again while running must close the codec and open it anew, without losing
// output from before the change.
TEST_F(ScriptedAdec, NewStreamInformationReopensTheCodec) {
  g_fake_adec.script = {{0, -1, 1152, 2}, {0, -1, 1152, 2}};
  AdecRun run(info, CONTAINER_TYPE_AUDIO);
  run.feed(data);
  ::testing::internal::CaptureStdout();
  // Sent with the same contents as before: setting it is what counts, not a difference in the
  // values.
  run.c->SetParameter(run.c, OMX_IndexVendorParamCDKDMXInfo, &info);
  run.feed(data);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("previous codec close!!!"), std::string::npos);
  EXPECT_NE(printed.find("current codec init!!!"), std::string::npos);
  // One opening for the first input and one after the new information.
  EXPECT_EQ(std::count(g_fake_adec.ops.begin(), g_fake_adec.ops.end(), AUDIO_INIT), 2);
  // 9216 bytes, one frame from each side of the change.
  EXPECT_EQ(run.pcm().size(), 2u * 1152 * 4);
}

// With detection on, the fourth error in a row ends the stream. A call that only asks for more
// data breaks the row, so three errors, such a call and one more error leave it running.
TEST_F(ScriptedAdec, FailuresEndTheStream) {
  struct Case {
    const char* name;
    int init_result;
    std::vector<fake_adec_step_t> script;
    OMX_U32 error_detect;
    size_t inputs;
    OMX_U32 want_error;  // 0: no end of stream
  };
  const Case cases[] = {
      {"codec cannot be opened", -5, {}, 0, 1, OMX_ErrorVendorAudioCodecOpenFailed},
      {"four errors in a row", 0, {{-7}, {-7}, {-7}, {-7}}, 1, 4, OMX_ErrorVendorDecodingFailed},
      {"three errors, then more data", 0, {{-7}, {-7}, {-7}, {KIT_AUDIO_MORE_DATA}, {-7}}, 1, 5, 0},
      {"errors skipped without detection", 0, {{-7}, {-7}, {-7}, {-7}, {-7}}, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fake_adec = {};
    g_fake_adec.init_result = c.init_result;
    g_fake_adec.script = c.script;
    AdecRun run(info, CONTAINER_TYPE_AUDIO, c.error_detect);
    // Each input uses one step of the script, so the number of inputs matches the number of steps.
    for (size_t i = 0; i < c.inputs; ++i) run.feed(data);
    std::vector<omx_test_done> out = run.outputs();
    if (c.want_error) {
      // The failure shows as one empty output that carries the end flag and the error code.
      ASSERT_EQ(out.size(), 1u);
      EXPECT_TRUE(out[0].bytes.empty());
      EXPECT_EQ(out[0].flags & OMX_BUFFERFLAG_EOS, static_cast<OMX_U32>(OMX_BUFFERFLAG_EOS));
      EXPECT_EQ(out[0].eosError, c.want_error);
      // Everything after the end is dropped.
      const size_t calls = g_fake_adec.lengths.size();
      // The dropped input still has to be given back, since feed waits for it; only the decoder
      // must not see it.
      run.feed(data);
      EXPECT_EQ(g_fake_adec.lengths.size(), calls);
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
}

// Inputs pile up because the decoder takes nothing. Once another one does not fit, the held bytes
// are dropped, the decoder is flushed and the new input starts alone.
TEST_F(ScriptedAdec, HoldingBufferNeverOverflows) {
  g_fake_adec.fallback = {KIT_AUDIO_MORE_DATA, 0};  // consumes nothing, forever
  AdecRun run(info, CONTAINER_TYPE_AUDIO);
  const std::vector<uint8_t> big(ADEC_PORT_BUFFER_SIZE, 0x22);
  for (int i = 0; i < 5; ++i) run.feed(big);
  ASSERT_EQ(g_fake_adec.lengths.size(), 5u);
  EXPECT_EQ(*std::max_element(g_fake_adec.lengths.begin(), g_fake_adec.lengths.end()), ADEC_HOLD_SIZE);
  EXPECT_EQ(g_fake_adec.lengths[2], ADEC_PORT_BUFFER_SIZE);  // the third input starts afresh
  // Over five inputs this happens at the third and again at the fifth.
  EXPECT_GE(std::count(g_fake_adec.ops.begin(), g_fake_adec.ops.end(), AUDIO_FLUSH), 2);
}

TEST_F(ScriptedAdec, SpdifFrames) {
  struct Case {
    int32_t tag;
    OMX_U32 mode;
    uint32_t want_kind;  // 0: no event
    uint32_t want_length;
  };
  const Case cases[] = {
      {0x2000, 2, 2, 300},       // AC-3: the compressed bytes held before the frame
      {0x55, 2, 0, 0},           // mode 2 carries only AC-3 and DTS
      {0x55, 1, 1, 1152 * 4},    // mode 1: the PCM as it goes out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    info.audio_tag = c.tag;
    g_fake_adec = {};
    g_fake_adec.script = {{0, -1, 1152, 2}};
    // Declared before run so that it outlives it: the hook writes here, and the component can
    // still raise events while run is being destroyed.
    std::vector<SpdifFrameInfo> frames;
    AdecRun run(info, CONTAINER_TYPE_AUDIO);
    run.rec.onEvent = [&](const omx_test_event& e) {
      // Copied inside the hook, so the checks below do not depend on how long the event's data
      // lives.
      if (e.event == OMX_EventVendorSpdifFrame) frames.push_back(*static_cast<SpdifFrameInfo*>(e.data));
    };
    OMX_VENDOR_AUDIOINFOTYPE a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nSpdifMode = c.mode;
    run.config(OMX_IndexVendorConfigSpdifMode, a);
    run.feed(data);
    run.pcm();
    ASSERT_EQ(frames.size(), c.want_kind ? 1u : 0u);
    // There is no frame to look at in this case, and frames[0] would be out of range.
    if (!c.want_kind) continue;
    EXPECT_EQ(frames[0].kind, c.want_kind);
    EXPECT_EQ(frames[0].sample_rate, 44100u);
    EXPECT_EQ(frames[0].length, c.want_length);
    EXPECT_EQ(frames[0].bits_per_sample, 16u);
  }
}

// A 24-bit mono stream must pass through untouched, whereas 16-bit mono is doubled to stereo. 1000
// frames give 3000 bytes; counted as 16-bit samples they would be 2000.
TEST_F(ScriptedAdec, TwentyFourBitWavGoesOutWhole) {
  info.audio_tag = 1;
  info.bits_per_sample = 24;
  info.channels = 1;
  g_fake_adec.channels = 1;
  g_fake_adec.bits = 24;
  g_fake_adec.script = {{0, -1, 1000, 1}};
  AdecRun run(info, CONTAINER_TYPE_AUDIO);
  run.feed(data);
  EXPECT_EQ(run.pcm().size(), 1000u * 3);  // three bytes a sample, not the 16-bit count
  const OMX_AUDIO_PARAM_PCMMODETYPE pcm = run.pcm_param();
  EXPECT_EQ(pcm.nChannels, 1u);
  EXPECT_EQ(pcm.nBitPerSample, 24u);
}

// Checks the component as it stands after creation, without a stream, buffers or a state change.
TEST(AudioDecoderComponentSetup, NamesRolesAndParameters) {
  OmxEventRecorder rec;
  OmxTestComponent c(conAdecList, "OMX.soc.audio_decoder.cdk", &rec);
  ASSERT_EQ(c.init_result(), OMX_ErrorNone);
  auto role = omx_test_with_header<OMX_PARAM_COMPONENTROLETYPE>();
  EXPECT_EQ(c->GetParameter(c, OMX_IndexParamStandardComponentRole, &role), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<char*>(role.cRole), "audio_decoder.pcm_dec");
  std::strcpy(reinterpret_cast<char*>(role.cRole), "audio_decoder.mp3");
  // The role can be read, but a role other than the component's own is refused.
  EXPECT_EQ(c->SetParameter(c, OMX_IndexParamStandardComponentRole, &role), OMX_ErrorBadParameter);
  auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
  // Port 0 is the input and 1 the output, so 2 is the first number out of range.
  pcm.nPortIndex = 2;
  EXPECT_EQ(c->GetParameter(c, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadPortIndex);
  pcm.nPortIndex = 1;
  ASSERT_EQ(c->GetParameter(c, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorNone);
  // The defaults, announced before any stream information has been set.
  EXPECT_EQ(pcm.nChannels, 2u);
  EXPECT_EQ(pcm.nSamplingRate, 44100u);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(c, 0);
  EXPECT_EQ(def.nBufferSize, ADEC_PORT_BUFFER_SIZE);
  EXPECT_STREQ(def.format.audio.cMIMEType, "audio/pcm");
  EXPECT_EQ(def.format.audio.eEncoding, OMX_AUDIO_CodingPCM);
  OMX_INDEXTYPE index;
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.config.dec.energyvolume"), &index),
            OMX_ErrorNone);
  EXPECT_EQ(index, OMX_IndexVendorConfigEnergyVolume);
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.nothing"), &index), OMX_ErrorBadParameter);
  EXPECT_EQ(c->GetParameter(c, OMX_IndexParamAudioPcm, nullptr), OMX_ErrorBadParameter);

  // Starts zeroed, so a null pComponentPrivate afterwards shows that the refused constructor
  // attached nothing.
  OMX_COMPONENTTYPE other{};
  EXPECT_EQ(omx_cdkadec_component_Constructor(&other, "OMX.soc.audio_decoder.mp3"), OMX_ErrorInvalidComponentName);
  EXPECT_EQ(other.pComponentPrivate, nullptr);
}

}  // namespace
