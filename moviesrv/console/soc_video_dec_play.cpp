// The process layer's open, play, pause, resume, stop and the play-list steps.
#include <cstdio>
#include <cstring>

#include "soc_playlist.h"
#include "soc_playlist_lock.h"
#include "soc_video_dec.h"
#include "soc_video_dec_engine.h"
#include "soc_video_dec_process.h"
#include "sys/soc_string.h"
#include "sys/sys_volume.h"

namespace {

const soc_video_engine& engine() { return SOC_Video_Dec_Engine(); }

// The play list's length, published into the state record.
int refresh_total() {
  soc_playlist_hold hold;
  const int total = SOC_Common_UI_Playlist_Update_Total_Track();
  SOC_Video_Dec_Set_Total_Track(total);
  return total;
}

// Path, name and index of the current item into the state record; false without one (or with
// an empty path).
bool take_current() {
  soc_playlist_hold hold;
  const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  if (!item || !item->path[0]) return false;
  SOC_Video_Dec_Set_Path(item->path);
  SOC_Video_Dec_Set_Name(item->name);
  SOC_Video_Dec_Set_Index(item->index);
  return true;
}

int current_index() {
  soc_playlist_hold hold;
  return SOC_Common_UI_Playlist_Get_Current_Track_Index();
}

bool make_current(int index) {
  soc_playlist_hold hold;
  return SOC_Common_UI_Playlist_Set_Current_Track(index) == 0;
}

void step_list(int (*step)()) {
  soc_playlist_hold hold;
  step();
}

// A file of the play list played by its path becomes the list's current item, so that next,
// previous and the end of the file go on from it.
void follow_in_list(const char* path) {
  soc_playlist_hold hold;
  const soc_playlist_info* list = SOC_Common_UI_Playlist_Get_Info();
  if (!list) return;
  for (const DListElmt* e = list->list.head; e; e = e->next) {
    const auto* item = static_cast<const soc_playlist_item*>(e->data);
    if (strcmp(item->path, path) != 0) continue;
    if (SOC_Common_UI_Playlist_Set_Current_Track(item->index) == 0) SOC_Video_Dec_Set_Index(item->index);
    return;
  }
}

// Stops the engine when it runs a file: state 2.
void stop_running() {
  if (!SOC_Video_Dec_Is_Running() && SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_OPENED) return;
  engine().stop();
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
}

// The file of the play record by its kind into the state record: 0, or the refusal's code.
int32_t choose_file(soc_video_play_info* p, int total) {
  switch (p->kind) {
    case SOC_PLAY_PATH:
      SOC_Video_Dec_Set_Path(p->path);
      SOC_Video_Dec_Get_Name_From_Path();
      follow_in_list(p->path);
      return 0;
    case SOC_PLAY_INDEX:
      if (p->index > total || !make_current(p->index)) return SOC_VIDEO_ERR_NO_CONTENT;
      return take_current() ? 0 : SOC_VIDEO_ERR_NO_CONTENT;
    default:
      if (total == 0) return SOC_VIDEO_ERR_NO_CONTENT;
      if (total < current_index()) return SOC_VIDEO_ERR_LAST;
      return take_current() ? 0 : SOC_VIDEO_ERR_NO_CONTENT;
  }
}

soc_video_state_info* state_record(void* payload) { return static_cast<soc_video_state_info*>(payload); }

// Pause and resume: the state changes only when the engine took the command.
void state_change(void* payload, int (*run)(), int32_t state) {
  soc_video_state_info* p = state_record(payload);
  const bool ok = run() == 0;
  if (ok) SOC_Video_Dec_Set_State(state);
  if (!p) return;
  p->state = SOC_Video_Dec_Get_State();
  p->result = ok ? 1 : SOC_VIDEO_ERR_STATE;
}

int pause_engine() { return engine().pause(0); }

// Only a paused file resumes: the engine's play of a closed one would open the stored path.
int resume_engine() {
  if (SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_PAUSED) return -1;
  SOC_Video_Dec_Mute_Off(true);
  return engine().play(0);
}

// A field of the state record cleared and given the text (cut to fit): the length copied.
template <size_t N>
int copy_field(char (&field)[N], const char* text) {
  memset(field, 0, N);
  const size_t n = strnlen(text, N - 1);
  memcpy(field, text, n);
  return (int)n;
}

// Next and previous: the list stepped, its new current item taken (stopping a file that plays
// or is paused first when asked).
void list_step(void* payload, int (*step)(), bool stop_first) {
  auto* p = static_cast<soc_video_play_info*>(payload);
  if (!p) return;
  p->result = 0;
  if (refresh_total() == 0) return;
  step_list(step);
  p->result = 1;
  if (stop_first && SOC_Video_Dec_Is_Active()) {
    engine().stop();
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
  }
  take_current();
  SOC_Video_Dec_Update_Info(p);
}

}  // namespace

bool SOC_Video_Dec_Is_Active() {
  const int s = SOC_Video_Dec_Get_State();
  return s == SOC_VIDEO_STATE_PLAYING || s == SOC_VIDEO_STATE_PAUSED;
}

bool SOC_Video_Dec_Is_Running() {
  return SOC_Video_Dec_Is_Active() || SOC_Video_Dec_Get_State() == SOC_VIDEO_STATE_SCANNING;
}

int SOC_Video_Dec_Set_Path(const char* path) { return copy_field(g_SOC_Video_Dec.path, path); }
int SOC_Video_Dec_Set_Name(const char* name) { return copy_field(g_SOC_Video_Dec.name, name); }

void SOC_Video_Dec_Get_Name_From_Path() {
  const char* path = SOC_Video_Dec_Get_Path();
  const char* slash = strrchr(path, '/');
  char name[sizeof g_SOC_Video_Dec.name];
  snprintf(name, sizeof name, "%s", slash ? slash + 1 : path);
  SOC_Video_Dec_Set_Name(name);
}

void SOC_Video_Dec_Update_Info(soc_video_play_info* p) {
  snprintf(p->name, sizeof p->name, "%s", SOC_Video_Dec_Get_Name());
  snprintf(p->path, sizeof p->path, "%s", SOC_Video_Dec_Get_Path());
  if (SOC_Video_Dec_Is_Active()) {
    p->total_time = (int32_t)engine().total_time();
    p->current_time = (int32_t)engine().current_time();
  }
  p->state = SOC_Video_Dec_Get_State();
  p->index = SOC_Video_Dec_Get_Index();
  p->track_index = p->index;
}

void SOC_Video_Dec_Open_Process(void* payload) {
  auto* p = static_cast<soc_video_open_info*>(payload);
  int32_t result = 1;
  if (!take_current() || SOC_Stat(SOC_Video_Dec_Get_Path()) != 0) {
    result = SOC_VIDEO_ERR_FILE;
  } else {
    SOC_Video_Dec_Init_AB_Repeat();
    const char* path = SOC_Video_Dec_Get_Path();
    const int r = engine().set_filepath(path) < 0 ? SOC_VIDEO_ERR_FILE : engine().open(path, 0);
    if (r != 0) {
      result = r;
    } else {
      SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_OPENED);
    }
  }
  if (p) p->result = result;
}

void SOC_Video_Dec_Close_Process(void*) {
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
  engine().close();
}

void SOC_Video_Dec_Play_Process(void* payload) {
  auto* p = static_cast<soc_video_play_info*>(payload);
  if (!p) return;
  p->result = 0;
  SOC_Video_Dec_Mute_Off(true);
  const int total = refresh_total();
  if (const int32_t refused = choose_file(p, total)) {
    p->result = refused;
    return;
  }
  const char* path = SOC_Video_Dec_Get_Path();
  if (SOC_Stat(path) != 0) {
    p->result = SOC_VIDEO_ERR_FILE;
    return;
  }
  SOC_Video_Dec_Init_AB_Repeat();
  const int r = engine().set_filepath(path) < 0 ? SOC_VIDEO_ERR_FILE : engine().play(0);
  if (r == 0) SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  SOC_Video_Dec_Update_Info(p);
  p->result = r == 0 ? 1 : r;
}

void SOC_Video_Dec_Pause_Process(void* payload) {
  state_change(payload, pause_engine, SOC_VIDEO_STATE_PAUSED);
}

void SOC_Video_Dec_Resume_Process(void* payload) {
  state_change(payload, resume_engine, SOC_VIDEO_STATE_PLAYING);
}

void SOC_Video_Dec_Stop_Process(void* payload) {
  soc_video_state_info* p = state_record(payload);
  engine().stop();
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
  if (p) *p = soc_video_state_info{1, SOC_VIDEO_STATE_STOPPED, p->semaphore};
}

void SOC_Video_Dec_Next_Process(void* payload) { list_step(payload, SOC_Common_UI_Playlist_Set_Next_Track, true); }

// The engine goes on here: the UI side stops it first.
void SOC_Video_Dec_Previous_Process(void* payload) {
  list_step(payload, SOC_Common_UI_Playlist_Set_Prev_Track, false);
}

void SOC_Video_Dec_EOF_Process(void* payload) {
  auto* p = static_cast<soc_video_play_info*>(payload);
  if (!p) return;
  p->result = 0;
  const int total = refresh_total();
  if (total == 0) {
    engine().stop();
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
    return;
  }
  if (!SOC_Video_Dec_Is_Running()) return;
  int repeat;
  {
    soc_playlist_hold hold;
    repeat = SOC_Common_UI_Playlist_Get_Repeat_Mode();
  }
  if (repeat == SOC_REPEAT_NONE && current_index() >= total) {
    stop_running();
    make_current(1);
    take_current();
    SOC_Video_Dec_Update_Info(p);
    p->result = SOC_VIDEO_ERR_END_OF_LIST;
    return;
  }
  step_list(SOC_Common_UI_Playlist_Set_Next_Track);
  stop_running();
  p->state = SOC_VIDEO_STATE_STOPPED;
  p->kind = SOC_PLAY_CURRENT;
  SOC_Video_Dec_Play_Process(p);
}
