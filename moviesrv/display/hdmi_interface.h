// The HDMI interface state the video renderer consults on every frame: whether the picture goes
// to HDMI and at which size; the TV-out flag that keeps it off HDMI; the HDMI audio path.
#pragma once

#include <cstdint>

void soc_init_hdmi_variables();
// 1 while the picture goes to HDMI. width and height are written only when the HDMI mode is
// (re)read; otherwise the caller keeps the size it has.
int soc_get_hdmi_resolution(uint32_t* width, uint32_t* height);
void tc_set_tvout_state(int state);
int tc_get_tvout_state();
void soc_set_hdmivideoformat(int progressive);
int soc_get_hdmivideoformat();
// Path 1 PCM, 2 compressed, 0 muted.
void soc_set_hdmi_audiopath(int path, int channels);
