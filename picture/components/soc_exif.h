// The EXIF reader: walks the marker segments at the head of a JPEG file for the main picture's
// size and the position, length and size of an embedded thumbnail (EXIF APP1 or Photoshop
// APP13). Segment contents are outside input: every read is bounded by its segment. One parse
// at a time; the results stay in two module-wide records until the next parse.
#pragma once

#include <cstdint>
#include <cstdio>

struct SOC_JPEG_INFO {
  int spare;
  int valid;            // the walk reached the start of the scan or the end of the picture
  int header_adjust;    // 6 after an EXIF segment, 0 after a Photoshop segment
  int height;
  int width;
  int thumb_offset;     // absolute file offset (relative to the walk's start)
  int thumb_length;
  int largest_offset;   // the largest offset the EXIF directories reference
  int thumb_flag;       // a thumbnail lies behind all EXIF data, or a Photoshop thumbnail
  int text_length[4];   // make, model, original date, date
  const char* text[4];  // not attached: nothing is copied
  int x_resolution[2];
  int y_resolution[2];
  int resolution_unit;
  int exposure_time[2];
  int sharpness[2];
  int orientation_or_flash;
  uint16_t exposure_mode, light_source, scene_capture_type, subject_distance_range;
};

extern SOC_JPEG_INFO g_JpegInfo;
extern SOC_JPEG_INFO g_ThumbInfo;

// 1 and the main picture's size when the walk succeeded, else 0 and 0/0. Stream back at 0.
int Get_Exif_MainImgSize(FILE* stream, int* width, int* height);
// The thumbnail's absolute offset, or 0. Stream back at 0.
int Get_Thumbnail(FILE* stream);
// The thumbnail's size when the main picture and the thumbnail both walk, else 0 and 0.
int Get_Exif_ThumbImgSize(FILE* stream, int* width, int* height);
// Both walks into the records: 1, or 0 when one failed (its record cleared).
int Read_Jpeg_Head_Info(FILE* stream);

// Of the last parse; another stream gives 0.
int Get_Jpeg_Flag(FILE* stream);
int Get_Jpeg_Image_Size(FILE* stream, int* width, int* height);
int Get_Thumbnail_Flag(FILE* stream);
int Get_Thumbnail_Offset(FILE* stream);
int Get_Thumbnail_Data_Size(FILE* stream);
int Get_Thumbnail_Image_Size(FILE* stream, int* width, int* height);
void Clear_JPEG_Info();
void Clear_Thumbnail_Info();
