// The output commands as far as the server carries them without the video engine: volume and
// screen mode land in the status record; TV-out switching comes with the engine and answers
// done meanwhile, changing nothing. HDMI is in player_cs_hdmi.cpp.
#include "player_cs.h"
#include "player_cs_log.h"
#include "sys_volume.h"
#include "zarnof/zarnof.h"

namespace {

constexpr uint32_t conMixerLimit = 128;
constexpr int conMixerElement = 1;

// Renderer display modes.
constexpr int FB_DISPMODE_FIT = 2;
constexpr int FB_DISPMODE_FULL = 3;
constexpr int FB_DISPMODE_FILL = 4;

int screen_mode_to_display_mode(uint32_t mode) {
  switch (mode) {
    case CS_SCREEN_FILL: return FB_DISPMODE_FILL;
    case CS_SCREEN_FULL: return FB_DISPMODE_FULL;
    default: return FB_DISPMODE_FIT;
  }
}

// 16 (mute) for 0, else 10 - v / 10 within 0..10.
int davc_level_for(int user_volume) {
  if (user_volume <= 0) return DAVC_LEVEL_MUTE;
  int level = 10 - user_volume / 10;
  return level < 0 ? 0 : level > 10 ? 10 : level;
}

}  // namespace

void PlayerCS_set_volume(uint32_t argument) {
  uint32_t mixer = argument & 0xFFFF;
  uint32_t user = argument >> 16;
  if (mixer >= conMixerLimit) return;
  socaudio_mix_control_volume((int)mixer, conMixerElement);
  cs_store(g_pCS_VideoInfo->user_volume, user);
  if (cs_load(g_pCS_VideoInfo->output) == CS_OUTPUT_HDMI) PlayerCS_set_davc((int)user);
}

void PlayerCS_set_davc(int user_volume) {
  davc_init();
  davc_set(davc_level_for(user_volume));
  davc_deinit();
}

void PlayerCS_set_screen_mode(int mode) { cs_store(g_pCS_VideoInfo->screen_mode, (uint32_t)mode); }

int player_video_get_fbsink_screen_mode() {
  if (cs_load(g_pCS_VideoInfo->output) == CS_OUTPUT_HDMI) return FB_DISPMODE_FIT;
  return screen_mode_to_display_mode(cs_load(g_pCS_VideoInfo->screen_mode));
}

void PlayerCS_tvout_open(int type) { CS_LOG("tvouttype = %d (no TV-out) \n", type); }
void PlayerCS_tvout_close(int) {}
