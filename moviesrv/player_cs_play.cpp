// The playback commands (play, stop, pause, resume, seek), the times of the status record and
// the hooks the engine calls back.
#include <cstring>

#include "player_cs.h"
#include "player_cs_log.h"
#include "soc_log.h"
#include "soc_video_dec.h"
#include "soc_video_omx.h"
#include "zarnof/zarnof.h"

namespace {

bool player_is_active() {
  uint32_t state = cs_load(g_pCS_VideoInfo->player_state);
  return state == CS_STATE_PLAYING || state == CS_STATE_PAUSED;
}

bool output_is_tv() { return cs_load(g_pCS_VideoInfo->output) == CS_OUTPUT_TV; }

// After the engine start: TV-out comes back with the type of the last open.
void play_reopen_tvout(bool started) {
  if (!output_is_tv()) return;
  Sleep(started ? 1000 : 100);
  PlayerCS_tvout_open(g_iCS_TVOutType);
}

}  // namespace

int PlayerCS_play(const char* path) {
  // The field comes from another process: a path without its NUL inside the field would run
  // on into the argument word, so it is printed bounded and never reaches the engine.
  size_t len = strnlen(path, CS_PATH_SIZE);
  uint32_t start;
  memcpy(&start, path + CS_PATH_SIZE, sizeof start);  // the argument word behind the path

  soc_log_info("to play %.*s\n", (int)len, path);
  if (output_is_tv()) {
    PlayerCS_tvout_close(1);
    Sleep(20);
  }
  cs_store(g_pCS_VideoInfo->end_of_file, 0);
  soc_log_info("soc_video_omx_socdec_initialize time=%d\n", (int)start);
  cs_store(g_pCS_VideoInfo->file_outside, len >= 2 && path[1] == 'n' ? 0 : 1);

  if (len == CS_PATH_SIZE) {
    CS_ERR("path is not terminated within %d bytes \n", (int)CS_PATH_SIZE);
    play_reopen_tvout(false);
    return 0;
  }
  if (soc_video_omx_socdec_initialize() != 0) {
    CS_ERR("soc_video_omx_socdec_initialize failed \n");
    play_reopen_tvout(false);
    return 0;
  }
  CS_LOG("soc_video_omx_socdec_set_filepath \n");
  int r = soc_video_omx_socdec_set_filepath(path);
  if (r < 0) CS_ERR("soc_video_omx_socdec_set_filepath failed error=%d, \n", r);

  CS_LOG("soc_video_omx_socdec_play \n");
  int err = soc_video_omx_socdec_play(start);
  if (err == 0) cs_store(g_pCS_VideoInfo->player_state, CS_STATE_PLAYING);
  else soc_video_omx_socdec_close();  // a failed start leaves no graph behind for the next play
  play_reopen_tvout(err == 0);
  if (err != 0) {
    CS_ERR("soc_video_omx_socdec_play error=%d\n", err);
    return 0;
  }
  CS_LOG("soc_video_omx_socdec_play ok \n");
  cs_store(g_pCS_VideoInfo->media_info[CS_MEDIA_WIDTH], g_pOMX_Video_Dec_AppPriv->width);
  cs_store(g_pCS_VideoInfo->media_info[CS_MEDIA_HEIGHT], g_pOMX_Video_Dec_AppPriv->height);
  return 1;
}

void PlayerCS_stop() {
  CS_LOG("Enter \n");
  if (!player_is_active()) return;
  if (output_is_tv()) {
    PlayerCS_tvout_close(1);
    Sleep(20);
  }
  soc_video_omx_socdec_stop();
  SOC_Video_Dec_Set_State(2);
  cs_store(g_pCS_VideoInfo->player_state, CS_STATE_STOPPED);
  Sleep(100);
}

int PlayerCS_pause() {
  CS_LOG("Enter \n");
  if (!player_is_active()) return 0;
  soc_video_omx_socdec_pause(0);
  cs_store(g_pCS_VideoInfo->player_state, CS_STATE_PAUSED);
  return 1;
}

int PlayerCS_resume() {
  CS_LOG("Enter \n");
  if (!player_is_active()) return 1;
  soc_video_omx_socdec_play(0);
  cs_store(g_pCS_VideoInfo->player_state, CS_STATE_PLAYING);
  return 1;
}

void PlayerCS_seek(int ms) {
  CS_LOG("Enter \n");
  if (!player_is_active()) {
    CS_ERR("don't play video \n");
    return;
  }
  if (soc_video_omx_socdec_get_is_seekable()) soc_video_omx_socdec_seek(ms);
}

void PlayerCS_ffseek() { CS_LOG("Enter \n"); }
void PlayerCS_rewseek() { CS_LOG("Enter \n"); }

int PlayerCS_InsurePlaying() {
  if (cs_load(g_pCS_VideoInfo->player_state) != CS_STATE_PAUSED) return 1;
  PlayerCS_resume();
  return 0;
}

int PlayerCS_get_current_time() { return player_is_active() ? (int)soc_video_omx_socdec_get_current_time() : 0; }
int PlayerCS_get_total_time() { return player_is_active() ? (int)soc_video_omx_socdec_get_total_time() : 0; }

void PlayerCS_UpdateTime() {
  cs_store(g_pCS_VideoInfo->current_time, (uint32_t)PlayerCS_get_current_time());
  cs_store(g_pCS_VideoInfo->total_time, (uint32_t)PlayerCS_get_total_time());
}

void PlayerCS_UpdateState(int state) { cs_store(g_pCS_VideoInfo->player_state, (uint32_t)state); }

// Called on a component thread.
int SOC_Video_Dec_EOF_CMD() {
  CS_LOG("Enter \n");
  cs_store(g_pCS_VideoInfo->end_of_file, 1);
  return 0;
}

int player_video_file_is_in_peripheral() { return (int)cs_load(g_pCS_VideoInfo->file_outside); }
int player_video_get_output_mode() { return (int)cs_load(g_pCS_VideoInfo->output); }
