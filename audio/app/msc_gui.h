// The display setters: what the main window shows of the track, the time and the volume goes
// through them to its children; and the options file and the settings popup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zarnof/zarnof.h"

inline constexpr char conOptionsFileName[] = "c:\\settings\\audio.conf";
inline constexpr char16_t conBookmarkFileName[] = u"D:\\AUDIOBOOKMARK.BIN";
inline constexpr int conMarkTextUnits = 135;  // a bookmark record's text, its 0 unit behind
inline constexpr int conLoadStringUnits = 49;

void MSC_GUI_Set_NowTime(int32_t ms);
void MSC_GUI_Set_TotalTime(int32_t ms);
void MSC_GUI_Set_NowVolume(int32_t v);
void MSC_GUI_Set_MaxVolume(int32_t v);
void MSC_GUI_Set_FileName(const char16_t* text);
void MSC_GUI_Set_Artist(const char16_t* text);
void MSC_GUI_Set_Album(const char16_t* text);
void MSC_GUI_Set_Index(int number, int total);
// n in decimal, at most four digits (higher ones dropped), then a 0 unit: at most 5 units.
void inttotchar(char16_t* buffer, int n);
void MSC_GUI_Set_DisplayMode(int mode);
int MSC_GUI_Get_DisplayMode();
void MSC_GUI_Lrc_SetFile(const char16_t* path);
void MSC_GUI_Update_Lrc(int32_t ms);
void MSC_GUI_Update_Freq();
int MSC_GUI_Vol_State();
void MSC_GUI_Vol_Onoff(int on);
void MSC_GUI_Vol_Alter();
// The media browser on the caller's result buffer (0x186000 bytes): 1 tracks chosen, 0 the
// track playing chosen, -1 left past its root.
int MSC_GUI_Show_Menu(char16_t* buffer);

// The options: LoadOptions before the command layer starts, SaveOptions at the window's end.
void LoadOptions();
void SaveOptions();
// The options text of g_MusicInfo (the file's bytes); its length, or -1 when it does not fit.
int msc_options_format(char* text, size_t size);
// Reads an options text into g_MusicInfo (unmatched items keep their values) and gives every
// value outside its range its default.
void msc_options_parse(const char* text);

// The settings popup (tool bar, key 18), returning when the user leaves it.
void ShowMenu(HINSTANCE instance, HWND window);
