// The capture file's header: SOI, APP1 with a small EXIF directory, and the baseline DQT,
// SOF0, DHT and SOS segments the encoder's scan data follows; plus readers of JPEG headers.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int JPEG_HEADER_BUFFER_SIZE = 4132;
inline constexpr int JPEG_EXIF_HEADER_SIZE = 695;

// Base quantisers in DQT (zigzag) order, and the zigzag scan order.
extern const uint8_t Y_QTable[64];
extern const uint8_t C_QTable[64];
extern const uint8_t hZZ[64];

struct JPEG_ENC_OPTION {
  uint16_t width, height, quality;
  uint8_t make, opt1, opt2, opt3, thumbnail;
};

// The quantiser written for base value v at the given quality: (quality x v + 4) >> 3.
int jpeg_enc_quantiser(int v, int quality);

int Make_JPEG_Header_EXIF(uint8_t* buffer, const JPEG_ENC_OPTION* option, uint32_t* size);
int Make_JPEG_Enc_Info(uint8_t* buffer, int width, int height, int quality);
int Make_Thumbnail_Enc_Info(uint8_t* buffer, int width, int height, int quality);

// Marker segments from the file's start up to and with SOS; *size: buffer size in, header
// length out (0x10000 and result 0 when no SOS is found).
int ReadOfJPEGHeader(FILE* file, uint8_t* buffer, uint32_t* size);
// Bytes up to the end of the baseline SOS header (FF DA ... 3F 00), 0 when there is none.
uint32_t Get_Main_Image_Header_Size(const uint8_t* buffer, uint32_t length);
uint32_t Get_Thumbnail_Image_Header_Size(const uint8_t* buffer, uint32_t length);
// 1 with the offset of an embedded SOI (from byte 11 on) followed by a header marker.
int IsitThumbnail(const uint8_t* buffer, uint32_t length, uint32_t* address);
// 1 with the length of the picture up to and with FF D9, walking its segments from byte 2.
int GetThumbnail(const uint8_t* buffer, uint32_t* length);
// 1 with the size of the first FF C2 segment.
int GetSizeOfProgressiveJPEG(const uint8_t* buffer, uint32_t length, int* width, int* height);

struct JPEG_CAMERA_OPTION {
  uint8_t entry[31];
};
extern JPEG_CAMERA_OPTION gEncodeOption;
void exif_digital_camera_info_configuration(JPEG_CAMERA_OPTION* option);
int exif_get_digital_camera_info_count();

struct JPEG_GPS_POSITION {
  uint32_t latitude, longitude, altitude;
};
// Degrees, minutes, seconds and reference of the last position set.
struct JPEG_GPS_INFO {
  uint32_t latitude[3], longitude[3], altitude;
  char latitude_ref, longitude_ref;
};
extern JPEG_GPS_INFO g_GpsInfo;
void exif_set_gps_position(const JPEG_GPS_POSITION* position);
uint32_t exif_set_date_time(uint32_t value);
