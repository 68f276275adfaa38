// The deterministic backend: per word a tone then silence, lengths scaled by the speed and the
// tone's frequency by the pitch. A word is a run of characters without white space; each
// character from U+2E80 (CJK) is a word of its own, U+FEFF none. Knob tts.block: samples per block.
#include <cmath>
#include <vector>

#include "board/board_knob.h"
#include "ivtts_internal.h"

namespace {

constexpr int con_tone_samples = 1600;     // 100 ms at 16000 Hz
constexpr int con_silence_samples = 800;   // 50 ms
constexpr size_t con_default_block = 1024;

size_t count_words(const std::string& s) {
  size_t words = 0;
  bool inword = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = c;
    if (len == 3 && i + 2 < s.size())
      cp = ((c & 0x0Fu) << 12) | (((unsigned char)s[i + 1] & 0x3Fu) << 6) | ((unsigned char)s[i + 2] & 0x3Fu);
    if (len == 4) cp = 0x10000;
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
                 cp == 0x3000 || cp == 0xFEFF;  // a byte-order mark is not spoken
    if (space) {
      inword = false;
    } else if (cp >= 0x2E80) {
      ++words;
      inword = false;
    } else if (!inword) {
      ++words;
      inword = true;
    }
    i += len;
  }
  return words;
}

// Samples scaled by a speed of -20480..20480 (faster when positive).
int scaled(int samples, long speed) { return (int)((long)samples * 32768 / (32768 + speed)); }

ivStatus tone_speak(IvttsInstance* in, const std::string& utf8) {
  long speed = ivtts_param(in, 0x502);
  long pitch = ivtts_param(in, 0x503);
  if (speed < -20480 || speed > 20480) speed = 0;
  if (pitch < -20480 || pitch > 20480) pitch = 0;
  size_t block = (size_t)board_knob_long("tts", "block", (long)con_default_block);
  if (block == 0 || block > 65536) block = con_default_block;
  int tone = scaled(con_tone_samples, speed);
  int silence = scaled(con_silence_samples, speed);
  double freq = 440.0 * std::exp2((double)pitch / 20480.0);
  std::vector<int16_t> word((size_t)(tone + silence), 0);
  for (int i = 0; i < tone; ++i)
    word[(size_t)i] = (int16_t)std::lround(8000.0 * std::sin(2.0 * M_PI * freq * i / 16000.0));
  size_t words = count_words(utf8);
  // One stream of all words, delivered in blocks of the set size.
  std::vector<int16_t> all;
  all.reserve(words * word.size());
  for (size_t w = 0; w < words; ++w) all.insert(all.end(), word.begin(), word.end());
  return ivtts_emit(in, all.data(), all.size(), block);
}

}  // namespace

const IvttsBackend con_ivtts_tone = {"tone", tone_speak};
