/*
 * Builds and reads JPEG headers as raw bytes. The makers share one writer that appends to the
 * caller's buffer and tracks the length: the EXIF maker puts down the start marker and the camera
 * directory, then lets Make_JPEG_Enc_Info append the tables, frame and scan headers. The readers
 * go the other way, walking segments or scanning for marker bytes to find where a header or
 * picture ends. Smaller helpers convert a GPS position and clear or count camera options. No
 * buffer size is passed to the makers, so the caller must provide the room.
 */
#include "jpeg_enc_header.h"

#include <algorithm>
#include <cstring>
#include <iterator>

const uint8_t Y_QTable[64] = {
    8,  6,  5,  8,  12, 20, 26, 31, 6,  6,  7,  10, 13, 29, 30, 28, 7,  7,  8,  12, 20, 29,
    35, 28, 7,  9,  11, 15, 26, 44, 40, 31, 9,  11, 19, 28, 34, 55, 52, 39, 12, 18, 28, 32,
    41, 52, 57, 46, 25, 32, 39, 44, 52, 61, 60, 51, 36, 46, 48, 49, 56, 50, 52, 50,
};
const uint8_t C_QTable[64] = {
    9,  9,  12, 24, 50, 50, 50, 50, 9,  11, 13, 33, 50, 50, 50, 50, 12, 13, 28, 50, 50, 50,
    50, 50, 24, 33, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50,
    50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50,
};
// hZZ[k] is the row-major position of the k-th zigzag entry; hZZ[2] = 8 is row 1, column 0.
const uint8_t hZZ[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

JPEG_CAMERA_OPTION gEncodeOption;
JPEG_GPS_INFO g_GpsInfo;

namespace {

// The typical tables: 16 code-length counts, then the values.
constexpr uint8_t conLumaDc[16 + 12] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t conChromaDc[16 + 12] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
                                          0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t conLumaAc[16 + 162] = {
    0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,    1,    0x7d,
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
};
constexpr uint8_t conChromaAc[16 + 162] = {
    0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,    2,    0x77,
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
};
// The DHT length: four tables of 28 + 28 + 178 + 178 bytes, one class-and-id byte for each, and
// the 2 length bytes. A table of another size stops the build instead of writing a wrong length.
static_assert(sizeof conLumaDc + sizeof conChromaDc + sizeof conLumaAc + sizeof conChromaAc + 4 + 2 == 418);

constexpr char conExifMake[20] = "CHIPMAKER";
constexpr char conExifModel[20] = "CHIPMAKER SOCXXX";

// n is both the next write position and the length so far. Markers and segment lengths are
// big-endian, while the EXIF directory is little-endian to match its II mark.
struct writer {
  uint8_t* p;
  int n = 0;
  void u8(int v) { p[n++] = static_cast<uint8_t>(v); }
  void be16(int v) { u8(v >> 8), u8(v); }
  void le16(int v) { u8(v), u8(v >> 8); }
  void le32(uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); }
  void bytes(const void* src, int len) { memcpy(p + n, src, len), n += len; }
  void ifd_entry(int tag, int type, uint32_t count, uint32_t value) { le16(tag), le16(type), le32(count), le32(value); }
};

// DQT, SOF0, DHT and SOS of the baseline picture.
void write_segments(writer& w, int width, int height, int quality) {
  w.be16(0xFFDB), w.be16(132);
  for (int t = 0; t < 2; ++t) {
    w.u8(t);
    // One byte per entry, hence the cap at 255. At quality 3 a base of 8 gives (24 + 4) >> 3 = 3.
    for (int k = 0; k < 64; ++k) w.u8(std::min(255, jpeg_enc_quantiser((t ? C_QTable : Y_QTable)[k], quality)));
  }
  w.be16(0xFFC0), w.be16(17), w.u8(8), w.be16(height), w.be16(width), w.u8(3);
  w.u8(1), w.u8(0x21), w.u8(0);
  w.u8(2), w.u8(0x11), w.u8(1);
  w.u8(3), w.u8(0x11), w.u8(1);
  w.be16(0xFFC4), w.be16(418);
  w.u8(0x00), w.bytes(conLumaDc, sizeof conLumaDc);
  w.u8(0x10), w.bytes(conLumaAc, sizeof conLumaAc);
  w.u8(0x01), w.bytes(conChromaDc, sizeof conChromaDc);
  w.u8(0x11), w.bytes(conChromaAc, sizeof conChromaAc);
  w.be16(0xFFDA), w.be16(12), w.u8(3);
  w.u8(1), w.u8(0x00), w.u8(2), w.u8(0x11), w.u8(3), w.u8(0x11);
  // These close the scan header with 3F 00, the pair sos_header_end searches for.
  w.u8(0), w.u8(63), w.u8(0);
}

// Finds FF DA first, then the first 3F 00 from there, so the same pair inside an earlier table
// cannot end the search.
uint32_t sos_header_end(const uint8_t* b, uint32_t length) {
  uint32_t i = 0;
  while (i + 1 < length && !(b[i] == 0xFF && b[i + 1] == 0xDA)) ++i;
  for (; i + 1 < length; ++i)
    if (b[i] == 0x3F && b[i + 1] == 0x00) return i + 2;
  return 0;
}

// v counts quarter seconds of arc: 14400 to a degree, 240 to a minute, 4 to a second. 540060 gives
// 37 degrees, 30 minutes, 15 seconds.
void to_dms(uint32_t v, uint32_t* dms) {
  dms[0] = v / 14400;
  dms[1] = v % 14400 / 240;
  dms[2] = v % 240 / 4;
}

}  // namespace

int jpeg_enc_quantiser(int v, int quality) { return (quality * v + 4) >> 3; }

// No start marker is written, so the EXIF maker can append this after its own. The segments take
// 134 + 19 + 420 + 14 = 587 bytes.
int Make_JPEG_Enc_Info(uint8_t* buffer, int width, int height, int quality) {
  writer w{buffer};
  write_segments(w, width, height, quality);
  return w.n;
}

int Make_Thumbnail_Enc_Info(uint8_t* buffer, int width, int height, int quality) {
  writer w{buffer};
  w.be16(0xFFD8);
  write_segments(w, width, height, quality);
  return w.n;
}

int Make_JPEG_Header_EXIF(uint8_t* buffer, const JPEG_ENC_OPTION* option, uint32_t* size) {
  writer w{buffer};
  w.be16(0xFFD8);
  // 104 covers everything up to the tables: 2 length bytes, 6 of Exif mark, 8 of TIFF header, 42
  // of directory and 46 of data behind it.
  w.be16(0xFFE1), w.be16(104);
  w.bytes("Exif\0\0", 6);
  w.bytes("II", 2), w.le16(0x2A), w.le32(8);
  // With make set and the other three 0, as SOC_CODEC_JPEGENC leaves them, absent is 3 and the
  // count 6 - 3 = 3 matches the three entries below.
  int absent = !option->make + !option->opt1 + !option->opt2 + !option->opt3;
  w.le16(6 - absent);
  // Offsets count from the II mark: 8 header bytes, 2 of count, 3 entries of 12 and 4 for the
  // next-directory link put the maker text at 50, the model at 70 and the empty sub-directory at
  // 90.
  w.ifd_entry(0x010F, 2, 20, 50);
  w.ifd_entry(0x0110, 2, 20, 70);
  w.ifd_entry(0x8769, 4, 1, 90);
  w.le32(0);
  w.bytes(conExifMake, 20);
  w.bytes(conExifModel, 20);
  w.le16(0), w.le32(0);
  // 108 bytes come before this call, which makes 695 in all, JPEG_EXIF_HEADER_SIZE.
  w.n += Make_JPEG_Enc_Info(buffer + w.n, option->width, option->height, option->quality);
  if (size) *size = w.n;
  return w.n;
}

int ReadOfJPEGHeader(FILE* file, uint8_t* buffer, uint32_t* size) {
  uint32_t cap = *size, n = 0;
  auto take = [&](uint32_t count) {
    if (n + count > cap || fread(buffer + n, 1, count, file) != count) return false;
    n += count;
    return true;
  };
  if (take(2) && buffer[0] == 0xFF && buffer[1] == 0xD8) {
    while (take(4) && buffer[n - 4] == 0xFF) {
      // The segment length includes its own 2 bytes, already read here, so len - 2 remain; a
      // length below 2 would wrap, so it ends the walk.
      uint32_t marker = buffer[n - 3], len = uint32_t{buffer[n - 2]} << 8 | buffer[n - 1];
      if (len < 2 || !take(len - 2)) break;
      if (marker == 0xDA) return *size = n, 1;
    }
  }
  *size = 0x10000;
  return 0;
}

uint32_t Get_Main_Image_Header_Size(const uint8_t* buffer, uint32_t length) { return sos_header_end(buffer, length); }
uint32_t Get_Thumbnail_Image_Header_Size(const uint8_t* buffer, uint32_t length) {
  return sos_header_end(buffer, length);
}

int IsitThumbnail(const uint8_t* buffer, uint32_t length, uint32_t* address) {
  static constexpr uint8_t conNext[] = {0xE0, 0xDB, 0xC4, 0xE1, 0xC0, 0xDD, 0xDA};
  for (uint32_t i = 11; i + 3 < length; ++i) {
    if (buffer[i] != 0xFF || buffer[i + 1] != 0xD8 || buffer[i + 2] != 0xFF) continue;
    if (std::find(std::begin(conNext), std::end(conNext), buffer[i + 3]) != std::end(conNext))
      return *address = i, 1;
  }
  return 0;
}

int GetThumbnail(const uint8_t* buffer, uint32_t* length) {
  uint32_t i = 2, limit = *length;
  while (i + 2 <= limit && buffer[i] == 0xFF) {
    uint8_t marker = buffer[i + 1];
    // The end marker has no length field, so it is tested before one is read.
    if (marker == 0xD9) return *length = i + 2, 1;
    if (i + 4 > limit) break;
    uint32_t len = uint32_t{buffer[i + 2]} << 8 | buffer[i + 3];
    // The length leaves out the 2 marker bytes: FF DB 00 84 advances 2 + 132 = 134.
    i += 2 + len;
    if (marker != 0xDA) continue;
    // Entropy-coded data: stuffed FF 00 and restart markers belong to it.
    while (i + 1 < limit && !(buffer[i] == 0xFF && buffer[i + 1] != 0 && (buffer[i + 1] < 0xD0 || buffer[i + 1] > 0xD7)))
      ++i;
  }
  return 0;
}

int GetSizeOfProgressiveJPEG(const uint8_t* buffer, uint32_t length, int* width, int* height) {
  for (uint32_t i = 0; i + 8 < length; ++i) {
    // Behind FF C2 come 2 length bytes and 1 precision byte, so the height starts at i + 5 and the
    // width at i + 7.
    if (buffer[i] != 0xFF || buffer[i + 1] != 0xC2) continue;
    *height = buffer[i + 5] << 8 | buffer[i + 6];
    *width = buffer[i + 7] << 8 | buffer[i + 8];
    return 1;
  }
  return 0;
}

void exif_digital_camera_info_configuration(JPEG_CAMERA_OPTION* option) { memset(option->entry, 0, sizeof option->entry); }

int exif_get_digital_camera_info_count() {
  return static_cast<int>(std::count_if(std::begin(gEncodeOption.entry), std::end(gEncodeOption.entry),
                                        [](uint8_t e) { return e != 0; }));
}

void exif_set_gps_position(const JPEG_GPS_POSITION* position) {
  // Values above the halfway mark stand for south or west and are mirrored from the top of the
  // range before conversion: latitude 0x3FFFFF becomes 0 with S.
  bool south = position->latitude > 0x200000, west = position->longitude > 0x400000;
  to_dms(south ? 0x3FFFFF - position->latitude : position->latitude, g_GpsInfo.latitude);
  to_dms(west ? 0x7FFFFF - position->longitude : position->longitude, g_GpsInfo.longitude);
  g_GpsInfo.latitude_ref = south ? 'S' : 'N';
  g_GpsInfo.longitude_ref = west ? 'W' : 'E';
  g_GpsInfo.altitude = position->altitude;
}

uint32_t exif_set_date_time(uint32_t value) { return value; }
