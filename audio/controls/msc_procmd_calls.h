// What the controls and dialogs call of the music player's command layer (defined there).
#pragma once

#include <cstdint>

// 0 stopped, 1 playing, 2 paused.
int32_t MSC_ProCmd_Get_State();
// Applies five user equaliser band values at once.
void MSC_ProCmd_Set_UserEq(const int32_t* bands);
// The favourites layer for additions: opened, the play list's 0-based entry added, closed.
void MSC_ProCmd_Init_Favor();
void MSC_ProCmd_Set_Favor(int32_t index);
void MSC_ProCmd_Deinit_Favor();
// 1 when the file of a virtual path exists.
int dlgGetFileNameIsExist(const char16_t* path);
