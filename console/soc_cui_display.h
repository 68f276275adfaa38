// What the console prints: the command menu, the error texts and the information blocks.
// Everything goes to standard output, the console's transcript.
#pragma once

#include <cstddef>
#include <cstdint>

void SOC_CUI_Memu_Display();
// A console's own menu printed instead of the video menu (nullptr: the video menu again).
void SOC_CUI_Display_Set_Menu(void (*menu)());
// The code's text after "\nSOC Error Message : "; null for a code without one.
const char* SOC_CUI_Error_Text(uint32_t code);
// Prints the code's line; nothing for a code without a text (the end of the list among them).
void SOC_CUI_Display_Error_Message(uint32_t code);
void SOC_CUI_Display_Check_Command();    // "check command plz" and the menu
void SOC_CUI_Display_Invalid_Command();  // "invalid cmd!!" and the menu

struct SOC_CUI_Track {
  int32_t index;
  const char* name;
  int32_t total_ms;
  int32_t current_ms;
};

// Each block ends with the closing line and then the menu.
void SOC_CUI_Display_Play_Info(const SOC_CUI_Track& track);
void SOC_CUI_Display_Seek_Info(const SOC_CUI_Track& track);
void SOC_CUI_Display_Pause_Info(const SOC_CUI_Track& track);
void SOC_CUI_Display_Resume_Info(const SOC_CUI_Track& track);
void SOC_CUI_Display_Stop_Info(const SOC_CUI_Track& track);
void SOC_CUI_Display_AB_Repeat_Info(int32_t mode, int32_t start_ms, int32_t end_ms);

struct SOC_CUI_List_Info {
  const char* folder;
  int32_t count;
  int32_t index;
  const char* name;
  int32_t repeat_mode;  // 0 no repeat, 1 one track, 2 total repeat, 3 random
};
void SOC_CUI_Display_Playlist_Info(const SOC_CUI_List_Info& list);
// The information block; with playing set the play block of track follows.
// The image information block (no volume line), without the menu.
void SOC_CUI_Display_Image_Info(const SOC_CUI_List_Info& list);
void SOC_CUI_Display_Info(const SOC_CUI_List_Info& list, int32_t volume, bool playing, const SOC_CUI_Track& track);
void SOC_CUI_Display_Current_Time(int64_t ms);
void SOC_CUI_Display_Thumbnail_Info(int32_t index, const char* name);

// Writes a capture to "./scap_rgb565_#N.raw" (N counts from 0); 0, or -1 when it cannot be written.
int SOC_CUI_Caputer_Screen_Done(const void* data, size_t length);
