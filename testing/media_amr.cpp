// Raw AMR files (RFC 4867 storage format: the magic line, then one frame per 20 ms).
#include "media_amr.h"

#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int conWbMode = 8;  // 23.85 kbit/s

}  // namespace

bool soc_media_write_amr(const std::string& path, bool wide, int seconds) {
  // A fiftieth of a second is one 20 ms frame: 320 samples at 16 kHz or 160 at 8 kHz.
  const int rate = wide ? 16000 : 8000, frame = rate / 50;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const char* magic = wide ? "#!AMR-WB\n" : "#!AMR\n";
  bool ok = fputs(magic, f) >= 0;
  void* enc = wide ? E_IF_init() : Encoder_Interface_init(0);
  std::vector<short> pcm(static_cast<size_t>(frame));
  unsigned char out[128];
  for (int n = 0; ok && enc && n < seconds * 50; ++n) {
    // The sample number runs on across frames (n * frame + i), so the sine has no phase jump where
    // one frame meets the next.
    for (int i = 0; i < frame; ++i)
      pcm[size_t(i)] = short(12000 * std::sin(2 * M_PI * 440 * double(n * frame + i) / rate));
    int bytes = wide ? E_IF_encode(enc, conWbMode, pcm.data(), out, 0)
                     : Encoder_Interface_Encode(enc, MR122, pcm.data(), out, 0);
    ok = bytes > 0 && fwrite(out, 1, size_t(bytes), f) == size_t(bytes);
  }
  if (enc) wide ? E_IF_exit(enc) : Encoder_Interface_exit(enc);
  // fclose stands first so that it runs after a failure too, and its own flush error counts. A
  // missing encoder skips the loop with ok still true, hence the test of enc.
  return fclose(f) == 0 && ok && enc;
}
