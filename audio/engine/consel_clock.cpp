// Clock presets of the music player over media/sys's clock control.
#include "consel_clock.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "board/ckc_ioctl.h"
#include "sys/sys_ckc.h"

namespace {

constexpr int kAudioBus = 20;   // 141 MHz
constexpr int kAudioCpu = 25;   // 189 MHz
constexpr int kTvoutCpuFreq = 5062500;
constexpr int kTvoutRestoreFreq = 6000000;

// Until consel_tvout_clock_in has lowered the CPU clock once, consel_tvout_clock_out changes
// nothing.
bool g_TvoutAdjustPll;

// Accepts the same codecs that peripheral_row gives a row, so a codec added to one must be added
// to the other.
bool codec_supported(int codec) { return codec == 1 || codec == 2 || (codec >= 4 && codec <= 12); }

void set_presets(int bus, int cpu) {
  bus_ckc_set(bus);
  cpu_ckc_set(cpu);
}

// Per codec: thresholds and the (CPU, bus) pairs. Each bit-rate row repeats the pairs of the
// first bit rate.
template <size_t B, size_t S>
struct CodecTable {
  std::array<uint16_t, B> bitrates;
  std::array<uint16_t, S> samplerates;
  std::array<SocClockPair, S> first_row;
  std::array<SocClockPair, B * S> pairs;
  // The view only points into this object's arrays, so the table must outlive each copy of the
  // view; the constants below do.
  SocCodecClockTable view() const {
    return {pairs.data(), bitrates.data(), samplerates.data(), static_cast<uint16_t>(B), static_cast<uint16_t>(S)};
  }
};

template <size_t B, size_t S>
constexpr CodecTable<B, S> make(std::array<uint16_t, B> b, std::array<uint16_t, S> s, std::array<SocClockPair, S> r) {
  CodecTable<B, S> t{b, s, r, {}};
  // The pairs lie row by row, one row of S for each bit rate, and i % S picks the column. In
  // conMp3 (S = 4) entry 6 is bit rate 1, sample rate 2, and holds r[2] = {50, 20}.
  for (size_t i = 0; i < t.pairs.size(); ++i) t.pairs[i] = r[i % S];
  return t;
}

constexpr auto conMp3 = make<5, 4>({64, 128, 192, 224, 320}, {24, 32, 44, 48}, {{{53, 20}, {50, 20}, {50, 20}, {40, 20}}});
constexpr auto conWav = make<9, 6>({24, 32, 45, 65, 89, 90, 177, 178, 354}, {8, 11, 22, 32, 44, 48},
                               {{{59, 20}, {59, 20}, {59, 20}, {59, 20}, {59, 20}, {59, 20}}});
constexpr auto conWma = make<4, 3>({64, 128, 192, 320}, {32, 44, 48}, {{{55, 20}, {53, 20}, {51, 20}}});
constexpr auto conOgg = make<7, 4>({64, 128, 192, 224, 256, 350, 500}, {24, 32, 44, 48},
                               {{{43, 20}, {40, 20}, {43, 20}, {34, 20}}});
constexpr auto conAac = make<5, 4>({64, 128, 192, 224, 320}, {24, 32, 44, 48}, {{{51, 20}, {51, 20}, {43, 20}, {40, 20}}});
constexpr auto conMp2 = make<6, 4>({64, 128, 192, 224, 320, 384}, {24, 32, 44, 48},
                               {{{53, 20}, {50, 20}, {50, 20}, {40, 20}}});
// With a single bit rate Soc_GetTableIndex returns 0 before it compares anything, so just the
// sample rate chooses the pair.
constexpr auto conApe = make<1, 3>({65535}, {32, 44, 48}, {{{32, 20}, {32, 20}, {32, 20}}});
constexpr auto conFlac = make<7, 4>({64, 128, 192, 224, 256, 350, 500}, {24, 32, 44, 48},
                                {{{53, 20}, {43, 20}, {39, 20}, {37, 20}}});

// Peripheral rows: group, video bus, video codec, display bus, SMU, I/O bus items (1-based).
constexpr std::array<std::array<unsigned char, 6>, 9> gFBUSTable = [] {
  std::array<std::array<unsigned char, 6>, 9> t{};
  for (auto& row : t) row = {34, 34, 34, 33, 33, 22};
  return t;
}();
constexpr const char* conFbusNames[6] = {"GRP", "VBUS", "VCODEC", "DDI", "SMU", "IOB"};

// The row serves both gFBUSTable and table_of, so renumbering it means changing both. Codecs 6 to
// 9 share row 4, and -1 marks a codec without a row.
int peripheral_row(int codec) {
  switch (codec) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: case 7: case 8: case 9: return 4;
    case 10: return 5;
    case 11: return 6;
    case 12: return 7;
    default: return -1;
  }
}

SocCodecClockTable table_of(int codec) {
  switch (peripheral_row(codec)) {
    case 0: return conMp3.view();
    case 1: return conWav.view();
    case 2: return conWma.view();
    case 3: return conOgg.view();
    case 4: return conAac.view();
    case 5: return conMp2.view();
    case 6: return conApe.view();
    case 7: return conFlac.view();
    // The empty view has null pairs, which is how Soc_SetCurrentClockTable recognises an
    // unsupported codec.
    default: return {};
  }
}

}  // namespace

SocCodecClockTable gCurrentCodecClockTable;

void consel_clock_ctl_audioon(int codec, int /*bits_per_sample*/) {
  if (!codec_supported(codec)) {
    printf("Not Support Codec %d\n", codec);
    return;
  }
  set_presets(kAudioBus, kAudioCpu);
}

void consel_clock_ctl_audiooff() { set_presets(0, 0); }
void consel_clock_ctl_videooff() { set_presets(0, 0); }

void consel_clock_ctl_videoon(int /*unused*/, int width, int height) {
  // Widening comes before the multiplication. 1920x1080 gives 2073600 and takes the first branch,
  // 1280x720 gives exactly 921600 and takes the second, and 720x576 gives 414720 and takes the
  // last.
  long pixels = static_cast<long>(width) * height;
  if (pixels > 2073599)
    set_presets(0, 0);
  else if (pixels >= 921600)
    set_presets(17, 10);
  else
    set_presets(17, 24);
}

void consel_clock_ctl_init() {
  set_presets(0, 0);
  unsigned char item = 1;
  // Buses are numbered from 1 in the order of conFbusNames, so 2 is VBUS and 3 is VCODEC.
  fbus_ckc_set(&item, 2);
  item = 2;
  fbus_ckc_set(&item, 3);
}

// Domain 0 reads the CPU clock; 1 to 6 are translated by conPbus into the driver's own bus ids,
// for example domain 2 to id 5. A bad domain, a failed open and a failed ioctl all give -1, so
// callers must allow for it.
int consel_cur_ckc_get(int domain) {
  static constexpr const char* kPath = "/dev/soc-ioctl-ckc";
  static constexpr int conPbus[7] = {0, 3, 5, 6, 1, 7, 4};
  if (domain < 0 || domain > 6) return -1;
  int fd = open(kPath, O_RDWR);
  if (fd < 0) {
    printf("Can't open device file : %s\n", kPath);
    return -1;
  }
  ckc_ioctl_record rec{};
  int value = -1;
  if (domain == 0) {
    if (ioctl(fd, CKC_IOCTL_GET_CPU, &rec) == 0) {
      value = static_cast<int>(rec.cur_cpu);
      printf("--> CPU Clock :%d %d\n", domain, value);
    } else {
      printf("ioctl error");
    }
  } else {
    rec.pbus_id = static_cast<decltype(rec.pbus_id)>(conPbus[domain]);
    if (ioctl(fd, CKC_IOCTL_GET_PBUS, &rec) == 0) {
      value = static_cast<int>(rec.cur_pbus);
      printf("--> FBUS Clock :%d %d\n", domain, value);
    } else {
      printf("ioctl error");
    }
  }
  close(fd);
  return value;
}

void consel_tvout_clock_in() {
  // A clock already at or below the tvout value is left alone, and so is a failed read, since -1
  // is below the limit too.
  if (consel_cur_ckc_get(0) < kTvoutCpuFreq + 1) return;
  printf("tvout --- change cpu clock to 5062500!");
  g_TvoutAdjustPll = true;
  set_presets(3, 1);
  usleep(10000);
}

void consel_tvout_clock_out() {
  // The clock is restored only while it still reads exactly the tvout value; if another preset has
  // changed it meanwhile, that setting stays.
  if (consel_cur_ckc_get(0) != kTvoutCpuFreq || !g_TvoutAdjustPll) return;
  printf("tvout --- change cpu clock to %d!", kTvoutRestoreFreq);
  set_presets(0, 0);
  usleep(10000);
}

// Picks the first threshold not below the value, so the list must ascend. With the conMp3 bit
// rates 160 gives index 2 (192), and 400, above them all, gives the last index, 4.
int Soc_GetTableIndex(const uint16_t* list, int count, int value) {
  if (count <= 1 || value <= list[0]) return 0;
  for (int i = 1; i < count; ++i)
    if (list[i] >= value) return i;
  return count - 1;
}

int Soc_GetDecodeClockFromTable(const SocCodecClockTable* table, int bit_index, int sample_index, int n_samplerates,
                                SocClockPair* out) {
  if (!table || !table->pairs || !out) return -1;
  // With four sample rates, bit rate 2 and sample rate 2 give entry 10.
  int index = bit_index * n_samplerates + sample_index;
  if (index < 0 || index >= table->n_bitrates * table->n_samplerates) return -1;
  *out = table->pairs[index];
  return 0;
}

bool Soc_SetCurrentClockTable(int codec) {
  gCurrentCodecClockTable = table_of(codec);
  return gCurrentCodecClockTable.pairs != nullptr;
}

bool Soc_SetDecodeFbusClock(int codec) {
  int row = peripheral_row(codec);
  // An unknown codec is turned away before any bus is touched, and the caller relies on this
  // result to stop.
  if (row < 0) return false;
  printf("codec %d\n", codec);
  for (int bus = 0; bus < 6; ++bus) {
    unsigned char item = gFBUSTable[row][bus];
    printf("gFBUSTable[codec].FBUS_%s_index %d\n", conFbusNames[bus], item);
    fbus_ckc_set(&item, bus + 1);
  }
  return true;
}

// Works on the table left by the last Soc_SetCurrentClockTable call; the codec argument is not
// consulted. With the conMp3 table, 128 and 44 give indices 1 and 2, entry 6, and so CPU preset 50
// with bus preset 20.
void Soc_SelectDecodingClock(int /*codec*/, int kbps, int khz) {
  const SocCodecClockTable& t = gCurrentCodecClockTable;
  if (t.n_bitrates == 0 || !t.pairs) return;
  int bi = Soc_GetTableIndex(t.bitrates, t.n_bitrates, kbps);
  // Without sample-rate thresholds there is no pair to read: nothing is set.
  if (t.n_samplerates == 0) return;
  int si = Soc_GetTableIndex(t.samplerates, t.n_samplerates, khz);
  SocClockPair pair{};
  if (Soc_GetDecodeClockFromTable(&t, bi, si, t.n_samplerates, &pair) != 0) return;
  printf("GetClock.bus_clock_index %d\n", pair.bus);
  printf("GetClock.clock_index %d\n", pair.cpu);
  set_presets(pair.bus % 256, pair.cpu % 256);
}

void SOC_Audio_Dec_Dynamic_Clock_Setting(int on, int codec, int bitrate, int samplerate) {
  if (!on) {
    set_presets(20, 48);
    return;
  }
  if (!Soc_SetDecodeFbusClock(codec)) {
    printf("Not Support Codec %d\n", codec);
    return;
  }
  // The table must be chosen before the selection, which reads it from the global. The
  // whole-number division turns 44100 into 44, matching the tables' thresholds.
  Soc_SetCurrentClockTable(codec);
  Soc_SelectDecodingClock(codec, bitrate / 1000, samplerate / 1000);
}
