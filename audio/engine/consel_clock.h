// The music player's clock presets (indexes into the clock control's tables of media/sys) and
// the table-driven choice of decoding clocks by codec, bit rate and sample rate.
#pragma once

#include <cstdint>

// Engine codec numbers: 1 MP3, 2 WAV, 4 WMA, 5 OGG, 6-9 AAC, 10 MP2, 11 APE, 12 FLAC.
void consel_clock_ctl_audioon(int codec, int bits_per_sample);
void consel_clock_ctl_audiooff();
void consel_clock_ctl_videooff();
void consel_clock_ctl_videoon(int unused, int width, int height);
void consel_clock_ctl_init();
// domain 0 the CPU, 1-6 a peripheral clock: the clock in units of 100 Hz, -1 on failure.
int consel_cur_ckc_get(int domain);
void consel_tvout_clock_in();
void consel_tvout_clock_out();

struct SocClockPair {
  int32_t cpu;
  int32_t bus;
};
struct SocCodecClockTable {
  const SocClockPair* pairs;
  const uint16_t* bitrates;     // kbit/s
  const uint16_t* samplerates;  // kHz
  uint16_t n_bitrates;
  uint16_t n_samplerates;
};
static_assert(sizeof(SocCodecClockTable) == 3 * sizeof(void*) + 8);

extern SocCodecClockTable gCurrentCodecClockTable;

// Index of value in a threshold list: 0 for a one-entry list or a value at most the first,
// else the first index whose threshold is not below it, else the last.
int Soc_GetTableIndex(const uint16_t* list, int count, int value);
int Soc_GetDecodeClockFromTable(const SocCodecClockTable* table, int bit_index, int sample_index, int n_samplerates,
                                SocClockPair* out);
// false for a codec without a table.
bool Soc_SetCurrentClockTable(int codec);
// Sets the peripheral clocks of the codec's row; false for a codec without one.
bool Soc_SetDecodeFbusClock(int codec);
void Soc_SelectDecodingClock(int codec, int kbps, int khz);
void SOC_Audio_Dec_Dynamic_Clock_Setting(int on, int codec, int bitrate, int samplerate);
