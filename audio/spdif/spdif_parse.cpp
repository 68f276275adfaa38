/*
 * Turns one AC-3 or DTS frame into a burst for the raw S/PDIF device. spdif_parser_frame reads the
 * frame's header, derives the burst size from its sample count, converts the payload to
 * little-endian words in the shared buffer, fills up with zeros and puts the preamble in front
 * where there is room. The result stays in g_spdifParse, where the getters find it until the next
 * frame overwrites it. spdif_parse_init must come first; without it frames are dropped.
 */
#include "spdif_parse.h"

#include <array>
#include <cstring>

#include "soc_log.h"
#include "spdif_bs_conv.h"
#include "sys/soc_mem.h"

namespace {

constexpr std::array<int, 19> bitrate_tbl = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                             192, 224, 256, 320, 384, 448, 512, 576, 640};
// Indexed by the 4-bit SFREQ field; 0 marks codes that dts_header_parse rejects.
constexpr std::array<int, 16> dts_sample_rates = {0,     8000, 16000, 32000, 0,     0,     11025,  22050,
                                                  44100, 0,    0,     12000, 24000, 48000, 96000, 192000};
constexpr int kAc3Samples = 1536;
constexpr int kAc3DataType = 1;

spdif_parse_t* g_spdifParse = nullptr;

// Bits [first, first + count) of a big-endian byte stream.
uint32_t bits(const uint8_t* p, int first, int count) {
  uint32_t v = 0;
  for (int i = first; i < first + count; ++i) v = v << 1 | ((p[i / 8] >> (7 - i % 8)) & 1);
  return v;
}

// Recognises the layout by the sync word as it lies in memory. The 14-bit layouts are tested on
// two further bytes, taken from the third word.
int dts_format(const uint8_t* f) {
  if (f[0] == 0x7F && f[1] == 0xFE && f[2] == 0x80 && f[3] == 0x01) return 1;
  if (f[0] == 0xFE && f[1] == 0x7F && f[2] == 0x01 && f[3] == 0x80) return 2;
  if (f[0] == 0x1F && f[1] == 0xFF && f[2] == 0xE8 && f[3] == 0x00 && f[4] == 0x07 && f[5] >= 0xF0) return 5;
  if (f[0] == 0xFF && f[1] == 0x1F && f[2] == 0x00 && f[3] == 0xE8 && f[4] >= 0xF0 && f[5] == 0x07) return 6;
  return -1;
}

// The IEC 61937 data types for DTS depend on the samples per frame; other counts give 0.
int dts_data_type(int samples) {
  switch (samples) {
    case 512: return 11;
    case 1024: return 12;
    case 2048: return 13;
    default: return 0;
  }
}

void put_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

int ac3_header_parse(const uint8_t* f, int length, spdif_parse_t* out) {
  if (!f || length < SPDIF_AC3_HEADER) return 0;
  uint8_t b4, b5;
  if (f[0] == 0x0B && f[1] == 0x77) {
    out->format = 0;
    b4 = f[4];
    b5 = f[5];
  } else if (f[0] == 0x77 && f[1] == 0x0B) {
    // In little-endian words the bytes of each pair are exchanged, so header byte 4 is found at 5
    // and byte 5 at 4.
    out->format = 2;
    b4 = f[5];
    b5 = f[4];
  } else {
    return 0;
  }
  const int fscod = b4 >> 6, frmsizecod = b4 & 0x3F;
  // The limit 0x5F admits bsid, the upper five bits, up to 11. Codes up to 37 keep the halved
  // index within the 19 bit rates.
  if (b5 > 0x5F || frmsizecod > 37 || fscod == 3) return 0;
  // Two neighbouring codes share a bit rate; the lowest bit matters only at 44.1 kHz, where it
  // adds one 16-bit word. Code 30 means 448 kbit/s: 1792 bytes at 48 kHz and 2 * 975 = 1950 at
  // 44.1 kHz, with code 31 giving 1952.
  const int rate = bitrate_tbl[size_t(frmsizecod / 2)];
  switch (fscod) {
    case 0: out->frame_size = 4 * rate; break;
    case 1: out->frame_size = 2 * (320 * rate / 147 + (frmsizecod & 1)); break;
    default: out->frame_size = 6 * rate; return 0;  // 32 kHz is not sent
  }
  out->samples = kAc3Samples;
  out->data_type = kAc3DataType;
  return 1;
}

int dts_header_parse(const uint8_t* f, int length, spdif_parse_t* out) {
  if (!f || length < SPDIF_DTS_HEADER) return 0;
  const int format = dts_format(f);
  if (format < 0) return 0;
  // The core header as a big-endian byte stream: sync (32 bits), FTYPE, SHORT, CPF, NBLKS at
  // 39, FSIZE, AMODE at 60, SFREQ at 66, RATE, MIX, DYNF, TIMEF, AUXF, HDCD, EXT, ASPF, LFF at 85.
  uint8_t h[SPDIF_DTS_HEADER + 2] = {};
  switch (format) {
    case 1: memcpy(h, f, SPDIF_DTS_HEADER); break;
    case 2: bs_conv_swab16(f, h, SPDIF_DTS_HEADER); break;
    case 5: bs_conv_14be_8(f, h, SPDIF_DTS_HEADER); break;
    default: bs_conv_14le_8(f, h, SPDIF_DTS_HEADER); break;
  }
  // The field holds the block count less one, and a block is 32 samples: a field of 15 means 16
  // blocks, 512 samples and data type 11.
  const int blocks = int(bits(h, 39, 7)) + 1;
  const uint32_t amode = bits(h, 60, 6), sfreq = bits(h, 66, 4), lff = bits(h, 85, 2);
  if (blocks < 6 || amode > 12 || dts_sample_rates[sfreq] == 0 || lff == 3) return 0;
  out->format = format;
  out->samples = blocks * 32;
  out->data_type = dts_data_type(out->samples);
  return 1;
}

void spdif_make_header(uint8_t* buf, int data_type, int payload_bytes) {
  memset(buf, 0, 8);
  put_le16(buf + 8, SPDIF_PA);
  put_le16(buf + 10, SPDIF_PB);
  put_le16(buf + 12, uint16_t(data_type));
  // The length is given in bits. The largest wrapped payload, 8192 - 16 = 8176 bytes, makes 65408
  // and just fits 16 bits.
  put_le16(buf + 14, uint16_t(payload_bytes * 8));
}

int spdif_parse_init() {
  // Releases an earlier state, so a repeated init does not leak.
  spdif_parse_deinit();
  g_spdifParse = static_cast<spdif_parse_t*>(SOC_calloc(1, sizeof(spdif_parse_t)));
  if (!g_spdifParse) return -1;
  // The packings may grow a frame by one eighth; the burst itself never passes 8192 bytes.
  g_spdifParse->buf = static_cast<uint8_t*>(SOC_calloc(1, size_t(bs_conv_room(SPDIF_BURST_MAX))));
  if (g_spdifParse->buf) return 0;
  spdif_parse_deinit();
  return -1;
}

void spdif_parse_deinit() {
  if (!g_spdifParse) return;
  SOC_free(g_spdifParse->buf);
  SOC_free(g_spdifParse);
  g_spdifParse = nullptr;
}

// Returns 0 before the buffer is touched when the header is invalid or the frame too long. The
// last two parameters are ignored.
int spdif_parser_frame(const uint8_t* frame, int length, int kind, int, int) {
  spdif_parse_t* p = g_spdifParse;
  if (!p) return 0;
  if (kind == SPDIF_KIND_AC3) {
    if (!ac3_header_parse(frame, length, p)) {
      soc_log_error("ac3 HEADER PARSE eRROR\n");
      return 0;
    }
  } else if (kind == SPDIF_KIND_DTS) {
    if (!dts_header_parse(frame, length, p)) {
      soc_log_error("DTS HEADER PARSE eRROR\n");
      return 0;
    }
  } else {
    soc_log_error("Error!!! not support!\n");
    return 0;
  }
  // A burst lasts as long as the frame it carries, at 4 bytes per sample period (two channels of
  // 16 bits). AC-3 gives 1536 * 4 = 6144; DTS with 2048 samples just reaches 8192.
  p->burst_size = p->samples * 4;
  if (p->burst_size > SPDIF_BURST_MAX) {
    soc_log_error("Error!!! MAX SPDIR FRAME size %d\n", p->burst_size);
    return 0;
  }
  const int room = p->burst_size - SPDIF_PREAMBLE;
  if (kind == SPDIF_KIND_AC3) {
    if (length > room) {
      soc_log_error("ERROR!!!\n");
      return 0;
    }
    p->wrap = 1;
    p->out_format = 2;
  } else {
    p->out_format = is_14bit(p->format) ? 6 : 2;
    // A DTS frame that leaves no room for the 16 bytes of preamble is sent bare if it still fits
    // the burst: with 512 samples the burst is 2048 bytes, so frames of 2033 to 2048 bytes go
    // without.
    if (length <= room) {
      p->wrap = 1;
    } else if (length <= p->burst_size) {
      p->wrap = 0;
    } else {
      soc_log_error("impossible to send over spdif\n");
      return 0;
    }
  }
  uint8_t* payload = p->buf + (p->wrap ? SPDIF_PREAMBLE : 0);
  // The lookup cannot be null, as the parsers set only formats of the table. Input and output are
  // both 14-bit or both not, so the payload grows by at most the padding byte of an odd length,
  // and the even limits above leave space for it.
  const int n = bs_conversion(p->format, p->out_format)(frame, payload, length);
  if (n <= 0) {
    soc_log_error("Error!!! payload_size %d\n", n);
    return 0;
  }
  const int used = int(payload - p->buf) + n;
  // The buffer is reused, so the rest would otherwise hold bytes of an earlier burst.
  if (used < p->burst_size) memset(p->buf + used, 0, size_t(p->burst_size - used));
  if (p->wrap) spdif_make_header(p->buf, p->data_type, n);
  // The high byte of the second sync word, 0xE8 in the 14-bit DTS layouts that dts_format accepts.
  if (p->out_format == 6 && n > 3) payload[3] = 0xE8;
  return 1;
}

uint8_t* spdif_parse_get_buf() { return g_spdifParse ? g_spdifParse->buf : nullptr; }
int spdif_parse_get_frame_size() { return g_spdifParse ? g_spdifParse->burst_size : 0; }

int spdif_parse_get_endian() {
  const int f = g_spdifParse ? g_spdifParse->out_format : 0;
  return f >= 6 || f % 2 == 0 ? 1 : 0;
}

uint32_t spdif_swab_u32(uint32_t v) { return __builtin_bswap32(v); }
int16_t spdif_swab_s16(int16_t v) { return int16_t(__builtin_bswap16(uint16_t(v))); }
int32_t spdif_swab_s32(int32_t v) { return int32_t(__builtin_bswap32(uint32_t(v))); }
