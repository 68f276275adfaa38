// The client's commands and the readers of the status record.
#include <algorithm>
#include <cstring>

#include "player_video.h"
#include "zarnof/zarnof.h"

namespace {

constexpr DWORD conAfterPauseMs = 200;
constexpr DWORD conSeekHoldMs = 1200;
constexpr int conVolumeMax = 100;
constexpr int conMixerMax = 127;  // the server ignores a mixer value of 128 or more

// A peer's value outside the known range counts as the first one.
uint32_t known_or_zero(uint32_t value, uint32_t last) { return value <= last ? value : 0; }

}  // namespace

// The user volume (bounded) stored for every program, then (user << 16) | mixer as the
// platform derived it.
uint32_t player_video_volume_argument(int volume) {
  // Stored first and read back, because the mixer value follows the stored volume. Volume 150 is
  // stored as 100; read back as 100 with mixer 127 it gives 0x64007F. The clamp keeps a negative
  // mixer value from overwriting the user half.
  SetSystemMetrics(SM_ZAR_VOLUME, std::clamp(volume, 0, conVolumeMax));
  uint32_t user = (uint32_t)std::clamp(GetSystemMetrics(SM_ZAR_VOLUME), 0, conVolumeMax);
  uint32_t mixer = (uint32_t)std::clamp(GetSystemMetrics(SM_ZAR_HWVOLUME), 0, conMixerMax);
  return user << 16 | mixer;
}

// The one command here sent with restart 0.
int player_video_stop() { return PlayerCS_SendCmdInfo(CS_CMD_STOP, 0, nullptr, 0); }

int player_video_pause() {
  int r = PlayerCS_SendCmdInfo(CS_CMD_PAUSE, 0, nullptr, 1);
  // The caller is held for 200 ms whether or not the command worked.
  Sleep(conAfterPauseMs);
  return r;
}

int player_video_resume() {
  int r = PlayerCS_SendCmdInfo(CS_CMD_RESUME, 0, nullptr, 1);
  Sleep(conAfterPauseMs);
  return r;
}

// Stores the target even when the command fails; player_video_get_current_time then reports it for
// 1200 ms after the call, instead of the server's time.
int player_video_set_seek(uint32_t ms) {
  int r = PlayerCS_SendCmdInfo(CS_CMD_SEEK, ms, nullptr, 1);
  g_dwCSSeekTime = ms;
  DWORD now = GetTickCount();
  g_dwCSSeekOpTime = now ? now : 1;  // 0 means no seek pending
  return r;
}

int player_video_set_volume(int volume) {
  return PlayerCS_SendCmdInfo(CS_CMD_SET_VOLUME, player_video_volume_argument(volume), nullptr, 1);
}

int player_video_set_screen_mode(int mode) {
  // A negative mode turns into a huge unsigned value and so becomes 0.
  return PlayerCS_SendCmdInfo(CS_CMD_SET_SCREEN_MODE, known_or_zero((uint32_t)mode, CS_SCREEN_FULL), nullptr, 1);
}

int player_video_tvout_open() {
  return PlayerCS_SendCmdInfo(CS_CMD_TVOUT_OPEN, (uint32_t)GetSystemMetrics(SM_ZAR_TVOUTMODE), nullptr, 1);
}

int player_video_tvout_close() { return PlayerCS_SendCmdInfo(CS_CMD_TVOUT_CLOSE, 0, nullptr, 1); }

int player_video_hdmi_open() {
  // The modules go in before the server is told to open HDMI.
  PlayerCS_Install_HDMI_Module();
  return PlayerCS_SendCmdInfo(CS_CMD_HDMI_OPEN, 0, nullptr, 1);
}

int player_video_hdmi_close() { return PlayerCS_SendCmdInfo(CS_CMD_HDMI_CLOSE, 0, nullptr, 1); }

int PlayerCS_Install_HDMI_Module() {
  if (!g_bCS_Install_hdmi_module) {
    system("insmod /lib/modules/hdmidrv.ko");
    system("insmod /lib/modules/hpd.ko");
    // Set whatever insmod returned, so the modules are not tried again until
    // PlayerCS_Remove_HDMI_Module clears it.
    g_bCS_Install_hdmi_module = 1;
  }
  return 1;
}

int PlayerCS_Remove_HDMI_Module() {
  if (g_bCS_Install_hdmi_module) {
    system("rmmod /dev/hdmidrv");
    system("rmmod /dev/hpd");
    g_bCS_Install_hdmi_module = 0;
  }
  return 1;
}

uint32_t player_video_get_state() { return g_pCS_VideoInfo ? cs_load(g_pCS_VideoInfo->player_state) : CS_STATE_IDLE; }

uint32_t player_video_get_current_time() {
  if (g_dwCSSeekOpTime) {
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is 512
    // ms, still inside the hold.
    if ((DWORD)(GetTickCount() - g_dwCSSeekOpTime) < conSeekHoldMs) return g_dwCSSeekTime;
    // Cleared so that a later wrap cannot bring the old target back.
    g_dwCSSeekOpTime = 0;
  }
  return g_pCS_VideoInfo ? cs_load(g_pCS_VideoInfo->current_time) : 0;
}

uint32_t player_video_get_total_time() { return g_pCS_VideoInfo ? cs_load(g_pCS_VideoInfo->total_time) : 0; }

uint32_t player_video_get_screen_mode() {
  return g_pCS_VideoInfo ? known_or_zero(cs_load(g_pCS_VideoInfo->screen_mode), CS_SCREEN_FULL) : CS_SCREEN_FIT;
}

uint32_t player_video_get_output_mode() {
  return g_pCS_VideoInfo ? known_or_zero(cs_load(g_pCS_VideoInfo->output), CS_OUTPUT_TV) : CS_OUTPUT_LCD;
}

// Both pointers must be valid; without a record both get 0.
int player_video_get_outresolution(uint32_t* width, uint32_t* height) {
  *width = g_pCS_VideoInfo ? cs_load(g_pCS_VideoInfo->output_width) : 0;
  *height = g_pCS_VideoInfo ? cs_load(g_pCS_VideoInfo->output_height) : 0;
  return 1;
}

int player_video_getinfo(void* buffer) {
  // Loaded into a local array first, so buffer needs no alignment but must hold CS_MEDIA_INFO_SIZE
  // bytes; without a record it gets zeros.
  uint32_t words[CS_MEDIA_INFO_SIZE / 4] = {};
  if (g_pCS_VideoInfo)
    for (size_t i = 0; i < CS_MEDIA_INFO_SIZE / 4; ++i) words[i] = cs_load(g_pCS_VideoInfo->media_info[i]);
  memcpy(buffer, words, sizeof words);
  return 1;
}

// Comes from the system metric, not the server's record, so it does not depend on the record being
// there.
int player_video_get_volume() { return GetSystemMetrics(SM_ZAR_VOLUME); }
