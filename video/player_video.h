// The client of the playback server inside the video player: the shared block and its
// semaphore, the server process, one command at a time with a time-out per command, the
// play list's items, and the notices it posts to the player's window.
#pragma once

#include <atomic>
#include <cstdint>

#include "player_cs_protocol.h"
#include "zarnof/zarnof_types.h"

// lParam of WM_PLAYERNOTIFY with wParam PLAYER_NOTIFY_ERROR.
enum : uint32_t {
  PLAYER_NOTIFY_EOF = 2,
  PLAYER_NOTIFY_ERROR = 4,
};
inline constexpr LPARAM PLAYER_ERR_PLAY_REFUSED = (LPARAM)0xE1000000u;
inline constexpr LPARAM PLAYER_ERR_CMD_TIMEOUT = (LPARAM)0xE1000003u;
inline constexpr LPARAM PLAYER_ERR_PLAY_TIMEOUT = (LPARAM)0xE1000004u;

inline constexpr const char* PLAYER_SERVER_PATH = "/nand1/programs/moviesrv";
// Retries a failing item gets once it has played.
inline constexpr int PLAYER_ITEM_RETRIES = 3;

extern CS_VideoInfo* g_pCS_VideoInfo;
extern DWORD g_dwCSSeekOpTime;
extern DWORD g_dwCSSeekTime;
extern std::atomic<uint32_t> g_bCS_EndWaitingForStart;
extern uint32_t g_bVideoEOF;
extern HWND g_hwndCS_Client;
extern uint32_t g_CS_OutputMode;
extern HANDLE g_hCS_ShareMemory;
extern HANDLE g_hCS_Semaphore;
extern CS_CmdInfo* g_pCS_CmdInfo;
extern uint32_t g_bCS_Install_hdmi_module;
extern int g_iCS_Server_PID;

// Lifecycle.
int player_video_app_init();
int player_video_app_deinit();
int player_video_init(HWND window);
void player_video_deinit();
int player_video_start_server();
int player_video_end_server(int kill);

// The server's end on its own, seen at once: no server any more and the 0xE1000003 notice
// posted, as for a command that timed out; true when that happened.
bool player_video_server_check();
// True, once, when the server ended soon after each of three restarts in a row: the item is
// then given up instead of restarting again.
bool player_video_server_gives_up();

// Posting: 1 when answered done, else 0 (after the notices of a failure or a time-out).
int PlayerCS_SendCmdInfo(uint32_t command, uint32_t argument, const char* path, int restart);
// The time-out of a command in ms, by the status record the server wrote.
DWORD PlayerCS_GetCmdTimeout(uint32_t command, uint32_t argument, const CS_VideoInfo* info);

// Commands.
int player_video_play(HWND window, uint32_t start, int now);
int player_video_stop();
int player_video_pause();
int player_video_resume();
int player_video_set_seek(uint32_t ms);
int player_video_set_volume(int volume);
// Stores the user volume, bounded to 0..100, and gives the command's argument for it.
uint32_t player_video_volume_argument(int volume);
int player_video_set_screen_mode(int mode);
int player_video_tvout_open();
int player_video_tvout_close();
int player_video_hdmi_open();
int player_video_hdmi_close();
int player_video_next();
int player_video_prev();

// Readers of the status record.
uint32_t player_video_get_state();
uint32_t player_video_get_current_time();
uint32_t player_video_get_total_time();
uint32_t player_video_get_screen_mode();
uint32_t player_video_get_output_mode();
int player_video_get_outresolution(uint32_t* width, uint32_t* height);
int player_video_getinfo(void* buffer);
int player_video_get_volume();

// The window's 400 ms step and its WM_PLAYERNOTIFY handling.
void player_video_timer();
int player_video_message_proc(HWND window, WPARAM wParam, LPARAM lParam);

// HDMI kernel modules.
int PlayerCS_Install_HDMI_Module();
int PlayerCS_Remove_HDMI_Module();

// The waiting animation's thread (parameter: now, 0 or 1).
DWORD Thread_WaitingUI(LPVOID now);
