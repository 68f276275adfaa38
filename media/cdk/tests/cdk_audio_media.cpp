/*
 * Runs the ffmpeg tool to make test media and reference decodes, and measures how closely two
 * sample streams agree. A reference is written to a raw file beside the source, read back whole
 * and viewed as 16-bit samples; a failed run gives an empty vector that callers must check.
 */
#include "cdk_audio_media.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern char** environ;

bool audio_test_ffmpeg(const std::string& args) {
  // No shell is involved: arguments are split at spaces without quoting, so a path must not
  // contain one.
  std::vector<std::string> words = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  size_t at = 0;
  while (at < args.size()) {
    size_t end = args.find(' ', at);
    if (end == std::string::npos) end = args.size();
    if (end > at) words.push_back(args.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string audio_test_read(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::vector<int16_t> audio_test_s16(const std::string& s) {
  // An odd last byte is dropped.
  std::vector<int16_t> v(s.size() / 2);
  std::memcpy(v.data(), s.data(), v.size() * 2);
  return v;
}

std::vector<int16_t> audio_test_reference(const std::string& path, int channels) {
  const std::string out = path + ".ref" + std::to_string(channels);
  if (!audio_test_ffmpeg("-i " + path + " -vn -ac " + std::to_string(channels) + " -f s16le " + out)) return {};
  return audio_test_s16(audio_test_read(out));
}

// Returns the best ratio in decibels over all shifts; noise power at a ten-thousandth of the
// signal gives 40.
double audio_test_snr(const std::vector<int16_t>& got, const std::vector<int16_t>& ref, int channels, int max_shift) {
  const long gn = static_cast<long>(got.size()) / channels, rn = static_cast<long>(ref.size()) / channels;
  double best = -1e9;
  for (int shift = -max_shift; shift <= max_shift; ++shift) {
    double sig = 0, err = 0;
    // Skips 2048 frames at both ends, where codecs start and stop, and samples every third frame
    // to save time.
    for (long i = 2048; i < rn - 2048; i += 3) {
      const long j = i + shift;
      if (j < 0 || j >= gn) continue;
      for (int c = 0; c < channels; ++c) {
        const double r = ref[i * channels + c], g = got[j * channels + c];
        sig += r * r;
        err += (r - g) * (r - g);
      }
    }
    // The small term keeps identical streams from dividing by zero.
    if (sig > 0) best = std::max(best, 10 * std::log10(sig / (err + 1e-9)));
  }
  return best;
}
