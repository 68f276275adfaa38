/*
 * Makes the sine the tests capture and measures what comes back from a recording. The decode goes
 * through a WAV file written beside the input, whose chunks are walked for format and samples. The
 * frequency is then taken from those samples, and a failed decode gives 0 there.
 */
#include "record_test_audio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cdk_audio_media.h"

bool record_test_tone(const std::string& host_path, double seconds, double hz, int rate, int channels) {
  FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return false;
  const long frames = long(seconds * rate);
  std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[size_t(i * channels + c)] = int16_t(12000 * std::sin(2 * M_PI * hz * double(i) / rate));
  bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
  // The file is closed even after a short write, and a failed close counts too, as buffered data
  // may only be written then.
  return std::fclose(f) == 0 && ok;
}

record_decoded record_test_decode(const std::string& host_path) {
  record_decoded d;
  const std::string wav = host_path + ".wav";
  if (!audio_test_ffmpeg("-i " + host_path + " -f wav -c:a pcm_s16le " + wav)) return d;
  const std::string bytes = audio_test_read(wav);
  // RIFF chunks: "fmt " gives the channels and the rate, "data" the samples.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id = bytes.substr(at, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 8 <= bytes.size()) {
      uint16_t channels;
      uint32_t rate;
      std::memcpy(&channels, bytes.data() + body + 2, 2);
      std::memcpy(&rate, bytes.data() + body + 4, 4);
      d.channels = channels;
      d.rate = int(rate);
    } else if (id == "data") {
      // The declared size is capped at the bytes really present.
      size_t n = std::min<size_t>(size, bytes.size() - body);
      d.pcm = audio_test_s16(bytes.substr(body, n));
      break;
    }
    // RIFF chunks are padded to an even length, so a 3-byte body advances by 12 with its header.
    at = body + size + (size & 1);
  }
  return d;
}

double record_test_frequency(const record_decoded& d) {
  if (d.channels == 0 || d.rate == 0) return 0;
  const size_t frames = d.pcm.size() / size_t(d.channels);
  // Only the middle half is measured, which keeps silence or encoder padding at the ends out of
  // the count.
  const size_t from = frames / 4, to = frames * 3 / 4;
  long crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    int16_t a = d.pcm[(i - 1) * size_t(d.channels)], b = d.pcm[i * size_t(d.channels)];
    if ((a < 0) != (b < 0)) ++crossings;
  }
  const double seconds = double(to - from) / d.rate;
  // A sine crosses zero twice a cycle: 5000 crossings in 2.5 seconds are 1000 Hz.
  return seconds > 0 ? crossings / seconds / 2 : 0;
}
