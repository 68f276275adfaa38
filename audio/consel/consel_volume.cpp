/*
 * Passes a volume write on to the system mixer and returns its result.
 */
#include "consel_volume.h"

#include "sys/sys_volume.h"

int consel_audio_volumn(int value, int numid) { return socaudio_mix_control_volume(value, numid); }
