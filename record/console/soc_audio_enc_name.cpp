// Automatic names of the recordings: the local time, then a suffix that keeps earlier files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "soc_encodeprocess.h"

namespace {

// Bounds the search for a free name: the plain name and then suffixes 1 to 9999, after which the
// request fails.
constexpr int conSuffixMax = 9999;

bool host_clock(struct tm* out) {
  const time_t now = time(nullptr);
  return localtime_r(&now, out) != nullptr;
}

SOC_Audio_Enc_Clock g_clock = host_clock;

// Null marks a codec without a file type, which makes the name request fail.
const char* extension(int32_t codec) {
  switch (codec) {
    case 1: return ".mp3";
    case 2:
    case 3: return ".wav";
    case 4: return ".wma";
    case 5: return ".aac";
    default: return nullptr;
  }
}

bool exists(const char* path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
  return lstat(path, &st) == 0;
}

}  // namespace

void SOC_Audio_Enc_Set_Clock(SOC_Audio_Enc_Clock clock) { g_clock = clock ? clock : host_clock; }

bool SOC_Audio_Enc_Create_Name(int32_t input_mode, int32_t codec, const struct tm& when, char* out, size_t size) {
  out[0] = '\0';
  const char* ext = extension(codec);
  const char* head = input_mode == SOC_AUDIO_ENC_LINE_IN ? "AUDI_" : input_mode == SOC_AUDIO_ENC_MIC ? "MIC_" : nullptr;
  if (!ext || !head) return false;
  // Line in with MP3 on day 5 at 14:03:09 gives "AUDI_05140309.mp3". Month and year are not part
  // of it, so names can recur and need the suffix search.
  const int n = snprintf(out, size, "%s%02d%02d%02d%02d%s", head, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, ext);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool SOC_Audio_Enc_Create_Path(int32_t input_mode, int32_t codec, char* out, size_t size) {
  out[0] = '\0';
  struct tm when {};
  char name[64];
  if (!g_clock(&when) || !SOC_Audio_Enc_Create_Name(input_mode, codec, when, name, sizeof name)) return false;
  // An existing folder is the normal case, so EEXIST is not a failure.
  if (mkdir(SOC_AUDIO_ENC_FOLDER, 0777) != 0 && errno != EEXIST) return false;
  const char* ext = strrchr(name, '.');
  // For "AUDI_05140309.mp3" the stem is 13 characters, so suffix 1 gives "AUDI_05140309_1.mp3".
  const int stem = static_cast<int>(ext - name);
  for (int suffix = 0; suffix <= conSuffixMax; ++suffix) {
    int n = suffix == 0 ? snprintf(out, size, "%s%s", SOC_AUDIO_ENC_FOLDER, name)
                        : snprintf(out, size, "%s%.*s_%d%s", SOC_AUDIO_ENC_FOLDER, stem, name, suffix, ext);
    // A cut path could name a different file, so the search ends; larger suffixes would be no
    // shorter.
    if (n < 0 || static_cast<size_t>(n) >= size) break;
    if (!exists(out)) return true;
  }
  out[0] = '\0';
  return false;
}
