// Clock levels of the server: per-level CPU and bus clocks for the open file, and the presets
// of server start and exit.
#pragma once

struct OMX_Video_Dec_AppPriv;

inline constexpr int SOC_VIDEO_CLOCK_LEVELS = 12;

// Items by clock level (CPU and memory-bus items count from 0, peripheral-bus items from 1).
extern const int cpu_freq[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_grp[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_vbus[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_vcodec[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_ddi[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_smu[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_iob[SOC_VIDEO_CLOCK_LEVELS];
extern const int bus_freq_mem[SOC_VIDEO_CLOCK_LEVELS];

// Base level 1..6 from the picture's pixel count.
int soc_video_dec_get_base_clock_level(int width, int height);
// The level of the open file: voltage, then the CPU, then buses 2 to 6 and the memory bus.
// Returns the level set.
int soc_video_dec_set_appclock(const OMX_Video_Dec_AppPriv* ctx);
// type 0 CPU, 1-6 peripheral bus, 7 memory bus; above 7 that bus with offset as the item.
void soc_video_dec_set_clock(int type, int level, int offset);
// Level 0 for the CPU and buses 2 to 7 (file closed); the voltage stays.
void soc_video_dec_init_appclock();
void PlayerCS_Init_Clock();
void PlayerCS_Deinit_Clock();
// The CPU item used in place of the table's while the output is TV (506.25 MHz).
void player_tvout_set_cpu_ckc();
