// The UI layer's copy of the player's state.
#include <atomic>
#include <cstring>

#include "soc_ui_video_dec.h"

namespace {

// One record for the whole UI layer. The numbers are read and written through get and put, field
// by field.
soc_video_dec_ui_info g_info;

// The atomic_ref gives single fields atomic access while the record stays a plain struct. Relaxed
// order keeps a value from being torn but orders nothing between fields: a reader may see a new
// state beside an old track index.
template <typename T>
void put(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

template <typename T>
T get(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

// N is deduced from the array, so the limit follows the field's size. Clearing first guarantees
// the terminator and makes null an empty text; in a field of 8 bytes "abcdefghij" becomes
// "abcdefg". The text must not point into the same field, as it would be wiped before the copy.
template <size_t N>
void put_text(char (&field)[N], const char* text) {
  memset(field, 0, N);
  if (text) memcpy(field, text, strnlen(text, N - 1));
}

}  // namespace

// A live reference and not a snapshot: later setters show through it.
const soc_video_dec_ui_info& SOC_UI_Video_Dec_Get_Info() { return g_info; }

void SOC_UI_Video_Dec_Set_State(int32_t state) { put(g_info.state, state); }
int32_t SOC_UI_Video_Dec_Get_State() { return get(g_info.state); }
void SOC_UI_Video_Dec_Set_Track_Index(int32_t index) { put(g_info.track_index, index); }
int32_t SOC_UI_Video_Dec_Get_Track_Index() { return get(g_info.track_index); }
void SOC_UI_Video_Dec_Set_Total_Track(int32_t total) { put(g_info.total_tracks, total); }
int32_t SOC_UI_Video_Dec_Get_Total_Track() { return get(g_info.total_tracks); }
void SOC_UI_Video_Dec_Set_Playlist_Mode(int32_t mode) { put(g_info.playlist_mode, mode); }
int32_t SOC_UI_Video_Dec_Get_Playlist_Mode() { return get(g_info.playlist_mode); }
void SOC_UI_Video_Dec_Set_Total_Time(int32_t ms) { put(g_info.total_time, ms); }
int32_t SOC_UI_Video_Dec_Get_Total_Time() { return get(g_info.total_time); }
void SOC_UI_Video_Dec_Set_Current_Time(int32_t ms) { put(g_info.current_time, ms); }
int32_t SOC_UI_Video_Dec_Get_Current_Time() { return get(g_info.current_time); }
void SOC_UI_Video_Dec_Set_Volume(int32_t volume) { put(g_info.volume, volume); }
int32_t SOC_UI_Video_Dec_Get_Volume() { return get(g_info.volume); }
void SOC_UI_Video_Dec_Set_AB_Mode(int32_t mode) { put(g_info.ab_mode, mode); }
int32_t SOC_UI_Video_Dec_Get_AB_Mode() { return get(g_info.ab_mode); }
void SOC_UI_Video_Dec_Set_AB_Start(int32_t ms) { put(g_info.ab_start, ms); }
int32_t SOC_UI_Video_Dec_Get_AB_Start() { return get(g_info.ab_start); }
void SOC_UI_Video_Dec_Set_AB_End(int32_t ms) { put(g_info.ab_end, ms); }
int32_t SOC_UI_Video_Dec_Get_AB_End() { return get(g_info.ab_end); }
void SOC_UI_Video_Dec_Set_Timer(uint8_t timer) { put(g_info.timer, timer); }
uint8_t SOC_UI_Video_Dec_Get_Timer() { return get(g_info.timer); }
void SOC_UI_Video_Dec_Set_Name(const char* name) { put_text(g_info.name, name); }
// Points into the record, so the next Set_Name changes the text under a caller that kept the
// pointer. The path getters work the same way.
const char* SOC_UI_Video_Dec_Get_Name() { return g_info.name; }
void SOC_UI_Video_Dec_Set_Path(const char* path) { put_text(g_info.path, path); }
const char* SOC_UI_Video_Dec_Get_Path() { return g_info.path; }
void SOC_UI_Video_Dec_Set_Playlist_Path(const char* path) { put_text(g_info.playlist_path, path); }
const char* SOC_UI_Video_Dec_Get_Playlist_Path() { return g_info.playlist_path; }

// The fields are named one by one, so a new field has to be added here too. Only the stored timer
// number is reset; a timer already armed is not cancelled.
void SOC_UI_Video_Dec_Clear_Info() {
  put_text(g_info.name, "");
  put_text(g_info.path, "");
  put_text(g_info.playlist_path, "");
  for (int32_t* field : {&g_info.state, &g_info.total_time, &g_info.volume, &g_info.current_time, &g_info.track_index,
                         &g_info.total_tracks, &g_info.playlist_mode, &g_info.ab_mode, &g_info.ab_start, &g_info.ab_end})
    put(*field, 0);
  put(g_info.timer, uint8_t{0});
}
