// Engine operations that only the console front end calls: frame step, fast scan, stream
// choice, audio settings, display extras and timing logs, on the running engine's context.
#pragma once

#include <cstdint>

int soc_video_omx_socdec_step(int n);
int soc_video_omx_socdec_scan(float speed, int update_ms, int skip_frames);
int soc_video_omx_socdec_change_stream(uint32_t video_id, uint32_t audio_id, uint32_t word3, uint32_t word4);
int soc_video_omx_socdec_select_stream(uint32_t video_id, uint32_t audio_id, uint32_t word3, uint32_t word4);
int soc_video_omx_socdec_get_stream_info(const char* path);
// One frame of the file as RGB 5:6:5, width x height x 2 bytes into output; only while closed.
int soc_video_omx_socdec_get_thumbnail(const char* path, int ignored, int width, int height, uint16_t* output);

void soc_video_omx_socdec_set_spdif(int mode);
int soc_video_omx_socdec_language_set(int mode);
int soc_video_omx_socdec_set_dynamicrange(int mode);
int soc_video_omx_socdec_set_outputmode(int mode);

void soc_video_omx_socdec_set_screen_size();
void soc_video_omx_socdec_set_destination_resolution(int left, int top, int width, int height);
// An output window the console set while no context existed becomes the context's pending one
// (the open sends it), once.
struct OMX_Video_Dec_AppPriv;
void soc_video_omx_console_take_window(OMX_Video_Dec_AppPriv* ctx);

// The console's TV-out switch on "/dev/fb0": mode 0 back to the LCD; the other words are unused.
void soc_video_omx_socdec_set_tvout_mode(int mode, int, int, int);

void soc_video_omx_socdec_mediainfo();
void soc_video_omx_socdec_start_measure();
uint32_t soc_video_omx_socdec_gettotalplaytime();

// Kept for callers that have no use on this device: they return their argument (or 0).
int SOC_DVDNavi_NVPack_Info_CMD(int v);
int SOC_DVDNavi_EOS_CMD(int v);
int soc_dvd_omx_socdec_reset_eof_flag(int v);
int dvdFileSystemDeinit(int v);
int soc_video_omx_socdec_thumbnail(int v);
int soc_video_omx_socdec_setvolumegain(int v);
uint32_t soc_video_dec_get_capture_addr();
int soc_video_omx_socdec_get_searchstauts();
void soc_video_omx_socdec_set_searchstauts(int v);
int soc_video_omx_socdec_get_stepstatus();
int soc_video_omx_socdec_setinputfilename(const char* path);
