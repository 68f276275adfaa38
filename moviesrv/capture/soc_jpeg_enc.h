// The hardware JPEG encoder's driver, the capture file writer and the whole still capture of
// a three-plane 4:2:0 picture in physical memory.
#pragma once

#include <cstdint>
#include <cstdio>

#include "jpeg_enc_header.h"
#include "sys/sys_physical.h"

inline constexpr uint32_t JPEGENC_REG_BASE = 0xF0720000u;
inline constexpr uint32_t JPEGENC_REG_SIZE = 768;
// The output block: 4 MiB less 1 KiB, what the encoder's size field 0xFFF KiB allows.
inline constexpr uint32_t JPEGENC_OUT_SIZE = 0x3FFC00u;

struct JPEG_ENC_SIZE {
  uint32_t width, height;
  uint32_t band, band_size;
};

struct JPEG_ENC_INFO {
  uint8_t restart;
  uint32_t y_addr, cb_addr, cr_addr;
  uint16_t width, height, quality, width2, height2;
  uint32_t out_addr, out_size, band, mode;
};

extern sys_virtual hwj_virtual;
extern volatile uint32_t* m_pHWJPEGEncReg;
extern JPEG_ENC_SIZE m_JPEGEncSize;
extern JPEG_ENC_INFO m_JPEGEncInfo;
extern JPEG_ENC_OPTION m_JPEGEncOption;
extern uint32_t m_JPEGEncOutPhyBuffer;
extern uint8_t* m_JPEGEncOutVirBuffer;
extern uint32_t m_JPEGEncDataSize;
extern uint32_t m_JPEGEncExifSize;
extern uint8_t* m_JPEGHeaderBuffer;
extern FILE* m_hJPEGFile;
extern int enc_count;

int extern_capture_init();
int SOC_CODEC_JPEGENC_INIT(int width, int height);
uint32_t SOC_CODEC_JPEGENC(uint32_t y, uint32_t cb, uint32_t cr, uint32_t out_phys, uint8_t* out_vir, uint8_t restart);
void SOC_CODEC_JPEGENC_Close();
// Header and coded data into dest (room for 4132 + the coded size); returns the bytes copied.
uint32_t SOC_CODEC_JPEGENC_Close_Buf(uint8_t* dest);
void capture_still_encode(uint32_t y_phys, int width, int height);
