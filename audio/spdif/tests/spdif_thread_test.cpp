// The S/PDIF thread on the test card: blocks pushed as the engine's event handler pushes them
// reach "plug:soc_spdif" (PCM) and "hw:0,1" (bursts) in the recordings; the life cycle; the
// ALSA write through its seam.
#include "spdif_thread.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media_fixture.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "spdif_test_bursts.h"

namespace {

// Two fixtures share this code. SpdifThread sends blocks through the real FIFO and thread, then
// reads back what the test card recorded for each device; the thread must be stopped before the
// recording is read, or the last write may be missing. SpdifSeam starts no thread: it replaces the
// functions in g_spdifAlsa with fakes that answer from g_fake, calls the ALSA code directly, and
// puts the library's functions back afterwards.
constexpr uint32_t kS16LE = 2, kS24_3LE = 32;

struct Block {
  uint32_t kind, codec, rate, channels, bits;
  Bytes data;
};

// The engine's event handler: reserve, copy, publish, wake.
bool push(const Block& b) {
  // A full FIFO returns false before anything is written or signalled. After a reservation the
  // order matters: the bytes must be in the ring before the block is published, and the wake comes
  // last so that the thread finds the block.
  if (!SPDIF_FIFO_GetOneFifo(uint32_t(b.data.size()), b.channels, b.rate, b.kind, 1, b.codec, b.bits)) return false;
  SPDIF_FIFO_WriteFifo(b.data.data(), uint32_t(b.data.size()));
  SPDIF_FIFO_Push();
  spdif_thread_sema_up();
  return true;
}

// Every block taken, then the thread stopped (the last write is waited for).
void drain_and_stop() {
  // Polls for at most 500 * 10 ms = 5 s, so a stuck thread gives a failure instead of a hang. The
  // check after it is not fatal, so the stop is still reached.
  for (int i = 0; i < 500 && SPDIF_FIFO_GetLength() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 0);
  spdif_thread_stop_request();
}

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  // A step of 7 repeats only after 256 bytes, so shifted or lost data shows. Blocks with different
  // seeds differ at every position.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

// The frames of a raw stream, split at each sync word.
std::vector<Bytes> frames_of(const std::string& path, const Bytes& sync) {
  // A file that cannot be opened leaves this empty and yields no frames, which the callers' size
  // checks then report.
  std::string all;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) all.append(chunk, n);
    fclose(f);
  }
  std::vector<size_t> at;
  for (size_t i = 0; i + sync.size() <= all.size(); ++i)
    if (memcmp(all.data() + i, sync.data(), sync.size()) == 0) at.push_back(i);
  // The end of the data closes the last frame. Bytes ahead of the first sync word belong to no
  // frame and are left out.
  at.push_back(all.size());
  std::vector<Bytes> frames;
  for (size_t i = 0; i + 1 < at.size(); ++i)
    frames.emplace_back(all.begin() + long(at[i]), all.begin() + long(at[i + 1]));
  return frames;
}

Bytes joined(const std::vector<sound_segment>& segs, size_t first, size_t last) {
  Bytes all;
  // last is inclusive but cut to the list, so passing segs.size() takes everything and an empty
  // list gives no bytes.
  for (size_t i = first; i <= last && i < segs.size(); ++i) all.insert(all.end(), segs[i].data.begin(), segs[i].data.end());
  return all;
}

class SpdifThread : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without pacing the card does not hold writes to real time. The knob and the recording are
    // both set before a test starts the thread.
    sound_knob(SOUND_NO_PACE_ENV, "1");
    recording_ = sound_record_begin();
  }
  // Also covers a test that a failed ASSERT leaves early, while its thread is still running.
  void TearDown() override { spdif_thread_stop_request(); }
  std::vector<sound_segment> recorded(const char* device) { return sound_record_read(recording_ + "." + device); }
  std::string recording_;
};

TEST_F(SpdifThread, PcmBlocksPlayUnchangedWithTheirFormat) {
  // Four blocks give three segments: the first two share one format and play on without a break,
  // the third changes the rate and the fourth the sample width. Each holds a tenth of a second;
  // 24-bit stereo takes 6 bytes a frame, hence 4800 * 6.
  const Block blocks[] = {
      {1, 16, 44100, 2, 16, pattern(4410 * 4, 1)}, {1, 16, 44100, 2, 16, pattern(4410 * 4, 2)},
      {1, 16, 48000, 2, 16, pattern(4800 * 4, 3)}, {1, 16, 48000, 2, 24, pattern(4800 * 6, 4)},
  };
  ASSERT_EQ(spdif_thread_init(), 1);
  for (const Block& b : blocks) ASSERT_TRUE(push(b));
  drain_and_stop();
  const std::vector<sound_segment> segs = recorded("soc_spdif");
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].rate, 44100u);
  EXPECT_EQ(segs[0].format, kS16LE);
  EXPECT_EQ(segs[1].rate, 48000u);
  EXPECT_EQ(segs[1].format, kS16LE);
  EXPECT_EQ(segs[2].format, kS24_3LE);
  EXPECT_EQ(segs[2].channels, 2u);
  Bytes first = blocks[0].data;
  first.insert(first.end(), blocks[1].data.begin(), blocks[1].data.end());
  EXPECT_TRUE(segs[0].data == first);
  EXPECT_TRUE(segs[1].data == blocks[2].data);
  EXPECT_TRUE(segs[2].data == blocks[3].data);
  EXPECT_TRUE(recorded("hw:0,1").empty());
}

// AC-3 and DTS frames of ffmpeg's files as IEC 61937 bursts on "hw:0,1", then PCM again on
// "plug:soc_spdif".
TEST_F(SpdifThread, FramesOfTheGeneratedFilesBecomeBursts) {
  const std::vector<Bytes> ac3 = frames_of(soc_test_media("tone_48000.ac3"), {0x0B, 0x77});
  const std::vector<Bytes> dts = frames_of(soc_test_media("tone.dts"), {0x7F, 0xFE, 0x80, 0x01});
  ASSERT_GT(ac3.size(), 10u);
  ASSERT_GT(dts.size(), 10u);
  // 448000 / 8 * 1536 / 48000 = 1792, which shows that splitting at the sync word returned the
  // first frame whole.
  ASSERT_EQ(ac3[0].size(), 1792u);  // 448 kbit/s at 48 kHz
  ASSERT_EQ(spdif_thread_init(), 1);
  Bytes wantAc3, wantDts;
  for (size_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(push({2, 3, 48000, 2, 16, ac3[i]}));
    const Bytes b = burst(1, swab(ac3[i]), 6144);
    wantAc3.insert(wantAc3.end(), b.begin(), b.end());
  }
  for (size_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(push({2, 6, 48000, 2, 16, dts[i]}));  // 16-bit big-endian words, 512 samples
    // 2048 - 16 = 2032 bytes is the longest frame that leaves room for the preamble. A longer one
    // is expected raw, still byte-swapped.
    const Bytes b = dts[i].size() <= 2048 - 16 ? burst(11, swab(dts[i]), 2048) : raw(swab(dts[i]), 2048);
    wantDts.insert(wantDts.end(), b.begin(), b.end());
  }
  const Block pcm = {1, 16, 44100, 2, 16, pattern(4410 * 4, 9)};
  ASSERT_TRUE(push(pcm));
  drain_and_stop();
  const std::vector<sound_segment> bursts = recorded("hw:0,1");
  ASSERT_FALSE(bursts.empty());
  EXPECT_EQ(bursts[0].format, kS16LE);
  EXPECT_EQ(bursts[0].rate, 48000u);
  EXPECT_EQ(bursts[0].channels, 2u);
  Bytes want = wantAc3;
  want.insert(want.end(), wantDts.begin(), wantDts.end());
  // Joined because the number of segments is not what is tested: 8 * 6144 + 8 * 2048 = 65536 bytes
  // must arrive in order, however the recording is divided.
  EXPECT_TRUE(joined(bursts, 0, bursts.size()) == want) << joined(bursts, 0, bursts.size()).size() << " vs "
                                                          << want.size();
  const std::vector<sound_segment> segs = recorded("soc_spdif");
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(segs[0].data == pcm.data);
}

TEST_F(SpdifThread, ADeviceThatDoesNotOpenDropsTheBlockAndTheNextOpensIt) {
  sound_knob(SOUND_FAIL_OPEN_ENV, "1");
  // Both blocks have the same format, so the second cannot cause an open by differing from the
  // first; the failed open itself must leave the device due to be opened. The first block is lost,
  // not played late.
  const Block blocks[] = {{1, 16, 44100, 2, 16, pattern(4410 * 4, 1)}, {1, 16, 44100, 2, 16, pattern(4410 * 4, 2)}};
  ASSERT_EQ(spdif_thread_init(), 1);
  for (const Block& b : blocks) ASSERT_TRUE(push(b));
  drain_and_stop();
  const std::vector<sound_segment> segs = recorded("soc_spdif");
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(segs[0].data == blocks[1].data);
}

// Counts the threads of the whole process, so callers compare with a base taken beforehand. Names
// starting with a dot are the directory's own entries; -1 means the list could not be read.
int threads_now() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

// Stop followed at once by init: one S/PDIF thread at a time, and nothing left (LeakSanitizer
// in the asan preset).
TEST_F(SpdifThread, StopThenInitAHundredTimes) {
  ASSERT_EQ(spdif_thread_init(), 1);  // a sanitizer's own thread starts with the first thread
  spdif_thread_stop_request();
  const int base = threads_now();
  const Block b = {1, 16, 44100, 2, 16, pattern(441 * 4, 1)};
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(spdif_thread_init(), 1);
    EXPECT_LE(threads_now(), base + 1) << i;
    // The stop follows at once, so the block may be waiting, playing or finished when the thread
    // is asked to end, and each of these must shut down properly.
    push(b);
    spdif_thread_stop_request();
    // A joined thread may stay listed for a moment while the kernel releases it.
    for (int k = 0; k < 1000 && threads_now() != base; ++k) std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(threads_now(), base) << i;
  }
  // init with a thread still running stops it first.
  ASSERT_EQ(spdif_thread_init(), 1);
  // Had the first thread survived this call, the count would be base + 2.
  ASSERT_EQ(spdif_thread_init(), 1);
  EXPECT_EQ(threads_now(), base + 1);
}

// ---- The write through the ALSA seam ----

struct FakeAlsa {
  // Answers are used up in order; once they run out, writei accepts all the frames it is asked
  // for.
  std::vector<snd_pcm_sframes_t> script;  // what each writei answers (frames or an error)
  size_t next = 0;
  std::vector<snd_pcm_uframes_t> asked;   // frames asked at each writei
  std::vector<uint8_t> written;
  int prepares = 0;
  int prepareResult = 0;
};
FakeAlsa g_fake;
// Only a non-null value to pass around: the fakes never dereference it, so the address of g_fake
// will do.
snd_pcm_t* const kHandle = reinterpret_cast<snd_pcm_t*>(&g_fake);

class SpdifSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = {};
    g_spdifAlsa.open = [](snd_pcm_t** h, const char*, snd_pcm_stream_t, int) { return *h = kHandle, 0; };
    g_spdifAlsa.close = [](snd_pcm_t*) { return 0; };
    g_spdifAlsa.reset = [](snd_pcm_t*) { return 0; };
    g_spdifAlsa.hw_params_malloc = [](snd_pcm_hw_params_t** p) {
      return *p = reinterpret_cast<snd_pcm_hw_params_t*>(&g_fake), 0;
    };
    g_spdifAlsa.hw_params_free = [](snd_pcm_hw_params_t*) {};
    g_spdifAlsa.hw_params_any = [](snd_pcm_t*, snd_pcm_hw_params_t*) { return 0; };
    g_spdifAlsa.hw_params_set_access = [](snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t) { return 0; };
    g_spdifAlsa.hw_params_set_format = [](snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t) { return 0; };
    g_spdifAlsa.hw_params_set_rate_near = [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned*, int*) { return 0; };
    g_spdifAlsa.hw_params_set_channels = [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned) { return 0; };
    g_spdifAlsa.hw_params = [](snd_pcm_t*, snd_pcm_hw_params_t*) { return 0; };
    g_spdifAlsa.prepare = [](snd_pcm_t*) { return ++g_fake.prepares, g_fake.prepareResult; };
    g_spdifAlsa.writei = [](snd_pcm_t*, const void* data, snd_pcm_uframes_t frames) -> snd_pcm_sframes_t {
      g_fake.asked.push_back(frames);
      const snd_pcm_sframes_t r = g_fake.next < g_fake.script.size() ? g_fake.script[g_fake.next++] : snd_pcm_sframes_t(frames);
      if (r > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        // Four bytes a frame, matching the 16-bit stereo format the tests write with.
        g_fake.written.insert(g_fake.written.end(), p, p + r * 4);
      }
      return r;
    };
    a_ = {1, 2, 1, 44100, 16, nullptr, nullptr, true, true};
  }
  void TearDown() override {
    // Close comes first, while the fakes are still installed; the other way round the made-up
    // handle would reach the real library.
    spdif_alsa_close(&a_);
    g_spdifAlsa = spdif_alsa_library();
  }
  spdif_alsa_t a_{};
};

TEST_F(SpdifSeam, PartialWritesUnderRunsAndFailures) {
  struct Case {
    const char* name;
    std::vector<snd_pcm_sframes_t> script;
    int prepareResult;
    std::vector<snd_pcm_uframes_t> asked;
    size_t framesWritten;
    int prepares;  // after the set-up's own
    const char* message;
  };
  // The 4000-byte block is 1000 frames. In the first case 300 are taken of 1000, then 200 of 700,
  // and the exhausted script lets the last 500 through. In the second the under-run takes nothing,
  // so the same 600 are asked for again after the prepare.
  const Case cases[] = {
      {"partial writes go on behind what was written", {300, 200}, 0, {1000, 700, 500}, 1000, 0, nullptr},
      {"an under-run prepares and writes the rest", {400, -EPIPE}, 0, {1000, 600, 600}, 1000, 1, nullptr},
      {"another error gives up the block", {400, -EIO}, 0, {1000, 600}, 400, 0, "spdif alsa write fail!!!.."},
      {"an under-run that does not prepare gives up", {-EPIPE}, -EIO, {1000}, 0, 1, "spdif alsa write fail!!!.."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Run by hand so that each case gets fresh fakes and an unopened device. The framework calls
    // both hooks once more around the whole test, so closing a_ a second time must be harmless.
    SetUp();
    g_fake.script = k.script;
    const Bytes block = pattern(4000, 5);
    ASSERT_EQ(spdif_dynamic_alsa_setting(&a_), 0);
    const int setupPrepares = g_fake.prepares;
    // Set only after the set-up, whose own prepare has to succeed; just the recovery from the
    // under-run is meant to fail.
    g_fake.prepareResult = k.prepareResult;
    testing::internal::CaptureStdout();
    spdif_alsa_write(&a_, block.data(), uint32_t(block.size()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_fake.asked, k.asked);
    EXPECT_EQ(g_fake.written.size(), k.framesWritten * 4);
    EXPECT_TRUE(std::equal(g_fake.written.begin(), g_fake.written.end(), block.begin()));
    EXPECT_EQ(g_fake.prepares - setupPrepares, k.prepares);
    if (k.message) {
      EXPECT_NE(printed.find(k.message), std::string::npos);
    }
    TearDown();
  }
}

TEST_F(SpdifSeam, AFrameSizeOfZeroWritesNothing) {
  // Either factor can make the frame size zero: no channels with 16 bits, then two channels with 0
  // bits. Bytes cannot be turned into a frame count then, so the write must stop before it reaches
  // writei.
  for (uint32_t channels : {0u, 2u}) {
    a_.channels = channels;
    a_.bits = channels ? 0 : 16;
    testing::internal::CaptureStdout();
    spdif_alsa_write(&a_, pattern(16, 1).data(), 16);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("framsize size error!!!!"), std::string::npos);
    EXPECT_TRUE(g_fake.asked.empty());
  }
}

}  // namespace
