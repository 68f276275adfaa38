// The block FIFO cases, and the PCM control on the test card: exactly the full blocks queued
// are recorded, pause holds the stream, stop drops the queue; through the seams, partial
// writes, under-runs, hard errors and a thread that cannot start.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

#include "consel_pcm.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

// Checks the FIFO alone first and then the whole control against a recording of what reached the
// card. The Pcm fixture opens a fresh control and recording for each test, and the tests compare
// recorded bytes with the pattern they queued. To force rare results from ALSA or pthread, a test
// puts a fake into the global pointers, and TearDown puts the real functions back.
TEST(ConselPcmFifo, BlockCases) {
  EXPECT_EQ(consel_pcmfifo_open(0, 16), nullptr);
  EXPECT_EQ(consel_pcmfifo_open(4, -1), nullptr);
  consel_pcmfifo_t* f = consel_pcmfifo_open(4, 16);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> in(100);
  std::iota(in.begin(), in.end(), 0);
  EXPECT_EQ(consel_pcmfifo_write(f, in.data(), 0), 0);
  EXPECT_EQ(consel_pcmfifo_write(f, in.data(), 20), 20);
  EXPECT_EQ(f->full.load(), 1);
  EXPECT_EQ(f->fill, 4);
  // Four blocks of 16 hold 64 bytes and 20 are in, so 44 of the 100 asked for are taken.
  EXPECT_EQ(consel_pcmfifo_write(f, in.data() + 20, 100), 44);  // fills the other three blocks
  EXPECT_EQ(consel_pcmfifo_write(f, in.data(), 1), 0);
  int size = 0;
  uint8_t* block = consel_pcmfifo_getblock(f, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(memcmp(block, in.data(), 16), 0);
  consel_pcmfifo_popblock(f);
  EXPECT_EQ(consel_pcmfifo_write(f, in.data(), 100), 16);  // one block's worth after one pop
  consel_pcmfifo_reset(f);
  EXPECT_EQ(consel_pcmfifo_isempty(f), 1);
  EXPECT_EQ(consel_pcmfifo_write(f, in.data(), 5), 5);
  EXPECT_EQ(consel_pcmfifo_isempty(f), 1);  // a partly filled block is not playable
  EXPECT_EQ(consel_pcmfifo_getblock(f, &size), nullptr);
  consel_pcmfifo_popblock(f);
  // The pop found no full block, so the read index must not have moved.
  EXPECT_EQ(f->readblock, 0);
  consel_pcmfifo_close(f);
}

size_t played(const std::string& rec) {
  size_t n = 0;
  for (const sound_segment& s : sound_record_read(rec)) n += s.data.size();
  return n;
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // Neighbouring bytes differ and the values repeat after 256 bytes, so lost, doubled or shifted
  // data shows up in the comparison.
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 7 + 1);
  return v;
}

struct Pcm : testing::Test {
  void SetUp() override {
    rec = sound_record_begin();
    // The queue holds 1024 * 16 = 16384 bytes, so the 1600-byte writes below fit whole. At 2
    // channels of 16 bits a block is 4 frames.
    pcm = consel_pcm_open(0, 1024, 16);
    ASSERT_NE(pcm, nullptr);
  }
  void TearDown() override {
    // Closing joins the writer thread, so it must come before the pointers change under a thread
    // that reads them.
    consel_pcm_close(pcm);
    g_consel_pcm_writei = snd_pcm_writei;
    g_consel_pcm_threadcreate = pthread_create;
  }
  bool drained() {
    // The writer pops a block after writing it, so an empty FIFO means the last full block has
    // already been handed over. Stopping earlier would drop part of the data.
    return test_within(5000, [&] { return consel_pcm_getbuffempty(pcm) == 1; });
  }
  std::string rec;
  consel_pcm_t* pcm = nullptr;
};

TEST_F(Pcm, PlaysExactlyTheFullBlocks) {
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  // Pause swaps the state from playing alone, so an idle control stays idle.
  consel_pcm_pause(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  ASSERT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);
  EXPECT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 0);  // already playing
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_PLAYING);
  // 165 bytes are ten blocks of 16 and 5 bytes over. The 5 stay in the write block, so 160 are
  // recorded.
  std::vector<uint8_t> data = pattern(165);
  EXPECT_EQ(consel_pcm_write(pcm, data.data(), 165), 165);
  ASSERT_TRUE(drained());
  consel_pcm_stop(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  std::vector<sound_segment> segs = sound_record_read(rec);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].rate, 16000u);
  EXPECT_EQ(segs[0].channels, 2u);
  EXPECT_EQ(segs[0].format, (uint32_t)SND_PCM_FORMAT_S16_LE);
  EXPECT_EQ(segs[0].data, std::vector<uint8_t>(data.begin(), data.begin() + 160));
  // The stopped control starts again.
  ASSERT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);
}

TEST_F(Pcm, PauseContinueAndStopWhilePaused) {
  ASSERT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);
  consel_pcm_pause(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_PAUSED);
  consel_pcm_pause(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_PAUSED);
  std::vector<uint8_t> data = pattern(1600);
  ASSERT_EQ(consel_pcm_write(pcm, data.data(), 1600), 1600);
  // 1600 bytes are 400 frames, 25 ms at 16000 Hz. A pause that did not hold would have let them
  // all through within these 100 ms.
  usleep(100000);
  size_t held = played(rec);
  EXPECT_LE(held, 16u);  // a block in flight at the pause at most
  EXPECT_EQ(consel_pcm_getbuffempty(pcm), 0);
  consel_pcm_continue(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_PLAYING);
  ASSERT_TRUE(drained());
  consel_pcm_stop(pcm);
  // The exact total shows that the pause neither lost nor repeated a block.
  EXPECT_EQ(played(rec), 1600u);
  // Stop while paused: the queue is dropped, not played.
  ASSERT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);
  consel_pcm_pause(pcm);
  ASSERT_EQ(consel_pcm_write(pcm, data.data(), 1600), 1600);
  consel_pcm_stop(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  EXPECT_EQ(consel_pcm_getbuffempty(pcm), 1);
  // Continue swaps from paused alone, so it cannot restart a control that was stopped in the
  // meantime.
  consel_pcm_continue(pcm);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  // Still the total of the first run: nothing from the second queue reached the card.
  EXPECT_EQ(played(rec), 1600u);
}

// What the writer handed the seam: the byte offset into the block stream and the frames.
std::mutex g_callsMutex;
// Holds copies of the bytes, because the FIFO block behind the pointer is reused after the pop.
std::vector<std::pair<std::vector<uint8_t>, snd_pcm_uframes_t>> g_calls;
int g_script;  // 1: partial writes, 2: one under-run, 3: a hard error on the first block

// Runs on the writer thread, so the log is locked; the lock ends before the real write. The factor
// 4 is the frame size of 2 channels of 16 bits.
snd_pcm_sframes_t fake_writei(snd_pcm_t* pcm, const void* data, snd_pcm_uframes_t frames) {
  size_t call;
  {
    std::lock_guard<std::mutex> g(g_callsMutex);
    call = g_calls.size();
    auto* b = static_cast<const uint8_t*>(data);
    g_calls.push_back({std::vector<uint8_t>(b, b + frames * 4), frames});
  }
  // Passes on one frame and reports 1, so a block of 4 frames takes four calls with 4, 3, 2 and 1
  // frames left. The last goes through the plain call below.
  if (g_script == 1 && frames > 1) return snd_pcm_writei(pcm, data, 1) < 0 ? -EIO : 1;
  if (g_script == 2 && call == 0) return -EPIPE;
  if (g_script == 3 && call == 0) return -EIO;
  return snd_pcm_writei(pcm, data, frames);
}

// The 32 bytes are two blocks. Partial writes need 2 * 4 = 8 calls; an under-run repeats the first
// block, giving 3; a hard error costs the first block, leaving 2 calls and bytes 16 to 31 on
// record.
TEST_F(Pcm, WriteSeamCases) {
  const std::vector<uint8_t> data = pattern(32);
  struct Case {
    const char* name;
    int script;
    size_t calls;
    std::vector<uint8_t> recorded;
  } cases[] = {
      {"partial writes resume at n x 4 bytes", 1, 8, data},
      {"an under-run repeats the frames", 2, 3, data},
      {"a hard error drops the block", 3, 2, std::vector<uint8_t>(data.begin() + 16, data.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> g(g_callsMutex);
      g_calls.clear();
    }
    g_script = c.script;
    g_consel_pcm_writei = fake_writei;
    // A new recording for each case keeps the earlier case's bytes out of the comparison.
    rec = sound_record_begin();
    ASSERT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);
    ASSERT_EQ(consel_pcm_write(pcm, data.data(), 32), 32);
    ASSERT_TRUE(drained());
    consel_pcm_stop(pcm);
    // Taken after the stop has joined the writer, which needs this same mutex for its calls.
    std::lock_guard<std::mutex> g(g_callsMutex);
    ASSERT_EQ(g_calls.size(), c.calls);
    if (c.script == 1) {
      for (size_t i = 0; i < 4; ++i) {
        // Call i has 4 - i frames left and starts at byte 4 * i, so the resumed pointer and the
        // count are checked together.
        EXPECT_EQ(g_calls[i].second, 4 - i);
        EXPECT_EQ(g_calls[i].first[0], data[i * 4]);
      }
    }
    if (c.script == 2) {
      // Equal bytes in the first two calls prove that the failed write did not advance the
      // pointer.
      EXPECT_EQ(g_calls[0].first, g_calls[1].first);
    }
    std::vector<uint8_t> got;
    // Segments are joined, so the check does not depend on how many the recording was split into.
    for (const sound_segment& s : sound_record_read(rec)) got.insert(got.end(), s.data.begin(), s.data.end());
    EXPECT_EQ(got, c.recorded);
  }
}

// pthread_create reports failure by returning an error number, and no thread exists afterwards.
int failing_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST_F(Pcm, StartFailures) {
  // The thread is created after the device is open, so this failure has to undo the open as well;
  // the null pcm handle below shows it did.
  g_consel_pcm_threadcreate = failing_create;
  EXPECT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 0);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  EXPECT_EQ(pcm->pcm, nullptr);
  g_consel_pcm_threadcreate = pthread_create;
  sound_knob("SOC_SOUND_FAIL_OPEN", "1");
  EXPECT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 0);
  EXPECT_EQ(consel_pcm_getstatus(pcm), PCM_STATE_IDLE);
  sound_knob("SOC_SOUND_FAIL_OPEN", "0");
  EXPECT_EQ(consel_pcm_play(pcm, 2, 16, 16000), 1);  // the device was closed again
  EXPECT_EQ(consel_pcm_write(nullptr, "x", 1), 0);
  // Without a control the answer is 0, the same value as for a queue that holds full blocks.
  EXPECT_EQ(consel_pcm_getbuffempty(nullptr), 0);
  EXPECT_EQ(consel_pcm_play(nullptr, 2, 16, 16000), 0);
}

}  // namespace
