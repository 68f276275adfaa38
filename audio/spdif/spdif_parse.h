// IEC 61937 bursts of AC-3 and DTS frames for the raw S/PDIF device: the header parsers and
// the burst builder over one preallocated burst buffer (the S/PDIF thread's).
#pragma once

#include <cstdint>

inline constexpr int SPDIF_BURST_MAX = 8192;
inline constexpr int SPDIF_PREAMBLE = 16;  // 8 zero bytes, then Pa, Pb, Pc, Pd
inline constexpr uint16_t SPDIF_PA = 0xF872;
inline constexpr uint16_t SPDIF_PB = 0x4E1F;
inline constexpr int SPDIF_AC3_HEADER = 6;   // sync word, CRC, fscod/frmsizecod, bsid/bsmod
inline constexpr int SPDIF_DTS_HEADER = 16;  // the core header up to LFF, in every layout

struct spdif_parse_t {
  uint8_t* buf;         // the burst buffer (SPDIF_BURST_MAX bytes)
  int frame_size;       // bytes, from an AC-3 header
  int samples;          // per frame
  int format;           // stream format of the frame (0, 1, 2, 5, 6)
  int data_type;        // Pc
  int wrap;             // 1 burst with preamble, 0 raw frame
  int out_format;       // 2 (16-bit LE) or 6 (14-bit LE)
  int burst_size;       // bytes
};

enum spdif_kind_t : int { SPDIF_KIND_AC3 = 1, SPDIF_KIND_DTS = 2 };

int spdif_parse_init();
void spdif_parse_deinit();
// 1 when a burst of the frame (of `kind`) is in the burst buffer, 0 when the frame is dropped.
int spdif_parser_frame(const uint8_t* frame, int length, int kind, int, int);
uint8_t* spdif_parse_get_buf();
int spdif_parse_get_frame_size();  // the burst size
int spdif_parse_get_endian();      // 1 when the burst's words are little-endian

// 1 valid, 0 not (also for a block shorter than the header).
int ac3_header_parse(const uint8_t* frame, int length, spdif_parse_t* out);
int dts_header_parse(const uint8_t* frame, int length, spdif_parse_t* out);

// The preamble of a burst of payload_bytes into buf[0..15].
void spdif_make_header(uint8_t* buf, int data_type, int payload_bytes);
uint32_t spdif_swab_u32(uint32_t v);
int16_t spdif_swab_s16(int16_t v);
int32_t spdif_swab_s32(int32_t v);
