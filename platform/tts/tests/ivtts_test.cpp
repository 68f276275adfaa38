// The engine: creation against its resource, the parameter table, code pages, the tone
// backend's exact lengths and blocks, stopping from the callback, the failure knobs and the
// espeak-ng voice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_knob.h"
#include "ivtts/ivTTS.h"
#include "test_support.h"

namespace {

// Serves the resource from memory through read and gathers the output through out, so a test can
// damage image before it creates the engine. SetUp does not create one: each test calls create()
// itself when its image and knobs are ready.
struct Engine : testing::Test {
  void SetUp() override {
    FILE* f = fopen(IVTTS_RESOURCE, "rb");
    ASSERT_NE(f, nullptr);
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    image.assign(buf, n);
    desc.pCBParam = this;
    desc.pfnRead = read;
    board_knob_set("tts", "backend", "tone");
  }
  void TearDown() override {
    if (engine) ivTTS_Destroy(engine);
  }
  static int read(ivPointer p, void* dest, ivUInt32 off, ivUInt32 size) {
    auto* self = static_cast<Engine*>(p);
    // The offset is checked first, so the subtraction cannot wrap.
    if (off > self->image.size() || size > self->image.size() - off) return 0;
    memcpy(dest, self->image.data() + off, size);
    return 1;
  }
  // The size is in bytes, two per sample. The block is recorded before the stop checks, so a limit
  // of 1 acts during the first block.
  static ivStatus out(ivPointer p, uint16_t, const void* samples, ivUInt32 size) {
    auto* self = static_cast<Engine*>(p);
    self->blocks.push_back(size / 2);
    const auto* s = static_cast<const int16_t*>(samples);
    self->samples.insert(self->samples.end(), s, s + size / 2);
    // Exit is called from inside the running synthesis while the callback still answers 0, so the
    // flag alone has to end it.
    if (self->exit_after > 0 && (int)self->blocks.size() == self->exit_after) ivTTS_Exit(self->engine);
    return self->stop_after > 0 && (int)self->blocks.size() == self->stop_after ? (ivStatus)ivTTS_ERR_FAILED : 0u;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void create() {
    ASSERT_EQ(ivTTS_Create(&engine, heap.data(), ivTTS_HEAP_SIZE, this, &desc, 1), 0u);
    ASSERT_NE(engine, nullptr);
    ivTTS_SetParam(engine, ivTTS_PARAM_OUTPUT_CALLBACK, (uintptr_t)&out);
  }
  std::string image;
  ivTResPackDescExt desc{};
  alignas(16) std::vector<uint8_t> heap = std::vector<uint8_t>(ivTTS_HEAP_SIZE);
  ivHTTS engine = nullptr;
  std::vector<int16_t> samples;
  std::vector<size_t> blocks;
  int exit_after = 0, stop_after = 0;
};

TEST_F(Engine, CreateNeedsHeapAndResource) {
  EXPECT_NE(ivTTS_Create(&engine, heap.data(), ivTTS_HEAP_SIZE - 1, this, &desc, 1), 0u);
  EXPECT_EQ(engine, nullptr);
  std::string good = image;
  // Only the four magic bytes change; the length and the rest of the header stay good.
  image = "XRF1" + good.substr(4);
  EXPECT_NE(ivTTS_Create(&engine, heap.data(), ivTTS_HEAP_SIZE, this, &desc, 1), 0u);
  image = good.substr(0, 10);  // a short image: the header read fails
  EXPECT_NE(ivTTS_Create(&engine, heap.data(), ivTTS_HEAP_SIZE, this, &desc, 1), 0u);
  EXPECT_EQ(engine, nullptr);
  image = good;
  board_knob_set_on("tts", "create_fail", true);
  EXPECT_NE(ivTTS_Create(&engine, heap.data(), ivTTS_HEAP_SIZE, this, &desc, 1), 0u);
  EXPECT_EQ(engine, nullptr);
  board_knob_set_on("tts", "create_fail", false);
  // The same heap must still give a working engine after the refused attempts.
  create();
}

TEST_F(Engine, Parameters) {
  create();
  for (uintptr_t cp : {936u, 1200u, 1201u, 65001u}) EXPECT_EQ(ivTTS_SetParam(engine, 0x101, cp), 0u);
  for (uintptr_t cp : {0u, 437u, 1252u}) EXPECT_NE(ivTTS_SetParam(engine, 0x101, cp), 0u);
  for (ivUInt32 id : {0x100u, 0x102u, 0x500u, 0x501u, 0x502u, 0x503u, 0x504u, 0x600u})
    EXPECT_EQ(ivTTS_SetParam(engine, id, 1), 0u) << id;
  EXPECT_NE(ivTTS_SetParam(engine, 0x777, 1), 0u);
  EXPECT_NE(ivTTS_SetParam(nullptr, 0x500, 1), 0u);
}

// Words of 100 ms tone and 50 ms silence at speed 0, scaled by 32768 / (32768 + speed).
TEST_F(Engine, ToneLengthsByCodePageAndSpeed) {
  create();
  struct Case { uint32_t cp; std::string text; long speed; size_t words; };
  // The lengths are given because the text holds NUL bytes, which would end a plain literal.
  const std::string u16le("h\0i\0 \0\x2d\x4e\x87\x65", 10);   // "hi 中文": 3 words
  const std::string u16be("\0h\0i\0 \x4e\x2d\x65", 9);       // odd last byte dropped: 2 words
  const Case cases[] = {
      {936, "one two  three\n", 0, 3},
      {936, "\xd6\xd0\xce\xc4 ab", 0, 3},  // GBK 中文 ab
      {936, "\xff\xfe x", 0, 3},           // each invalid byte a U+FFFD word
      {65001, "\xe4\xb8\xad\xe6\x96\x87", 20480, 2},
      {1200, u16le, -20480, 3},
      {1201, u16be, 4096, 2},
      {936, "", 0, 0},
  };
  for (const Case& c : cases) {
    samples.clear();
    ivTTS_SetParam(engine, 0x101, c.cp);
    ivTTS_SetParam(engine, 0x502, (uintptr_t)c.speed);
    EXPECT_EQ(ivTTS_SynthText(engine, c.text.data(), (ivUInt32)c.text.size()), 0u) << c.text;
    // Tone and silence are truncated separately, as the backend does. At speed -20480 that is 4266
    // + 2133 = 6399 samples, where scaling 2400 at once would give 6400.
    size_t per = (size_t)(1600 * 32768 / (32768 + c.speed)) + (size_t)(800 * 32768 / (32768 + c.speed));
    EXPECT_EQ(samples.size(), c.words * per) << c.text;
  }
}

TEST_F(Engine, BlocksExitAndFailureKnobs) {
  create();
  board_knob_set("tts", "block", "9000");
  const char text[] = "a b c d e f g h";  // 8 words: 19200 samples
  ASSERT_EQ(ivTTS_SynthText(engine, text, sizeof text - 1), 0u);
  EXPECT_EQ(blocks, (std::vector<size_t>{9000, 9000, 1200}));
  // The tone starts at sin(0) = 0, so the first sample alone proves nothing.
  EXPECT_NE(samples[0] == 0 && samples[10] == 0, true);

  // The limits are compared with blocks.size() for equality; with the three old entries left in, a
  // limit of 1 would never match.
  blocks.clear();
  exit_after = 1;
  EXPECT_NE(ivTTS_SynthText(engine, text, sizeof text - 1), 0u);
  EXPECT_EQ(blocks.size(), 1u);

  blocks.clear();
  exit_after = 0;
  // Reaching a second block also shows that the exit of the previous run does not carry over.
  stop_after = 2;
  EXPECT_EQ(ivTTS_SynthText(engine, text, sizeof text - 1), ivTTS_ERR_FAILED);
  EXPECT_EQ(blocks.size(), 2u);

  blocks.clear();
  stop_after = 0;
  // Both callback limits are 0 by now, so only the knob can end this run after one block.
  board_knob_set("tts", "synth_fail_after", "1");
  board_knob_set("tts", "synth_fail_code", "0x1234");
  EXPECT_EQ(ivTTS_SynthText(engine, text, sizeof text - 1), 0x1234u);
  EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(Engine, EspeakSpeaksAndStops) {
  // Undoes the tone choice made in SetUp.
  board_knob_clear("tts", "backend");
  create();
  const char text[] = "hello world, this is the reader";
  ivStatus r = ivTTS_SynthText(engine, text, sizeof text - 1);
  // Skips only when nothing was delivered; an error after some samples fails the next check.
  if (r != 0 && samples.empty()) GTEST_SKIP() << "espeak-ng cannot start here";
  ASSERT_EQ(r, 0u);
  EXPECT_GT(samples.size(), 8000u);  // over half a second of speech at 16000 Hz
  // A long run of silence would pass the length check, so the loudest sample is tested too.
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs((int)s));
  EXPECT_GT(peak, 1000);
  samples.clear();
  blocks.clear();
  stop_after = 1;
  EXPECT_NE(ivTTS_SynthText(engine, text, sizeof text - 1), 0u);
  EXPECT_EQ(blocks.size(), 1u);
}

}  // namespace
