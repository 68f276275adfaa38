// Bounded conversion of 8-bit texts (lyrics lines, tag texts).
#include "ctl_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zarnof/zarnof_codepage.h"

int ctl_text_from_8bit(const char* src, int bytes, char16_t* out, int max_units) {
  if (!src || bytes <= 0 || max_units <= 0) return 0;
  // The conversion refuses a short buffer: it goes whole into one of its size, then is cut.
  int need = MultiByteToWideChar(0, 0, src, bytes, nullptr, 0);
  if (need <= 0) return 0;
  std::vector<char16_t> whole((size_t)need);
  int n = MultiByteToWideChar(0, 0, src, bytes, whole.data(), need);
  n = std::clamp(n, 0, max_units);
  if (n > 0 && n < need && whole[(size_t)n - 1] >= 0xD800 && whole[(size_t)n - 1] < 0xDC00) --n;
  memcpy(out, whole.data(), (size_t)n * 2);
  return n;
}
