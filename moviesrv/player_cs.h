// The playback server: the command loop over the shared block, the playback and output
// commands, and the hooks the video engine calls back.
#pragma once

#include <cstdint>

#include "player_cs_protocol.h"
#include "zarnof/zarnof_types.h"

extern HANDLE g_hCS_ShareMemory;
extern CS_CmdInfo* g_pCS_CmdInfo;
extern CS_VideoInfo* g_pCS_VideoInfo;
extern HANDLE g_hCS_Semaphore;
extern int g_iCS_TVOutType;

// Process start and end.
int PlayerCS_server_init();
int PlayerCS_server_deinit();
int PlayerCS_init();
int PlayerCS_deinit();
// Runs the command loop until the exit command; returns the process's exit status.
int PlayerCS_run();

// The protocol: take a posted command (this process's copy of its command part, or null) and
// answer the command in hand.
CS_CmdInfo* PlayerCS_GetCmdInfo();
void PlayerCS_SetCmdExeResult(int ok);
// Carries out the command in hand and answers it; 0 after the exit command (the server is
// released), 1 otherwise.
int PlayerCS_execute(const CS_CmdInfo* cmd);

// Playback commands.
int PlayerCS_play(const char* path);
void PlayerCS_stop();
int PlayerCS_pause();
int PlayerCS_resume();
void PlayerCS_seek(int ms);
void PlayerCS_ffseek();
void PlayerCS_rewseek();
int PlayerCS_InsurePlaying();

// Status record.
void PlayerCS_timer();
void PlayerCS_UpdateTime();
void PlayerCS_UpdateState(int state);
int PlayerCS_get_current_time();
int PlayerCS_get_total_time();

// Output commands.
void PlayerCS_set_volume(uint32_t argument);
void PlayerCS_set_davc(int user_volume);
void PlayerCS_set_screen_mode(int mode);
// The renderer's display mode, sent when it differs from the last one and a graph is open.
void PlayerCS_set_fbsinkmode(int display_mode);
void PlayerCS_BacklightPowerOn();
void PlayerCS_BacklightPowerOff();
void PlayerCS_EnableLCDPower(int on);
void PlayerCS_EnableUI(int on);
// TV picture size of a TV encoder mode code; returns 1.
int PlayerCS_tvout_get_out_size(uint32_t code, uint32_t* width, uint32_t* height);
// The display-mode steps of the HDMI cable sequences.
void PlayerCS_hdmi_cable_in_fbsinkmode();
void PlayerCS_hdmi_cable_out_fbsinkmode();
void PlayerCS_tvout_open(int type);
void PlayerCS_tvout_close(int temporary);
void PlayerCS_hdmi_open();
void PlayerCS_hdmi_close();
// The HDMI cable follow-up of the idle tick.
void PlayerCS_hdmi_timer();
void PlayerCS_hdmi_release();
// The HDMI output's size, reported when the transmitter starts.
void PlayerCS_HDMI_Resolution(int width, int height);

// Hooks of the engine, given by the process that runs it (the server here, the console in
// moviesrv/console). The end of the file: 0 once noted.
int SOC_Video_Dec_EOF_CMD();
int player_video_file_is_in_peripheral();
int player_video_get_output_mode();
int player_video_get_fbsink_screen_mode();
