// The engine's tables: capture format, kit encoder number and bit rate by codec and index, and
// the recording time a free space allows.
#include <sys/statfs.h>

#include <algorithm>
#include <span>

#include "soc_audio_omx_socenc.h"
#include "soc_log.h"

namespace {

// Maps a codec and an index to a capture format and a bit rate, and free space to seconds of
// recording. The arrays are searched by lookup, whose last argument answers for an index without a
// row. The remaining-time arithmetic takes kilobytes, the unit Get_Size fills in, and a rate in
// kbit/s. No state is kept between calls.
struct index_rate {
  int32_t index;
  uint32_t value;
};

// Index 11 has no row on purpose of the search: it gets 128 from the fallback in
// soc_audio_omx_socenc_kbps, as any index outside 1 to 13 does.
constexpr index_rate conMp3Kbps[] = {{1, 16},  {2, 24},  {3, 32},   {4, 40},   {5, 48},   {6, 56}, {7, 64},
                                     {8, 80},  {9, 96},  {10, 112}, {12, 160}, {13, 192}};
// These follow from conPcmRates with 2 channels of 16 bits, fractions dropped: 8000 * 2 * 16 is
// 256 kbit/s, and 11025 gives 352.8, kept as 352. A change to one table needs the other changed
// too.
constexpr index_rate conPcmKbps[] = {{1, 256}, {2, 352}, {3, 705}, {4, 1024}};
constexpr index_rate conAdpcmKbps[] = {{1, 67}, {2, 92}, {3, 180}, {4, 259}};
constexpr index_rate conWmaKbps[] = {{1, 32}, {2, 48}, {3, 64}, {4, 80}, {5, 96}};
constexpr index_rate conAacKbps[] = {{1, 16},  {2, 24},  {3, 32},   {4, 40},   {5, 48},   {6, 56},
                                     {7, 64},  {8, 72},  {9, 80},   {10, 96},  {12, 160}, {13, 192},
                                     {14, 224}, {15, 256}, {16, 288}};
constexpr index_rate conPcmRates[] = {{1, 8000}, {2, 11025}, {3, 22050}, {4, 32000}};
constexpr index_rate conAacRates[] = {{1, 8000},   {2, 8000},   {3, 11025},  {4, 12000},  {5, 12000},  {6, 16000},
                                      {7, 22050},  {8, 24000},  {9, 32000},  {10, 44100}, {11, 44100}, {12, 48000},
                                      {13, 48000}, {14, 48000}, {15, 48000}, {16, 48000}};

// Rows are matched by their index field, not by position, so a table may have gaps.
uint32_t lookup(std::span<const index_rate> table, int32_t index, uint32_t other) {
  auto it = std::find_if(table.begin(), table.end(), [index](const index_rate& r) { return r.index == index; });
  return it != table.end() ? it->value : other;
}

}  // namespace

soc_enc_capture_format soc_audio_omx_socenc_capture_format(int32_t codec, int32_t index) {
  switch (codec) {
    case SOC_ENC_MP3:
      if (index >= 1 && index <= 3) return {1, 16000};
      if (index == 4) return {2, 16000};
      if (index >= 5 && index <= 9) return {2, 22050};
      if (index == 10) return {2, 32000};
      return {2, 44100};
    case SOC_ENC_PCM:
    case SOC_ENC_ADPCM:
      return {2, lookup(conPcmRates, index, 44100)};
    case SOC_ENC_WMA:
      if (index == 1) return {1, 44100};
      if (index == 2) return {2, 32000};
      return {2, 44100};
    case SOC_ENC_AAC:
      // This only logs; the lookup below still answers, with 48000 Hz.
      if (index < 1 || index > 16) soc_log_info("\tdefault bitrate setting");
      return {2, lookup(conAacRates, index, 48000)};
    default:
      return {2, 44100};
  }
}

// AAC is number 0, so a caller has to test for a negative answer, not for zero, to find a codec
// without an encoder.
int32_t soc_audio_omx_socenc_kit_encoder(int32_t codec) {
  switch (codec) {
    case SOC_ENC_MP3: return 1;
    case SOC_ENC_WMA: return 9;
    case SOC_ENC_AAC: return 0;
    default: return -1;  // PCM would get AAC frames and ADPCM a number past the kit's table
  }
}

uint32_t soc_audio_omx_socenc_kbps(int32_t codec, int32_t index) {
  switch (codec) {
    case SOC_ENC_MP3: return lookup(conMp3Kbps, index, 128);
    case SOC_ENC_PCM: return lookup(conPcmKbps, index, 1411);
    case SOC_ENC_ADPCM: return lookup(conAdpcmKbps, index, 356);
    case SOC_ENC_WMA: return lookup(conWmaKbps, index, 128);
    case SOC_ENC_AAC: return lookup(conAacKbps, index, 128);
    default: return 0;
  }
}

uint32_t soc_audio_omx_socenc_remain_seconds(uint64_t free_kb, uint32_t kbps) {
  // The first 1024 KB are held back, and leaving here also keeps the unsigned subtraction from
  // wrapping and the division from a zero rate.
  if (free_kb <= 1024 || kbps == 0) return 0;
  // A kilobyte is 8192 bits: 33024 KB at 32 kbit/s gives 32000 * 8192 / 32000, or 8192 seconds.
  uint64_t seconds = (free_kb - 1024) * 8192 / (uint64_t(kbps) * 1000);
  return seconds > UINT32_MAX ? UINT32_MAX : uint32_t(seconds);
}

bool Get_Size(soc_enc_freespace* fs, const char* path) {
  struct statfs st {};
  if (statfs(path, &st) != 0) {
    fs->total_kb = fs->free_kb = 0;
    return false;
  }
  const uint64_t kb_per_block = uint64_t(st.f_bsize) / 1024;
  fs->total_kb = kb_per_block * st.f_blocks;
  // f_bavail leaves out the blocks reserved for privileged users.
  fs->free_kb = kb_per_block * st.f_bavail;
  return true;
}
