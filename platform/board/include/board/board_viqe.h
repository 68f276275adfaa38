// The board's VIQE (register window 0xF0252000, 8 KiB). It shares the display-bus page at
// 0xF0251000 with the scaler: clock stop 0x30 (VIQE bit 1), reset 0x34 (bit 1) and the route
// 0x38 (bits 0-1); that page is plain memory both models read, claimed by neither.
//
// Status: a write of GM_CTRL (0x400) bit 0 sets GM_STATUS (0x404) bit 0; the histogram status
// (0x604) stays 0; a frame starts when control bit 0 is set (after the modes are programmed)
// or frame restart (0x01C) bit 0 is written: OD_STATE (0x2A8) bit 2 and RD_LINE_STATE1
// (0x1CC) bit 31 clear, and the end of the coupled scaler job sets both; writing OD_STATE
// with bit 2 clears it. The write-one bits 29-31 of 0x018 and 30-31 of 0x080 read back 0.
// Register 0x038 keeps what is written.
//
// Picture: with the route bits both set, scaler channel 1 takes its picture from the VIQE
// (board_viqe_output). With a frame started, its clock running and out of reset, the VIQE
// reads the current frame (0x180-0x188, line offsets 0x18C, size 0x004, input format the
// low bits of 0x014: 0 three planes 4:2:0, 4 and 5 luma and interleaved CbCr) and
//   - with control bit 4 deinterlaces: keeps the field of 0x010 bit 0 (1: the odd rows 1, 3,
//     ...; 0: the even rows) and interpolates the other rows from their neighbours (a spatial
//     bob), luma and chroma rows alike, within the region 0x0A8/0x0AC when its bit 31 is set;
//   - with control bit 17 and GM_CTRL bit 31 clear maps every pixel through the 9 x 9 x 9
//     table at 0x1000 (eight banks of 128 words Y << 16 | Cb << 8 | Cr by the grid point's
//     parities; trilinear), within the gamut region 0x408/0x40C whose x end 0 means the whole
//     width;
// and writes the picture as three planes 4:2:0 at working buffer 0x1A0. Denoise, sharpening
// and the histogram pass the picture through. Without a start, or with nothing to do, the
// scaler reads the input planes unchanged. Planes outside the codec or frame-buffer memory
// are not read (the input then passes unprocessed).
#pragma once

#include <cstdint>

struct board_viqe_picture {
  uint32_t planes[3];
  uint32_t width, height;
  uint32_t luma_stride, chroma_stride;
  uint32_t format;  // as the VIQE's input format register: 0 planar, 4 and 5 interleaved CbCr
};
// The picture the VIQE hands scaler channel 1 (the scaler model calls it for a routed job).
void board_viqe_output(board_viqe_picture* out);
// The end of the coupled scaler job: frame end and read-DMA end are reported (unless stalled).
void board_viqe_output_done();

// Knobs viqe.stall, viqe.film, viqe.status_error (board/board_knob.h), seen by every process of
// the device: the frame never ends; film (pull-down) mode detected (0x0A4 bits 4-5); status
// error bits 12-15 of 0x020. Map failure: the windows cannot be mapped (board_mem_set_refused).
int board_viqe_set_stall(bool on);
int board_viqe_set_film(bool on);
int board_viqe_set_status_error(bool on);
int board_viqe_set_map_fail(bool on);

struct board_viqe_counts {
  uint32_t starts;         // frames started
  uint32_t deinterlaced;   // pictures handed on deinterlaced
  uint32_t gamut_mapped;   // pictures handed on through the gamut table
};
int board_viqe_counts_get(board_viqe_counts* out);
