// The video console's word dispatch: a typed line's word (console/soc_cui_words.h) with its
// options parsed into the console record and handed to the video UI layer through a table of
// its operations; menus, the clock and the VIQE words are answered here.
#pragma once

#include <cstdint>

#include "soc_cui_input.h"

// What the UI layer does for the words. Paths are the record's 1024-character fields.
struct SOC_CUI_Video_Ops {
  void (*open)();
  void (*close)();
  void (*play)(const char* path, int32_t index, int32_t time_ms);  // path "" and index 0: the current item
  void (*previous)(int32_t time_ms);
  void (*next)(int32_t time_ms);
  void (*stop)();
  void (*pause)();
  void (*step)(int32_t value);  // 0 resumes
  void (*rew_scan)(double speed);
  void (*ff_scan)(double speed);
  void (*seek)(int32_t time_ms);
  void (*volume)(int32_t level);
  void (*playlist_mode)(int32_t mode);
  void (*change_playlist)(const char* path);
  void (*add_playlist)(const char* path);
  void (*del_playlist)(const char* path);
  void (*ab_repeat)(int32_t mode);
  void (*info)();
  void (*exit)();
  void (*mute)(int32_t on);
  void (*measure)();
  void (*screen_mode)();
  void (*tvout)(int32_t mode);
  void (*scan_value)(int32_t value);
  void (*output_mode)(int32_t mode);
  void (*slow)(int32_t factor);
  void (*speed)(double speed);
  void (*dynamic_range)(int32_t range);
  void (*audio_lang)(int32_t lang);
  void (*hdmi_audio)(int32_t value, int32_t path);
  void (*stream_info)(const char* path);
  void (*select_stream)(int32_t stream);
  void (*change_stream)(int32_t stream);
  void (*capture)(int32_t width, int32_t height);
  void (*destination)(const SOC_CUI_Rect& rect);
};

void SOC_CUI_Set_Video_Ops(const SOC_CUI_Video_Ops* ops);
// The word's action: 1, or 0 for a line the console does not take ("check command plz" and the
// menu). The code is kept as the record's last command.
int SOC_CUI_Message_Parser(const char* line);
