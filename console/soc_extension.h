// The file extensions the console's lists take.
#pragma once

// One extension in two spellings, dot included. A mixed-case ending such as ".Avi" equals neither,
// so an exact comparison needs the name's case changed first.
struct soc_extension {
  int number;
  const char* lower;
  const char* upper;
};

// Numbers run from 1 in row order, so a row's number is its index plus 1: ".avi" at index 0 is 1.
inline constexpr soc_extension common_extension_video[] = {
    {1, ".avi", ".AVI"},   {2, ".divx", ".DIVX"}, {3, ".wmv", ".WMV"},   {4, ".asf", ".ASF"},   {5, ".mp4", ".MP4"},
    {6, ".3gp", ".3GP"},   {7, ".mov", ".MOV"},   {8, ".mpeg", ".MPEG"}, {9, ".vob", ".VOB"},   {10, ".mpg", ".MPG"},
    {11, ".dat", ".DAT"},  {12, ".rmvb", ".RMVB"}, {13, ".rm", ".RM"},   {14, ".m2ts", ".M2TS"}, {15, ".ts", ".TS"},
    {16, ".tp", ".TP"},    {17, ".trp", ".TRP"},  {18, ".flv", ".FLV"},  {19, ".mkv", ".MKV"},  {20, ".tes", ".TES"},
    {21, ".svi", ".SVI"},  {22, ".ogm", ".OGM"},  {23, ".swf", ".SWF"},  {24, ".m4v", ".M4V"},  {25, ".asx", ".ASX"},
    {26, ".3g2", ".3G2"},  {27, ".skm", ".SKM"},  {28, ".k3g", ".K3G"},  {29, ".m2v", ".M2V"},
};
static_assert(sizeof common_extension_video / sizeof common_extension_video[0] == 29);

inline constexpr soc_extension common_extension_photo[] = {
    {1, ".jpg", ".JPG"}, {2, ".png", ".PNG"}, {3, ".bmp", ".BMP"}, {4, ".gif", ".GIF"}};

// Plain strings without numbers, each spelling being an element of its own.
inline constexpr const char* common_extension_record[] = {".mp3", ".wma", ".MP3", ".WMA"};
