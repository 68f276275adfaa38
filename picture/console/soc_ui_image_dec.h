// The picture console's UI layer: its word dispatch and the replies that come back.
#pragma once

#include <cstdint>

struct SOC_Message;
struct soc_ui_layer;
struct soc_image_thumb_info;

// 1, or 0 for a line it does not take ("check command plz" and the menu).
int SOC_CUI_Image_Dec_Parser(const char* line);
void SOC_UI_Image_Dec_Process(SOC_Message* message);
const soc_ui_layer* SOC_UI_Image_Dec_Layer();
void SOC_UI_Image_Dec_Exit();

// Play a path (index 0) or the list's item index (0 its current one); next and previous over
// the list. While a picture is shown it is stopped first through the stop chain; else a missing
// path shows 0x10000001 and an index outside the list 0x10000007.
void SOC_UI_Image_Dec_Play(const char* path, int32_t index);
void SOC_UI_Image_Dec_Next_Play();
void SOC_UI_Image_Dec_Previous_Play();
// The list's repeat mode for browsing (all) and for a show (by the slide settings: repeat off
// none, else random on random, else all).
void SOC_UI_Image_Dec_SetPlaylist();
void SOC_UI_Image_Dec_SetSlidePlaylist();
// A thumbnail (YUV 4:2:0, width x height) into buffer: of path, or of the list's item index
// (next: at most the total, previous: at least 1); -1 when nothing is sent (no items). The
// reply shows its error, then goes to the done handler when one is set.
int SOC_UI_Image_Dec_Thumb_Play(const char* path, int32_t index, void* buffer, int32_t width, int32_t height);
int SOC_UI_Image_Dec_Thumb_Next_Play(int32_t index, void* buffer, int32_t width, int32_t height);
int SOC_UI_Image_Dec_Thumb_Previous_Play(int32_t index, void* buffer, int32_t width, int32_t height);
void SOC_UI_Image_Dec_Set_Thumb_Done(void (*done)(const soc_image_thumb_info&));
int32_t SOC_UI_Image_Dec_Get_State();
