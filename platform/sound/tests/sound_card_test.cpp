// The device's sound card as the system's code meets it through ALSA: the test card paces,
// records, under-runs and fails on request; the mixer keeps its values in the device root.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

// Closes the PCM at the end of its scope, also when an ASSERT leaves the test early; a handle that
// was never opened stays null and is skipped. Copying one would close the same PCM twice.
struct pcm_handle {
  snd_pcm_t* pcm = nullptr;
  ~pcm_handle() {
    if (pcm) snd_pcm_close(pcm);
  }
};

// Each call narrows the same parameter set, so the first value the PCM cannot meet ends the setup
// with its negative error. On success the PCM is prepared and can be read or written at once.
int set_params(snd_pcm_t* pcm, snd_pcm_format_t format, unsigned channels, unsigned rate) {
  snd_pcm_hw_params_t* hw;
  // The structure lives on this function's stack, so the early returns have nothing to free.
  snd_pcm_hw_params_alloca(&hw);
  int err;
  if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_format(pcm, hw, format)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0) return err;
  // The final 0 asks for exactly this rate, not a neighbouring one.
  if ((err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0) return err;
  if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return err;
  return snd_pcm_prepare(pcm);
}

// Sample i holds i * 7 cut to 16 bits: 4681 gives 32767 and 4682 wraps to -32762. Values repeat
// only after 65536 samples, so a lost, doubled or shifted frame shows up in a comparison.
std::vector<int16_t> ramp(size_t samples) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i) v[i] = int16_t(i * 7);
  return v;
}

// The steady clock keeps a change of the system time out of the measured spans.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(SoundCard, PlaybackTakesRealTimeAndRecordsEveryFrame) {
  std::string rec = sound_record_begin();
  pcm_handle h;
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 2, 44100), 0);
  std::vector<int16_t> frames = ramp(22050 * 2);  // half a second
  auto t0 = std::chrono::steady_clock::now();
  for (size_t off = 0; off < 22050;) {
    // Offsets count frames and the vector counts samples, hence the doubling for stereo. A write
    // may take fewer frames than offered, so the loop advances by n; with full writes the sixth
    // offers the last 1570.
    snd_pcm_sframes_t n = snd_pcm_writei(h.pcm, frames.data() + off * 2, std::min<size_t>(4096, 22050 - off));
    ASSERT_GT(n, 0);
    off += size_t(n);
  }
  // The writer may run ahead by the card's buffer (at most 100 ms); the frames end on time.
  double took = seconds_since(t0);
  // Half a second less the 100 ms of buffer is 0.4 s; the bound leaves 20 ms of slack.
  EXPECT_GT(took, 0.38);
  EXPECT_LT(took, 0.8);
  // Draining blocks until the queued frames have played, so only after it must the whole half
  // second have passed.
  ASSERT_EQ(snd_pcm_drain(h.pcm), 0);
  EXPECT_GT(seconds_since(t0), 0.48);

  auto segs = sound_record_read(rec);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].device, "soc");
  EXPECT_EQ(segs[0].format, uint32_t(SND_PCM_FORMAT_S16_LE));
  EXPECT_EQ(segs[0].rate, 44100u);
  EXPECT_EQ(segs[0].channels, 2u);
  // 44100 samples of 2 bytes make 88200 bytes.
  ASSERT_EQ(segs[0].data.size(), frames.size() * 2);
  EXPECT_EQ(memcmp(segs[0].data.data(), frames.data(), segs[0].data.size()), 0);
  EXPECT_NEAR((segs[0].last_end_ns - segs[0].first_end_ns) / 1e9, 0.5, 0.12);
}

TEST(SoundCard, UnderrunOnceAtFrameAndRecoveryKeepsEveryFrameOnce) {
  std::string rec = sound_record_begin();
  sound_knob(SOUND_XRUN_AT_ENV, "1000");
  pcm_handle h;
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 2, 48000), 0);
  std::vector<int16_t> frames = ramp(3000 * 2);
  // The write is cut short at the frame the knob names, so the under-run is reported by the next
  // call and not by this one.
  EXPECT_EQ(snd_pcm_writei(h.pcm, frames.data(), 3000), 1000);
  // Sample 2000 is stereo frame 1000, the first one not yet taken. This call takes nothing, which
  // is why the same 2000 frames are offered again below.
  EXPECT_EQ(snd_pcm_writei(h.pcm, frames.data() + 2000, 2000), -EPIPE);
  EXPECT_EQ(snd_pcm_state(h.pcm), SND_PCM_STATE_XRUN);
  // A PCM in the XRUN state accepts no frames until it is prepared again.
  ASSERT_EQ(snd_pcm_prepare(h.pcm), 0);
  EXPECT_EQ(snd_pcm_writei(h.pcm, frames.data() + 2000, 2000), 2000);  // once only

  auto segs = sound_record_read(rec);
  // Recovery by prepare alone continues the segment; a new one would mean the hardware parameters
  // were set again.
  ASSERT_EQ(segs.size(), 1u);
  ASSERT_EQ(segs[0].data.size(), frames.size() * 2);
  EXPECT_EQ(memcmp(segs[0].data.data(), frames.data(), segs[0].data.size()), 0);
}

TEST(SoundCard, OpenAndHwParamsFailAsOftenAsAsked) {
  sound_knob(SOUND_FAIL_OPEN_ENV, "2");
  sound_knob(SOUND_FAIL_HW_PARAMS_ENV, "1");
  pcm_handle h;
  EXPECT_LT(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  EXPECT_LT(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  // Failed opens leave nothing to close, so the same handle serves all three attempts.
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  EXPECT_LT(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 2, 44100), 0);
  // The retry starts from a full parameter set on the PCM that is still open; no reopening is
  // needed.
  EXPECT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 2, 44100), 0);
}

TEST(SoundCard, LimitedFormatListIsConvertedByPlugAndRefusedDirect) {
  std::string rec = sound_record_begin();
  sound_knob(SOUND_FORMATS_ENV, "S16_LE");
  {
    // The inner scope closes the direct PCM before the same card is opened through plug.
    pcm_handle direct;
    ASSERT_EQ(snd_pcm_open(&direct.pcm, "soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
    EXPECT_LT(set_params(direct.pcm, SND_PCM_FORMAT_S24_3LE, 2, 44100), 0);
  }
  pcm_handle h;
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S24_3LE, 2, 44100), 0);
  // A stereo S24_3LE frame is 2 * 3 = 6 bytes.
  uint8_t frames[64 * 6] = {};
  ASSERT_EQ(snd_pcm_writei(h.pcm, frames, 64), 64);
  auto segs = sound_record_read(rec);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].format, uint32_t(SND_PCM_FORMAT_S16_LE));
  // The record holds what reached the card after conversion: 2 * 2 = 4 bytes a frame, 256 in all.
  EXPECT_EQ(segs[0].data.size(), 64u * 4);
}

TEST(SoundCard, EachSetupStartsASegmentAndEveryDeviceHasItsFile) {
  std::string rec = sound_record_begin();
  // The largest case needs 100 frames of 4 bytes, well within the buffer.
  uint8_t frames[4096] = {};
  struct {
    const char* name;
    snd_pcm_format_t format;
    unsigned channels, rate;
  } const cases[] = {
      {"plug:soc", SND_PCM_FORMAT_S16_LE, 2, 44100},
      {"plug:soc", SND_PCM_FORMAT_U8, 1, 8000},
      {"plug:soc_spdif", SND_PCM_FORMAT_S16_LE, 2, 48000},
      {"hw:0,1", SND_PCM_FORMAT_S16_LE, 2, 48000},
  };
  for (const auto& c : cases) {
    // Each pass closes its PCM before the next opens. The first two passes use the same device and
    // so add two segments to one record.
    pcm_handle h;
    ASSERT_EQ(snd_pcm_open(&h.pcm, c.name, SND_PCM_STREAM_PLAYBACK, 0), 0) << c.name;
    ASSERT_EQ(set_params(h.pcm, c.format, c.channels, c.rate), 0) << c.name;
    ASSERT_EQ(snd_pcm_writei(h.pcm, frames, 100), 100) << c.name;
  }
  auto soc = sound_record_read(rec);
  ASSERT_EQ(soc.size(), 2u);
  EXPECT_EQ(soc[1].format, uint32_t(SND_PCM_FORMAT_U8));
  EXPECT_EQ(soc[1].rate, 8000u);
  EXPECT_EQ(soc[1].data.size(), 100u);
  // The record of "soc" has the plain path; the other devices add a dot and their own name to it.
  auto spdif = sound_record_read(rec + ".soc_spdif");
  ASSERT_EQ(spdif.size(), 1u);
  EXPECT_EQ(spdif[0].device, "soc_spdif");
  auto iec = sound_record_read(rec + ".hw:0,1");
  ASSERT_EQ(iec.size(), 1u);
  EXPECT_EQ(iec[0].device, "hw:0,1");
  EXPECT_EQ(iec[0].data.size(), 400u);
}

TEST(SoundCard, CaptureDeliversTheFileAtTheRealRateThenSilence) {
  std::string path = std::string(getenv("SOC_DEVICE_ROOT")) + "/board/mic.raw";
  // 4000 mono frames last 0.25 s at 16000 Hz, half of what is read below; the rest must come as
  // silence.
  std::vector<int16_t> input = ramp(4000);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(input.data(), 2, input.size(), f);
  // Closing flushes the samples to disk before the capture looks for them.
  fclose(f);
  sound_knob(SOUND_CAPTURE_ENV, path);

  pcm_handle h;
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_CAPTURE, 0), 0);
  ASSERT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 1, 16000), 0);
  // Filled with ones, so that samples the reads never touched cannot pass for silence.
  std::vector<int16_t> got(8000, 1);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t off = 0; off < got.size();) {
    snd_pcm_sframes_t n = snd_pcm_readi(h.pcm, got.data() + off, got.size() - off);
    ASSERT_GT(n, 0);
    off += size_t(n);
  }
  double took = seconds_since(t0);
  // 8000 frames at 16000 Hz take 0.5 s; the bounds allow for buffering and a slow machine.
  EXPECT_GT(took, 0.4);
  EXPECT_LT(took, 0.8);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 4000, got.end(), [](int16_t s) { return s == 0; }));
}

TEST(SoundCard, CaptureFailsReadsUnderrunsAndRefusesPauseOnRequest) {
  sound_knob(SOUND_CAPTURE_FAIL_READS_ENV, "2");
  sound_knob(SOUND_CAPTURE_XRUN_AT_ENV, "1600");
  sound_knob(SOUND_FAIL_PAUSE_ENV, "1");
  pcm_handle h;
  ASSERT_EQ(snd_pcm_open(&h.pcm, "plug:soc", SND_PCM_STREAM_CAPTURE, 0), 0);
  ASSERT_EQ(set_params(h.pcm, SND_PCM_FORMAT_S16_LE, 1, 16000), 0);
  std::vector<int16_t> got(800);
  EXPECT_LT(snd_pcm_readi(h.pcm, got.data(), got.size()), 0);
  EXPECT_LT(snd_pcm_readi(h.pcm, got.data(), got.size()), 0);
  ASSERT_EQ(snd_pcm_prepare(h.pcm), 0);
  // Frames up to the under-run point come whole, then one read fails with -EPIPE.
  size_t off = 0;
  // n outlives the loop because the failing read's code is checked after it. Two reads of 800
  // reach frame 1600 and the third fails; the limit of 4000 ends the loop if no under-run comes.
  snd_pcm_sframes_t n = 0;
  while (off < 4000 && (n = snd_pcm_readi(h.pcm, got.data(), got.size())) > 0) off += size_t(n);
  EXPECT_EQ(n, -EPIPE);
  EXPECT_EQ(off, 1600u);
  ASSERT_EQ(snd_pcm_prepare(h.pcm), 0);
  // The under-run happens once: after prepare a full read succeeds again.
  EXPECT_EQ(snd_pcm_readi(h.pcm, got.data(), got.size()), 800);
  EXPECT_LT(snd_pcm_pause(h.pcm, 1), 0);
  // The knob changes while the PCM is open, so the card has to look at it when pausing and not
  // just at open.
  sound_knob(SOUND_FAIL_PAUSE_ENV, "0");
  EXPECT_EQ(snd_pcm_pause(h.pcm, 1), 0);
  EXPECT_EQ(snd_pcm_pause(h.pcm, 0), 0);
}

// Writes the same value to every member of one element, and returns 0 or a negative ALSA error.
int write_element(unsigned numid, long value) {
  snd_ctl_t* ctl;
  int err = snd_ctl_open(&ctl, "default", 0);
  if (err < 0) return err;
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_value_t* val;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&val);
  snd_ctl_elem_info_set_numid(info, numid);
  // The info supplies the member count. For an element that does not exist it fails here, and
  // nothing is written.
  if ((err = snd_ctl_elem_info(ctl, info)) >= 0) {
    snd_ctl_elem_value_set_numid(val, numid);
    for (unsigned i = 0; i < snd_ctl_elem_info_get_count(info); ++i) snd_ctl_elem_value_set_integer(val, i, value);
    err = snd_ctl_elem_write(ctl, val);
  }
  snd_ctl_close(ctl);
  // ALSA may return a positive number when a write changed the value; callers see that as plain
  // success.
  return err < 0 ? err : 0;
}

TEST(SoundCard, MixerKeepsWrittenValuesInTheDeviceRoot) {
  // -1 means that nothing has been written to the element yet.
  EXPECT_EQ(sound_mixer_value(1, 0), -1);
  EXPECT_EQ(write_element(1, 90), 0);
  EXPECT_EQ(sound_mixer_value(1, 0), 90);
  EXPECT_EQ(sound_mixer_value(1, 1), 90);
  EXPECT_EQ(write_element(11, 1), 0);
  EXPECT_EQ(sound_mixer_value(11, 0), 1);
  EXPECT_LT(write_element(1, 200), 0);  // out of range
  EXPECT_LT(write_element(2, 1), 0);    // no such element
  // The refused write of 200 must leave the earlier 90 in place.
  EXPECT_EQ(sound_mixer_value(1, 0), 90);
}

TEST(SoundCard, MixerElementsFromTheKnob) {
  // An entry is numid, type and member count, followed for int by the lowest and highest value.
  // Element 3 thus has members 0 to 127, each from 0 to 255.
  sound_knob(SOUND_CONTROLS_ENV, "1:bool:2,3:int:128:0:255");
  EXPECT_EQ(write_element(3, 255), 0);
  EXPECT_EQ(sound_mixer_value(3, 127), 255);
  EXPECT_EQ(write_element(1, 1), 0);
  EXPECT_EQ(sound_mixer_value(1, 1), 1);
  sound_knob(SOUND_CONTROLS_ENV, "3:int:129:0:1");  // more values than ALSA carries
  EXPECT_LT(write_element(3, 1), 0);
}

}  // namespace
