/*
 * Computes the CRC of ROM images by table, a byte at a time, starting from 0 with no final
 * inversion, and compares it with the value in an image's header. check_crc and rom_image_crc cut
 * an image at the same 4 MB borders and carry the running CRC across, so they agree on equal
 * bytes. Only the first piece runs in mode 1, because only it holds the header.
 */
#include <array>
#include <cstring>
#include <vector>

#include "updater_rom.h"

namespace {

constexpr std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ ROM_CRC_POLY : c >> 1;
    t[i] = c;
  }
  return t;
}

}  // namespace

constexpr std::array<uint32_t, 256> CRC32_TABLE = make_table();

uint32_t CalCRC_ROMFile(const void* words, uint32_t bytes, uint32_t crc, int mode) {
  const uint8_t* p = static_cast<const uint8_t*>(words);
  for (uint32_t w = 0; w < bytes / 4; ++w, p += 4) {
    // w restarts in each call, so later chunks need mode 2 or their own words 4 and 5 would drop
    // out.
    if (mode != 2 && (w == 4 || w == 5)) continue;
    bool zero = mode == 1 && w == 6;
    for (int b = 0; b < 4; ++b) crc = CRC32_TABLE[(crc ^ (zero ? 0 : p[b])) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

uint32_t rom_image_crc(const void* image, uint32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(image);
  uint32_t crc = CalCRC_ROMFile(p, length < ROM_CRC_CHUNK ? length : ROM_CRC_CHUNK, 0, 1);
  for (uint64_t done = ROM_CRC_CHUNK; done < length; done += ROM_CRC_CHUNK)
    crc = CalCRC_ROMFile(p + done, (uint32_t)(length - done < ROM_CRC_CHUNK ? length - done : ROM_CRC_CHUNK), crc, 2);
  return crc;
}

int check_crc(MemoryFile* file) {
  uint32_t size = up_GetMemoryFileSize(file);
  RomImageHeader header;
  ram_fseek(file, 0, 0);
  if (size < sizeof header || ram_fread(&header, sizeof header, 1, file) != 1 || header.length > size) {
    ram_fseek(file, 0, 0);
    return -1;
  }
  ram_fseek(file, 0, 0);
  std::vector<uint8_t> work(ROM_CRC_CHUNK);
  uint32_t crc = 0;
  // The shift by 22 divides by 4 MB, rounded up: 0x400001 bytes give 2 chunks, the second of 1
  // byte. Length 0 still gets one empty pass, leaving crc 0.
  uint32_t chunks = header.length == 0 ? 1 : (uint32_t)((uint64_t{header.length} + ROM_CRC_CHUNK - 1) >> 22);
  bool ok = true;
  for (uint32_t i = 0; i < chunks && ok; ++i) {
    uint32_t n = i + 1 < chunks ? ROM_CRC_CHUNK : header.length - i * ROM_CRC_CHUNK;
    ok = ram_fread(work.data(), 1, n, file) == n;
    crc = CalCRC_ROMFile(work.data(), n, crc, i == 0 ? 1 : 2);
  }
  ram_fseek(file, 0, 0);
  return ok && crc == header.crc ? 0 : -1;
}
