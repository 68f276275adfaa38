// The pack check's two passes over the data: MD5 of a 64 MB pack against libavutil's, and the
// ROM CRC of a 32 MB kernel image, in MB/s.
#include <chrono>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/md5.h>
}

#include "md5.h"
#include "updater_rom.h"

namespace {

template <typename F>
double mb_per_s(size_t bytes, F run) {
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, bytes / 1048576.0 / s);
  }
  return best;
}

}  // namespace

int main() {
  std::string data(64u << 20, '\0');
  uint32_t x = 1;
  for (char& c : data) c = (char)((x = x * 1103515245u + 12345u) >> 16);
  uint8_t digest[16];
  volatile uint32_t sink = 0;
  double md5 = mb_per_s(data.size(), [&] {
    MDDataEx2(data.data(), data.size(), digest);
    sink = sink + digest[0];
  });
  double av = mb_per_s(data.size(), [&] {
    av_md5_sum(digest, reinterpret_cast<const uint8_t*>(data.data()), (int)data.size());
    sink = sink + digest[0];
  });
  size_t kernel = 32u << 20;
  double crc = mb_per_s(kernel, [&] { sink = sink + rom_image_crc(data.data(), (uint32_t)kernel); });
  printf("MD5 (64 MB pack): %.0f MB/s (libavutil %.0f MB/s)\n", md5, av);
  printf("ROM CRC (32 MB kernel): %.0f MB/s\n", crc);
  return 0;
}
