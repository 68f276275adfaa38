// The console's file-browser scan: folders and files under a path into two lists.
#pragma once

#include <cstdint>

#include "sys/dlist.h"

inline constexpr int conSocBrwsName = 512;
inline constexpr int conSocBrwsPath = 1024;

enum : int32_t { SOC_MEDIA_FLAT = 1, SOC_MEDIA_VIDEO = 4, SOC_MEDIA_PHOTO = 5 };

struct soc_scan_entry {
  char name[conSocBrwsName];
  char path[conSocBrwsPath];
  int32_t folder;  // 1 folder, 0 file
  int32_t reserved;
  int32_t number;  // the entry counter when made
  int32_t folder_number;
};
static_assert(sizeof(soc_scan_entry) == 1552);

struct soc_filebrws_info {
  DList folders;
  DList files;
  DList third;
  soc_scan_entry* building;
  int32_t counter;  // entries made by the scans, folders included
  int32_t counters[3];
  char root[conSocBrwsPath];
  char second[conSocBrwsPath];
};
static_assert(sizeof(DList) == (sizeof(void*) == 8 ? 32 : 16));

// The record (null before List_Init).
soc_filebrws_info* SOC_Common_UI_Filebrowser_Get_Info();
// 0, or -1 without memory.
int SOC_Common_UI_Filebrowser_List_Init();
void SOC_Common_UI_Filebrowser_List_Deinit();
// Device defaults, list init, both paths "/nand2/" and a flat scan of it.
int SOC_Common_UI_Filebrowser_Init(int device);
// Scans path into the lists (recursively unless kind is SOC_MEDIA_FLAT; links are not
// followed, 16 levels at most, entries whose path would not fit are skipped): 1 done, 0 when
// the folder cannot be read.
int SOC_Common_UI_Filebrowser_Get_Filelist(const char* path, int kind);
int SOC_Common_UI_Filebrowser_Get_Dirlist();
void SOC_Common_UI_String_Upper(const char* text, char* out);

// Device words: 5 the internal memory (2 at start), 6-9 the removable devices 1-4.
void SOC_Common_UI_Filebrowser_Device_Init();
// index 0..4 sets word index + 5; -1 for another index.
int SOC_Common_UI_Device_Enable(int index, int value);
// The word of device index 0..4 (0 for another index).
int SOC_Common_UI_Device_Get(int index);

void tc_brws_create_Folder();
int tc_brws_create_RecFolder();
int tc_brws_create_MusicFolder();
int tc_brws_create_VideoFolder();
int tc_brws_create_PhotoFolder();
