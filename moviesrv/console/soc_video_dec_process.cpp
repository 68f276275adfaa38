// The process layer's dispatch and its short handlers.
#include "soc_video_dec_process.h"

#include <cstdio>

#include "soc_mainframe.h"
#include "soc_playlist.h"
#include "soc_playlist_lock.h"
#include "soc_video_dec.h"
#include "soc_video_dec_engine.h"
#include "sys/sys_volume.h"

namespace {

const soc_video_engine& engine() { return SOC_Video_Dec_Engine(); }

// No size is checked here: SOC_Video_Dec_Process turns an empty message into null, and otherwise
// the sender's payload has to be the record that the message type calls for.
template <typename T>
T* as(void* payload) {
  return static_cast<T*>(payload);
}

// A message without a payload counts as value 0, which for mute means sound on.
int32_t value_of(void* payload) { return payload ? as<soc_video_value>(payload)->value : 0; }

void volume(void* payload) {
  if (auto* p = as<soc_video_volume_info>(payload)) {
    SOC_Set_Volume(p->level);
    p->applied = 1;
  }
}

// The volume is read before the hold is taken; the repeat mode needs the hold, as it belongs to
// the play list.
void info(void* payload) {
  auto* p = as<soc_video_info>(payload);
  if (!p) return;
  p->words[conSocInfoVolume] = SOC_Get_Volume();
  soc_playlist_hold hold;
  p->words[conSocInfoRepeatMode] = SOC_Common_UI_Playlist_Get_Repeat_Mode();
  p->words[conSocInfoState] = SOC_Video_Dec_Get_State();
}

// valid is cleared first, so a stopped player answers 0 and the UI does not arm its timer again.
// Scanning counts as running here, as do playing and paused.
void current(void* payload) {
  auto* p = as<soc_video_current_info>(payload);
  if (!p) return;
  p->valid = 0;
  if (!SOC_Video_Dec_Is_Running()) return;
  p->current_time = (int32_t)engine().current_time();
  // The A-B repeat gets its position here, so it depends on these regular queries while a file
  // runs.
  SOC_Video_Dec_AB_Repeat_Function(p->current_time);
  p->valid = 1;
}

void playlist_mode(void* payload) {
  auto* p = as<soc_video_playlist_info>(payload);
  if (!p) return;
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Set_Repeat_Mode(p->repeat_mode);
  // Read back after setting, so the reply carries the mode the list really has and not just the
  // one asked for.
  p->repeat_mode = SOC_Common_UI_Playlist_Get_Repeat_Mode();
  p->result = 1;
}

// Prepares size, buffer and name for thumbnails without calling the engine; get_thumb makes that
// call. The track total is refreshed even when the request is then refused with result 0 because
// the player is not stopped.
void thumb(void* payload) {
  auto* p = as<soc_video_thumb_play>(payload);
  if (!p) return;
  {
    soc_playlist_hold hold;
    SOC_Video_Dec_Set_Total_Track(SOC_Common_UI_Playlist_Update_Total_Track());
  }
  p->result = 0;
  if (SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_STOPPED) return;
  SOC_Video_Dec_Set_Thumb_Size(p->width, p->height);
  SOC_Video_Dec_Set_Thumb_Buffer(reinterpret_cast<void*>(p->buffer));
  snprintf(p->name, sizeof p->name, "%s", SOC_Video_Dec_Get_Name());
  p->state = SOC_Video_Dec_Get_State();
  p->result = 1;
}

void get_thumb(void* payload) {
  auto* p = as<soc_video_thumb_request>(payload);
  if (!p) return;
  p->result = 0;
  if (SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_STOPPED) return;
  SOC_Video_Dec_Set_Thumb_Size(p->width, p->height);
  SOC_Video_Dec_Set_Thumb_Buffer(reinterpret_cast<void*>(p->buffer));
  const int r = engine().thumbnail(p->path, 0, p->width, p->height, reinterpret_cast<uint16_t*>(p->buffer));
  // The engine's 0 becomes 1, the reply's sign of success; another code is passed on, so -1 stays
  // -1. A result of 0 means the player was not stopped.
  p->result = r == 0 ? 1 : r;
}

// Works on a paused picture only. Unlike the engine calls that return 0 for success, this one
// returns 1.
void capture(void* payload) {
  auto* p = as<soc_video_capture_info>(payload);
  if (!p) return;
  p->result = 0;
  if (SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_PAUSED) return;
  if (engine().capture(p->height, p->width, 1, p->bytes_per_pixel, p->buffer) == 1) p->result = 1;
}

// Muting silences the mixer before it sets the flag; unmuting clears the flag before it restores
// the mixer. The level comes back from SOC_Get_Volume, so none has to be saved when muting.
void mute(void* payload) {
  const int32_t on = value_of(payload);
  if (on) {
    socaudio_mix_control_volume(0, conMixerVolume);
    SOC_Set_Mute(on);
  } else {
    SOC_Set_Mute(0);
    socaudio_mix_control_volume(SOC_Get_Volume(), conMixerVolume);
  }
}

// The engine runs a file in every state but stopped and ended.
void exit_console(void*) {
  const int s = SOC_Video_Dec_Get_State();
  if (s != SOC_VIDEO_STATE_STOPPED && s != SOC_VIDEO_STATE_ENDED) engine().stop();
  // Set after the stop, which depends on the old state; a second exit message then finds ended and
  // does not stop the engine again.
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_ENDED);
  SOC_Exit_Frame();
}

void measure(void*) { engine().start_measure(); }
void screen_mode(void*) { engine().screen_size(); }
void tvout(void* payload) { engine().tvout(value_of(payload)); }

// Only 1 turns the sound on. A missing payload reads as 0 and mutes, whereas slow below treats 0
// as normal speed and unmutes.
void scan_value(void* payload) {
  if (value_of(payload) == 1) {
    SOC_Video_Dec_Mute_Off(false);
  } else {
    SOC_Video_Dec_Mute_On();
  }
}

void destination(void* payload) {
  auto* p = as<soc_video_dest_info>(payload);
  if (!p) return;
  printf("SOC_Video_Dec_Set_DestResolution->startX : %d, startY : %d, width:%d, height:%d\n", p->x, p->y, p->width,
         p->height);
  engine().destination(p->x, p->y, p->width, p->height);
}

void output_mode(void* payload) { engine().output_mode(value_of(payload)); }

// Muted before the frame moves, and nothing here turns the sound on again; a later play or resume
// does.
void step(void*) {
  SOC_Video_Dec_Mute_On();
  engine().step(1);
}

// Values up to 1 keep the sound, so 0 and 1 unmute and 2 mutes. Only the sound is handled here;
// the engine is not told the value.
void slow(void* payload) {
  if (value_of(payload) <= 1) {
    SOC_Video_Dec_Mute_Off(false);
  } else {
    SOC_Video_Dec_Mute_On();
  }
}

void dynamic_range(void* payload) { engine().dynamic_range(value_of(payload)); }

// The mode is stored in every state but reaches the engine only while a file plays or is paused.
// hdmi_audio makes the same engine call without storing the mode.
void spdif(void* payload) {
  SOC_Video_Dec_Set_SpdifMode(value_of(payload));
  if (SOC_Video_Dec_Is_Active()) engine().spdif(value_of(payload));
}

void audio_lang(void* payload) { engine().language(value_of(payload)); }

void hdmi_audio(void* payload) {
  if (SOC_Video_Dec_Is_Active()) engine().spdif(value_of(payload));
}

// Without a path the record is left untouched, result included.
void show_stream(void* payload) {
  auto* p = as<soc_video_show_stream>(payload);
  if (p && p->path) p->result = engine().stream_info(p->path);
}

// op selects a function pointer in the engine's table, so both stream commands share this body and
// still follow an exchanged engine. The reply keeps only success or failure: 0 becomes 1 and any
// other code becomes 0.
void stream(void* payload, int (*soc_video_engine::*op)(uint32_t, uint32_t, uint32_t, uint32_t)) {
  auto* p = as<soc_video_stream_info>(payload);
  if (!p) return;
  p->result = (engine().*op)((uint32_t)p->type, (uint32_t)p->number, 0, 0) == 0 ? 1 : 0;
}

void select_stream(void* payload) { stream(payload, &soc_video_engine::select_stream); }
void change_stream(void* payload) { stream(payload, &soc_video_engine::change_stream); }

struct Handler {
  int32_t type;
  void (*run)(void* payload);
};

// Searched from the top, with the first match winning, so a type should stand here once. Fast
// forward, rewind and seek share one handler. A new message type needs its entry here, or it is
// consumed without any action.
constexpr Handler conHandlers[] = {
    {SOC_VIDEO_OPEN, SOC_Video_Dec_Open_Process},
    {SOC_VIDEO_CLOSE, SOC_Video_Dec_Close_Process},
    {SOC_VIDEO_PLAY, SOC_Video_Dec_Play_Process},
    {SOC_VIDEO_PAUSE, SOC_Video_Dec_Pause_Process},
    {SOC_VIDEO_RESUME, SOC_Video_Dec_Resume_Process},
    {SOC_VIDEO_STOP, SOC_Video_Dec_Stop_Process},
    {SOC_VIDEO_NEXT, SOC_Video_Dec_Next_Process},
    {SOC_VIDEO_PREVIOUS, SOC_Video_Dec_Previous_Process},
    {SOC_VIDEO_EOF, SOC_Video_Dec_EOF_Process},
    {SOC_VIDEO_FF, SOC_Video_Dec_Seek_Process},
    {SOC_VIDEO_REW, SOC_Video_Dec_Seek_Process},
    {SOC_VIDEO_SEEK, SOC_Video_Dec_Seek_Process},
    {SOC_VIDEO_VOLUME, volume},
    {SOC_VIDEO_GET_INFO, info},
    {SOC_VIDEO_GET_CURRENT, current},
    {SOC_VIDEO_PLAYLIST_MODE, playlist_mode},
    {SOC_VIDEO_AB_REPEAT, SOC_Video_Dec_AB_Repeat_Process},
    {SOC_VIDEO_THUMB_PLAY, thumb},
    {SOC_VIDEO_GET_THUMB, get_thumb},
    {SOC_VIDEO_CAPTURE_SCREEN, capture},
    {SOC_VIDEO_SET_MUTE, mute},
    {SOC_VIDEO_EXIT, exit_console},
    {SOC_VIDEO_START_MEASURE, measure},
    {SOC_VIDEO_CHANGE_SCREENMODE, screen_mode},
    {SOC_VIDEO_SET_TVOUT_MODE, tvout},
    {SOC_VIDEO_SET_SCANVALUE, scan_value},
    {SOC_VIDEO_SET_DEST_RESOLUTION, destination},
    {SOC_VIDEO_SET_OUTPUTMODE, output_mode},
    {SOC_VIDEO_SET_STEP, step},
    {SOC_VIDEO_SET_SLOW, slow},
    {SOC_VIDEO_SET_PLAYSPEED, SOC_Video_Dec_Set_PlaySpeed},
    {SOC_VIDEO_SET_DYNAMICRANGE, dynamic_range},
    {SOC_VIDEO_SET_SPDIF, spdif},
    {SOC_VIDEO_SET_AUDIOLANG, audio_lang},
    {SOC_VIDEO_SET_HDMIAUDIO, hdmi_audio},
    {SOC_VIDEO_SHOW_STREAM, show_stream},
    {SOC_VIDEO_SELECT_STREAM, select_stream},
    {SOC_VIDEO_CHANGE_STREAM, change_stream},
};

}  // namespace

// Handlers write their results into the payload in place, so the message is consumed only after
// the handler has returned. This also happens when no handler matches.
void SOC_Video_Dec_Process(SOC_Message* message) {
  if (!message) return;
  // A length of zero or less hides the pointer, so handlers need to test only for null.
  void* payload = message->length > 0 ? message->payload : nullptr;
  for (const Handler& h : conHandlers) {
    if (h.type != message->type) continue;
    h.run(payload);
    break;
  }
  SOC_Consume_Message(message);
}
