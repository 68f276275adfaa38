/*
 * Pictures reach the play list in two stages: the browser collects files into its own list, then
 * the play list takes them from there. Play-list changes are made under a soc_playlist_hold, and
 * the information request goes out once that hold has ended.
 */
#include "soc_ui_image_dec_start.h"

#include <cstdio>

#include "lcdc_ctrl.h"
#include "soc_filebrws.h"
#include "soc_image_dec_cmd.h"
#include "soc_playlist.h"
#include "soc_playlist_lock.h"

namespace {

constexpr const char* conPhotoFolders[] = {"/nand1/photo/", "/nand2/photo/"};
constexpr const char* conGuiLayers[] = {"/dev/fb1", "/dev/fb2"};

void gui_layers(int on) {
  for (const char* layer : conGuiLayers) tc_lcdc_set_fbonoff(layer, on);
}

void empty_lists() {
  SOC_Common_UI_Filebrowser_List_Init();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Init();
}

}  // namespace

void SOC_UI_Image_Dec_Init() { gui_layers(0); }
void SOC_UI_Image_Dec_Deinit() { gui_layers(1); }

void SOC_UI_Image_Dec_Scan_Folders() {
  empty_lists();
  for (const char* folder : conPhotoFolders) SOC_Common_UI_Filebrowser_Get_Filelist(folder, SOC_MEDIA_PHOTO);
  const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  // A null info pointer counts as no pictures, and no information request follows then.
  if (b && b->files.size > 0) {
    SOC_UI_Image_Dec_Filebrws_Playlist_Add();
  } else {
    puts("contents empty");
  }
}

void SOC_UI_Image_Dec_Filebrws_Playlist_Add() {
  {
    // The inner block ends the hold before the request below; the early returns leave without
    // sending it.
    soc_playlist_hold hold;
    if (SOC_Common_UI_Playlist_Add(SOC_MEDIA_PHOTO) <= 0) return;
    if (SOC_Common_UI_Playlist_Update_Total_Track() <= 0) {
      puts("playlist is empty");
      return;
    }
  }
  SOC_Image_Dec_Get_Info_CMD();
}

void SOC_UI_Image_Dec_Filebrws_Init() {
  empty_lists();
  SOC_Image_Dec_Get_Info_CMD();
}
