// The video UI layer's lifetime and commands, its operations for the word dispatch and its
// layer for the UI thread.
#include "soc_ui_video_dec.h"

#include <cstdio>

#include "soc_cmd.h"
#include "soc_cui_display.h"
#include "soc_cui_video_parser.h"
#include "soc_timer.h"
#include "soc_ui.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_process.h"
#include "sys/soc_mem.h"
#include "sys/soc_string.h"
#include "tc_lcdc.h"

namespace {

constexpr const char* conVideoLayer = "/dev/fb0";
constexpr const char* conUiLayers[] = {"/dev/fb1", "/dev/fb2"};
constexpr int32_t conRestartMs = 3000;  // "previous" beyond it restarts the item

int32_t state() { return SOC_UI_Video_Dec_Get_State(); }
// Paused and scanning count as running, since a file is still open to be stopped. A state outside
// the four named ones is neither running nor stopped, and the commands below meet that case too.
bool running() { return state() == SOC_VIDEO_STATE_PLAYING || state() == SOC_VIDEO_STATE_PAUSED ||
                        state() == SOC_VIDEO_STATE_SCANNING; }
bool stopped() { return state() == SOC_VIDEO_STATE_STOPPED; }

void video_layer_off() { tc_lcdc_set_fbonoff(conVideoLayer, 0); }

// A seek's time test: a negative time or one beyond the total is refused with its error.
bool seek_time_ok(int32_t ms) {
  // Both ends are allowed: with a total of 60000 ms, 0 and 60000 pass while -1 and 60001 are
  // refused. A total of 0 lets only 0 through.
  if (ms >= 0 && ms <= SOC_UI_Video_Dec_Get_Total_Time()) return true;
  SOC_UI_Video_Dec_Error_Message(SOC_VIDEO_ERR_SEEK_RANGE);
  return false;
}

// The stop goes ahead of every later command, so the record counts as stopped from here on
// (its reply comes after the commands that follow on the same line).
void send_stop() {
  // The state changes only when the command was accepted; after a refusal the file still counts as
  // running.
  if (SOC_Video_Dec_Stop_CMD() == 0) SOC_UI_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
}

// No path and index 0. After an accepted stop the state is already stopped, so the play does not
// send a second one.
void play_current(int32_t start_ms) { SOC_UI_Video_Dec_Play(nullptr, 0, start_ms); }

// The word dispatch's operations.
void op_step(int32_t value) {
  // "resume" is the step command with 0.
  if (value == 0) {
    SOC_UI_Video_Dec_Resume();
  } else {
    SOC_UI_Video_Set_Step(value);
  }
}
void op_rew(double speed) { SOC_UI_Video_Dec_Rew_Scan((float)speed); }
void op_ff(double speed) { SOC_UI_Video_Dec_FF_Scan((float)speed); }
void op_speed(double speed) { SOC_UI_Video_Set_PlaySpeed((float)speed); }

// Filled by position, so the entries must follow the field order of SOC_CUI_Video_Ops. Swapping
// two with the same signature would compile and run the wrong command.
constexpr SOC_CUI_Video_Ops conOps = {
    SOC_UI_Video_Dec_Open,
    SOC_UI_Video_Dec_Close,
    SOC_UI_Video_Dec_Play,
    SOC_UI_Video_Dec_Previous_Play,
    SOC_UI_Video_Dec_Next_Play,
    SOC_UI_Video_Dec_Stop,
    SOC_UI_Video_Dec_Pause,
    op_step,
    op_rew,
    op_ff,
    SOC_UI_Video_Dec_Seek,
    SOC_UI_Video_Dec_Volume_Setting,
    SOC_UI_Video_Dec_Playlist_Mode,
    SOC_UI_Video_Dec_Change_Playlist,
    SOC_UI_Video_Dec_Add_Playlist,
    SOC_UI_Video_Dec_Del_Playlist,
    SOC_UI_Video_Dec_AB_Repeat,
    SOC_UI_Video_Dec_Info,
    SOC_UI_Video_Dec_Exit,
    SOC_UI_Video_Dec_Mute_Setting,
    SOC_UI_Video_Dec_Start_Measure,
    SOC_UI_Video_Dec_Change_ScreenMode,
    SOC_UI_Video_Dec_Set_TvOutMode,
    SOC_UI_Video_Dec_Set_ScanValue,
    SOC_UI_Video_Dec_OutputMode_Setting,
    SOC_UI_Video_Set_Slow,
    op_speed,
    SOC_UI_Video_Dec_Dynamic_Range_Setting,
    SOC_UI_Video_Dec_AudioLang_Set,
    SOC_UI_Video_Dec_HdmiAudio_Set,
    SOC_UI_Video_Show_Stream,
    SOC_UI_Video_Select_Stream,
    SOC_UI_Video_Change_Stream,
    SOC_UI_Video_Dec_Capture_Screan,
    SOC_UI_Video_Set_DestResolution,
};

void layer_init() {
  SOC_CUI_Set_Video_Ops(&conOps);
  // Must come before the folder scan, because it clears the record and would wipe the state the
  // scan leaves there.
  SOC_UI_Video_Dec_Init();
  SOC_UI_Video_Dec_Scan_Folders();
}

void layer_deinit() {
  // The operations are withdrawn last, in the reverse order of layer_init.
  SOC_UI_Video_Dec_Deinit();
  SOC_CUI_Set_Video_Ops(nullptr);
}

constexpr soc_ui_layer conLayer = {SOC_OPCODE_VIDEO_DEC, layer_init, layer_deinit, SOC_CUI_Message_Parser,
                                   SOC_UI_Video_Dec_Process};

}  // namespace

const soc_ui_layer* SOC_UI_Video_Dec_Layer() { return &conLayer; }

void SOC_UI_Video_Dec_Init() {
  SOC_UI_Video_Dec_Clear_Info();
  for (const char* layer : conUiLayers) tc_lcdc_set_fbonoff(layer, 0);
  // Stored after the clear, which would otherwise erase the id from the record.
  SOC_UI_Video_Dec_Set_Timer((uint8_t)soc_timer_create());
}

void SOC_UI_Video_Dec_Deinit() {
  // The id lives in the record, so it is fetched before the clear and used for the destroy
  // afterwards.
  const uint8_t timer = SOC_UI_Video_Dec_Get_Timer();
  SOC_UI_Video_Dec_Clear_Info();
  for (const char* layer : conUiLayers) tc_lcdc_set_fbonoff(layer, 1);
  soc_timer_destroy(timer);
}

void SOC_UI_Video_Dec_Exit() {
  SOC_Video_Dec_Exit_CMD();
  SOC_UI_End();
}

void SOC_UI_Video_Dec_Open() { SOC_Video_Dec_Open_CMD(); }
void SOC_UI_Video_Dec_Close() { SOC_Video_Dec_Close_CMD(); }
void SOC_UI_Video_Dec_Volume_Setting(int32_t level) { SOC_Video_Dec_Volume_CMD(level); }
void SOC_UI_Video_Dec_Mute_Setting(int32_t on) { SOC_Video_Dec_Set_MUTE_CMD(on); }
void SOC_UI_Video_Dec_Start_Measure() { SOC_Video_Dec_Start_Measure_CMD(); }
void SOC_UI_Video_Dec_Change_ScreenMode() { SOC_Video_Dec_Change_ScreenMode_CMD(); }
void SOC_UI_Video_Dec_Set_TvOutMode(int32_t mode) { SOC_Video_Dec_Set_TVOut_Mode_CMD(mode); }
void SOC_UI_Video_Dec_Set_ScanValue(int32_t value) { SOC_Video_Dec_Set_ScanValue_CMD(value); }
void SOC_UI_Video_Dec_OutputMode_Setting(int32_t mode) { SOC_Video_Dec_Set_OUTPUTMODE_CMD(mode); }
void SOC_UI_Video_Dec_Dynamic_Range_Setting(int32_t range) { SOC_Video_Dec_Set_DynamicRangeMode_CMD(range); }
void SOC_UI_Video_Dec_AudioLang_Set(int32_t lang) { SOC_Video_Dec_Set_AudioLang_CMD(lang); }
// The second argument is accepted for the operation's signature and not passed on.
void SOC_UI_Video_Dec_HdmiAudio_Set(int32_t value, int32_t) { SOC_Video_Dec_Set_HdmiAudio_CMD(value); }
void SOC_UI_Video_Show_Stream(const char* path) { SOC_Video_Dec_Show_Stream_CMD(path); }
void SOC_UI_Video_Select_Stream(int32_t stream) { SOC_Video_Dec_Select_Stream_CMD(0, stream); }
void SOC_UI_Video_Change_Stream(int32_t stream) { SOC_Video_Dec_Change_Stream_CMD(0, stream); }
void SOC_UI_Video_Set_DestResolution(const SOC_CUI_Rect& r) { SOC_Video_Dec_Set_DestResolution_CMD(r.x, r.y, r.width, r.height); }

void SOC_UI_Video_Dec_SPDIF_Setting(int32_t mode) { SOC_Video_Dec_Set_SPDIF_CMD(mode); }

void SOC_UI_Video_Dec_Get_Thumbnail(const char* path, int32_t width, int32_t height, void* buffer, int32_t time_ms) {
  // The buffer travels as a plain address and is not copied here, so the caller has to keep it
  // alive until the frame has been written.
  SOC_Video_Dec_Get_Thumb_CMD(path, width, height, reinterpret_cast<uintptr_t>(buffer), time_ms);
}

void SOC_UI_Video_Dec_Thumb_Play(const char* path, int32_t width, int32_t height, void* buffer, int32_t time_ms,
                                 int32_t count, int32_t index) {
  if (SOC_UI_Video_Dec_Get_Total_Track() <= 0 || !path || !path[0]) return;
  SOC_Video_Dec_Thumb_Play_CMD(path, width, height, reinterpret_cast<uintptr_t>(buffer), time_ms, count, index);
}

void SOC_UI_Video_Dec_Thumb_Next_Play(int32_t width, int32_t height, void* buffer, int32_t count, int32_t index) {
  const int32_t total = SOC_UI_Video_Dec_Get_Total_Track();
  // A step past the end plays nothing and pins the track index to the last item: with 12 tracks,
  // index 13 sets 12, while index 12 is still played.
  if (index > total) {
    SOC_UI_Video_Dec_Set_Track_Index(total);
    return;
  }
  SOC_Video_Dec_Thumb_Play_CMD(SOC_UI_Video_Dec_Get_Path(), width, height, reinterpret_cast<uintptr_t>(buffer), 0,
                               count, index);
}

void SOC_UI_Video_Dec_Thumb_Previous_Play(int32_t width, int32_t height, void* buffer, int32_t count, int32_t index) {
  // The tracks count from 1, so a step below the first pins the index to 1 and sends nothing.
  if (index <= 0) {
    SOC_UI_Video_Dec_Set_Track_Index(1);
    return;
  }
  SOC_Video_Dec_Thumb_Play_CMD(SOC_UI_Video_Dec_Get_Path(), width, height, reinterpret_cast<uintptr_t>(buffer), 0,
                               count, index);
}

void SOC_UI_Video_Dec_Error_Message(int32_t code) { SOC_CUI_Display_Error_Message((uint32_t)code); }

// A given path takes precedence and index is then sent as 0; with a null or empty path the index
// is sent instead.
void SOC_UI_Video_Dec_Play(const char* path, int32_t index, int32_t start_ms) {
  // A new file replaces whatever runs, a scan included.
  if (running()) send_stop();
  const bool with_path = path && path[0];
  // Tested after the stop, so a file that cannot be found still ends the one that was running.
  if (with_path && SOC_Stat(path) != 0) {
    SOC_UI_Video_Dec_Error_Message(SOC_VIDEO_ERR_FILE);
    return;
  }
  SOC_Video_Dec_Play_CMD(with_path ? path : nullptr, with_path ? 0 : index, start_ms);
}

void SOC_UI_Video_Dec_Next_Play(int32_t start_ms) {
  // When stopped, only the selection moves; nothing is played and start_ms is not used.
  if (stopped()) {
    SOC_Video_Dec_Next_CMD();
    return;
  }
  // Stop, next and play are sent in this order. The stop marks the record as stopped at once,
  // which lets the play that follows see that nothing is running.
  SOC_UI_Video_Dec_Stop();
  SOC_Video_Dec_Next_CMD();
  play_current(start_ms);
}

void SOC_UI_Video_Dec_Previous_Play(int32_t start_ms) {
  if (stopped()) {
    SOC_Video_Dec_Previous_CMD();
    return;
  }
  // At 5000 ms a playing item starts over, while at 3000 ms or less the previous one is played. A
  // paused item goes to the previous one whatever its time.
  if (state() != SOC_VIDEO_STATE_PAUSED && SOC_UI_Video_Dec_Get_Current_Time() > conRestartMs) {
    SOC_UI_Video_Dec_Seek(1);
    return;
  }
  SOC_UI_Video_Dec_Stop();
  // The stop above returns early when the state is neither running nor stopped, so the layer is
  // switched off here for that case too.
  video_layer_off();
  SOC_Video_Dec_Previous_CMD();
  play_current(start_ms);
}

void SOC_UI_Video_Dec_Stop() {
  // Without a running file there is no command, no layer change and no stop display.
  if (!running()) return;
  video_layer_off();
  send_stop();
  const soc_video_dec_ui_info& i = SOC_UI_Video_Dec_Get_Info();
  // The stop changed only the state, so the record still holds the track and times of the file
  // that was just ended.
  SOC_CUI_Display_Stop_Info({SOC_UI_Video_Dec_Get_Track_Index(), i.name, SOC_UI_Video_Dec_Get_Total_Time(),
                             SOC_UI_Video_Dec_Get_Current_Time()});
}

void SOC_UI_Video_Dec_Pause() { SOC_Video_Dec_Pause_CMD(); }

void SOC_UI_Video_Dec_Resume() {
  // Resume counts only from pause; in other states "resume" does nothing, without an error.
  if (state() == SOC_VIDEO_STATE_PAUSED) SOC_Video_Dec_Resume_CMD();
}

void SOC_UI_Video_Dec_Seek(int32_t ms) {
  if (seek_time_ok(ms)) SOC_Video_Dec_Seek_CMD(ms);
}

void SOC_UI_Video_Dec_FF_Scan(float speed) { SOC_Video_Dec_FF_Scan_CMD(speed); }
void SOC_UI_Video_Dec_Rew_Scan(float speed) { SOC_Video_Dec_Rew_Scan_CMD(speed); }

void SOC_UI_Video_Dec_FF_Seek(int32_t ms) {
  // The state is tested first, so a seek while paused or stopped is dropped silently; the range
  // error appears only while playing or scanning.
  if ((state() == SOC_VIDEO_STATE_PLAYING || state() == SOC_VIDEO_STATE_SCANNING) && seek_time_ok(ms))
    SOC_Video_Dec_FF_Seek_CMD(ms);
}

void SOC_UI_Video_Dec_Rew_Seek(int32_t ms) {
  if ((state() == SOC_VIDEO_STATE_PLAYING || state() == SOC_VIDEO_STATE_SCANNING) && seek_time_ok(ms))
    SOC_Video_Dec_Rew_Seek_CMD(ms);
}

void SOC_UI_Video_Dec_AB_Repeat(int32_t command) {
  if (state() == SOC_VIDEO_STATE_PLAYING) SOC_Video_Dec_AB_Repeat_CMD(command);
}

// 0 asks for the next mode in the cycle: from 1 it sends 2, and from 3 it sends (3 + 1) % 4 = 0.
// The numbers 1 to 3 choose a mode directly, so no repeat is reached only by cycling. Modes above
// 3 are ignored.
void SOC_UI_Video_Dec_Playlist_Mode(int32_t mode) {
  if (mode == 0) {
    SOC_Video_Dec_PlayList_Mode_CMD((SOC_UI_Video_Dec_Get_Playlist_Mode() + 1) % 4);
  } else if (mode <= 3) {
    SOC_Video_Dec_PlayList_Mode_CMD(mode);
  }
}

void SOC_UI_Video_Dec_Current() {
  // Called from the main loop rather than the UI thread, so it may read the atomic numbers of the
  // record but not its texts.
  if (running()) SOC_Video_Dec_Get_Current_CMD();
}

void SOC_UI_Video_Set_Slow(int32_t factor) {
  if (state() == SOC_VIDEO_STATE_PLAYING) SOC_Video_Dec_Set_Slow_CMD(factor);
}

void SOC_UI_Video_Set_PlaySpeed(float speed) { SOC_Video_Dec_Set_PlaySpeed_CMD(speed); }
void SOC_UI_Video_Set_Step(int32_t value) { SOC_Video_Dec_Set_Step_CMD(value); }
void SOC_UI_Video_Dec_Info() { SOC_Video_Dec_Get_Info_CMD(); }

void SOC_UI_Video_Dec_Capture_Screan(int32_t width, int32_t height) {
  // Two bytes a pixel, so 1920 x 1080 needs 4147200 bytes. The casts come before the
  // multiplication so that it is not done in 32-bit signed arithmetic.
  const size_t bytes = (size_t)width * (size_t)height * 2;
  void* buffer = SOC_calloc(1, bytes);
  // Without memory the capture is dropped silently and no command is sent.
  if (!buffer) return;
  // The reply's handler frees the buffer; a refused command leaves it here.
  if (SOC_Video_Dec_Capture_Screen_CMD(width, height, buffer) != 0) SOC_free(buffer);
}
