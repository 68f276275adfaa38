// The video UI layer's handlers of replies and indications.
#include <cstdio>

#include "soc_cui_display.h"
#include "soc_timer.h"
#include "soc_ui_video_dec.h"
#include "soc_video_dec_process.h"
#include "sys/soc_mem.h"

namespace {

// Reads the UI record at the moment of the call, so a handler has to store the reply's fields
// before it builds this for a display function. The name is a pointer into that record.
SOC_CUI_Track track() {
  return {SOC_UI_Video_Dec_Get_Track_Index(), SOC_UI_Video_Dec_Get_Name(), SOC_UI_Video_Dec_Get_Total_Time(),
          SOC_UI_Video_Dec_Get_Current_Time()};
}

SOC_CUI_List_Info list() {
  return {SOC_UI_Video_Dec_Get_Playlist_Path(), SOC_UI_Video_Dec_Get_Total_Track(), SOC_UI_Video_Dec_Get_Track_Index(),
          SOC_UI_Video_Dec_Get_Name(), SOC_UI_Video_Dec_Get_Playlist_Mode()};
}

// play_done arms the timer and current_done arms it again after each valid position; a reply with
// valid 0 does not renew it.
void arm_timer() {
  soc_timer_settime(0, conSocCurrentTimerMs, SOC_UI_Video_Dec_Get_Timer(), SOC_UI_Video_Dec_Current);
}

void take_play(const soc_video_play_info& p, int32_t state) {
  SOC_UI_Video_Dec_Set_Name(p.name);
  SOC_UI_Video_Dec_Set_Path(p.path);
  SOC_UI_Video_Dec_Set_Track_Index(p.index);
  SOC_UI_Video_Dec_Set_State(state);
  SOC_UI_Video_Dec_Set_Total_Time(p.total_time);
  SOC_UI_Video_Dec_Set_Current_Time(p.current_time);
}

// A failed play still moves the UI to the reply's file. At the end of the list, for example, the
// process layer answers SOC_VIDEO_ERR_END_OF_LIST with the list's first item filled in, so the UI
// holds that track as stopped and then shows the error.
void play_done(const soc_video_play_info& p, bool timer) {
  if (p.result != 1) {
    take_play(p, SOC_VIDEO_STATE_STOPPED);
    SOC_UI_Video_Dec_Error_Message(p.result);
    return;
  }
  take_play(p, p.state);
  if (timer) arm_timer();
  SOC_CUI_Display_Play_Info(track());
}

// On failure the UI keeps its former state and p.state is ignored. Stop passes an empty display
// function and no error flag, so it prints nothing either way.
void state_done(const soc_video_state_info& p, void (*display)(const SOC_CUI_Track&), bool show_error) {
  if (p.result != 1) {
    if (show_error) SOC_UI_Video_Dec_Error_Message(p.result);
    return;
  }
  SOC_UI_Video_Dec_Set_State(p.state);
  display(track());
}

// The state is stored before the result is checked, so a refused seek still brings the UI's state
// in line; the time changes only on success.
void seek_done(const soc_video_seek_info& p) {
  SOC_UI_Video_Dec_Set_State(p.state);
  if (p.result != 1) {
    printf("Seek Failed~ \n");
    SOC_UI_Video_Dec_Error_Message(p.result);
    return;
  }
  SOC_UI_Video_Dec_Set_Current_Time(p.time);
  SOC_CUI_Display_Seek_Info(track());
}

void info_done(const soc_video_info& p) {
  SOC_UI_Video_Dec_Set_Volume(p.words[conSocInfoVolume]);
  SOC_UI_Video_Dec_Set_Playlist_Mode(p.words[conSocInfoRepeatMode]);
  // The state word serves only this display call and is not stored in the UI record. A paused file
  // counts as playing.
  const int32_t s = p.words[conSocInfoState];
  const bool playing = s == SOC_VIDEO_STATE_PLAYING || s == SOC_VIDEO_STATE_PAUSED;
  SOC_CUI_Display_Info(list(), SOC_UI_Video_Dec_Get_Volume(), playing, track());
}

void current_done(const soc_video_current_info& p) {
  if (!p.valid) return;
  SOC_UI_Video_Dec_Set_Current_Time(p.current_time);
  arm_timer();
}

void mode_done(const soc_video_playlist_info& p) {
  if (p.result != 1) return;
  SOC_UI_Video_Dec_Set_Playlist_Mode(p.repeat_mode);
  SOC_CUI_Display_Playlist_Info(list());
}

// On failure the mode goes to 2 and both times to 0, so no earlier range is left in the record
// when the error is shown.
void ab_done(const soc_video_ab_info& p) {
  if (p.result == 1) {
    SOC_UI_Video_Dec_Set_AB_Mode(p.mode);
    SOC_UI_Video_Dec_Set_AB_Start(p.a_time);
    SOC_UI_Video_Dec_Set_AB_End(p.b_time);
    SOC_CUI_Display_AB_Repeat_Info(p.mode, p.a_time, p.b_time);
    return;
  }
  SOC_UI_Video_Dec_Set_AB_Mode(2);
  SOC_UI_Video_Dec_Set_AB_Start(0);
  SOC_UI_Video_Dec_Set_AB_End(0);
  SOC_UI_Video_Dec_Error_Message(p.result);
}

// Takes the record by non-const reference because it owns the picture buffer: it is freed on
// success and failure alike, after the display call has used it, and nulled so that the consumed
// message holds no stale pointer. The factors are widened before multiplying: 800 x 480 at 2 bytes
// gives 768000.
void capture_done(soc_video_capture_info& p) {
  if (p.result == 1) SOC_CUI_Caputer_Screen_Done(p.buffer, (size_t)p.width * (size_t)p.height * (size_t)p.bytes_per_pixel);
  SOC_free(p.buffer);
  p.buffer = nullptr;
}

// Gives null for a missing payload or one shorter than T, and the caller then skips its handler.
// The size is cast to signed so that a negative length fails the test instead of turning into a
// huge unsigned number.
template <typename T>
T* as(SOC_Message* m) {
  return m->payload && m->length >= (int32_t)sizeof(T) ? static_cast<T*>(m->payload) : nullptr;
}

}  // namespace

// Every non-null message reaches the consume call at the end, also one of an unknown type or with
// a short payload. A handler must therefore neither consume the message nor return past that call.
void SOC_UI_Video_Dec_Process(SOC_Message* m) {
  if (!m) return;
  if (m->direction == SOC_MSG_REPLY) {
    switch (m->type) {
      case SOC_VIDEO_PLAY:
      case SOC_VIDEO_NEXT:
      case SOC_VIDEO_PREVIOUS:
        if (auto* p = as<soc_video_play_info>(m)) play_done(*p, true);
        break;
      case SOC_VIDEO_EOF:
        if (auto* p = as<soc_video_play_info>(m)) play_done(*p, false);
        break;
      case SOC_VIDEO_PAUSE:
        if (auto* p = as<soc_video_state_info>(m)) state_done(*p, SOC_CUI_Display_Pause_Info, true);
        break;
      case SOC_VIDEO_RESUME:
        if (auto* p = as<soc_video_state_info>(m)) state_done(*p, SOC_CUI_Display_Resume_Info, true);
        break;
      case SOC_VIDEO_STOP:
        if (auto* p = as<soc_video_state_info>(m)) state_done(*p, [](const SOC_CUI_Track&) {}, false);
        break;
      case SOC_VIDEO_FF:
      case SOC_VIDEO_REW:
      case SOC_VIDEO_SEEK:
        if (auto* p = as<soc_video_seek_info>(m)) seek_done(*p);
        break;
      case SOC_VIDEO_GET_INFO:
        if (auto* p = as<soc_video_info>(m)) info_done(*p);
        break;
      case SOC_VIDEO_GET_CURRENT:
        if (auto* p = as<soc_video_current_info>(m)) current_done(*p);
        break;
      case SOC_VIDEO_PLAYLIST_MODE:
        if (auto* p = as<soc_video_playlist_info>(m)) mode_done(*p);
        break;
      case SOC_VIDEO_GET_THUMB:
        if (auto* p = as<soc_video_thumb_request>(m); p && p->result != 1) printf("Getting Thumbnail Failed~ \n");
        break;
      case SOC_VIDEO_CAPTURE_SCREEN:
        if (auto* p = as<soc_video_capture_info>(m)) capture_done(*p);
        break;
      default:
        break;
    }
  } else if (m->direction == SOC_MSG_INDICATION && m->type == SOC_VIDEO_AB_REPEAT) {
    // A-B repeat is taken from the indication; a reply of that type falls into the default case
    // and is only consumed.
    if (auto* p = as<soc_video_ab_info>(m)) ab_done(*p);
  }
  SOC_Consume_Message(m);
}
