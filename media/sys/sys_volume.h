// Output volume through the ALSA control element of card "default", and the volume and mute
// state of the console front end.
#pragma once

#include <cstdint>

struct SOC_Volume {
  int32_t volume;
  int32_t mute;
};

// Writes value to every channel (at most 128) of the integer element numid of card "default".
// 0, or a negative ALSA error.
int socaudio_mix_control_volume(int value, int numid);

int SOC_Volume_Init();
// Stores the volume; unless muted writes it to element 1 and returns the write's result,
// muted returns the volume.
int SOC_Set_Volume(int volume);
int SOC_Get_Volume();
void SOC_Set_Mute(int flag);
int SOC_Get_Mute();
