// The mixer volume write of the music player and the e-book reader.
#pragma once

// Writes value to every channel of integer element numid of card "default" (a control of
// another type is written unchanged): 0, or a negative ALSA code.
int consel_audio_volumn(int value, int numid);
