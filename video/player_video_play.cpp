// The client's play-list side: starting the server, playing items with the waiting animation,
// the 400 ms step (end of file, output changes) and the reactions to the notices.
#include <cstring>
#include <string>

#include "player_cs_log.h"
#include "player_video.h"
#include "player_video_ui.h"
#include "video_subtitle.h"
#include "zarnof/zarnof.h"

namespace {

constexpr DWORD conQuietStartMs = 500;   // a start that ends sooner shows no animation
constexpr DWORD conAnimationStepMs = 100;
constexpr int conAnimationWaitRounds = 200;
constexpr DWORD conAnimationWaitMs = 20;
constexpr DWORD conBeforeCloseMs = 100;
constexpr DWORD conRetryPauseMs = 1000;

enum : uint32_t { conStartPending = 0, conStartEnded = 1, conAnimationDone = 2 };

bool on_lcd() { return player_video_get_output_mode() == CS_OUTPUT_LCD; }

bool playing_or_paused() {
  uint32_t state = player_video_get_state();
  return state == CS_STATE_PLAYING || state == CS_STATE_PAUSED;
}

// Stops the current item, then plays what the list makes current (move), or closes the window
// when nothing is left; the backlight is off meanwhile on the LCD.
template <typename Move>
void replace_item(HWND window, bool stop, DWORD before_close_ms, Move move) {
  bool lcd = on_lcd();
  if (lcd) BacklightPowerOff();
  if (stop) PlayerCS_SendCmdInfo(CS_CMD_STOP, 0, nullptr, 1);
  if (move())
    player_video_play(window, 0, 0);
  else {
    if (before_close_ms) Sleep(before_close_ms);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (lcd) BacklightPowerOn();
}

}  // namespace

int player_video_init(HWND window) {
  g_hwndCS_Client = window;
  if (g_iCS_Server_PID <= 0) {
    g_CS_OutputMode = CS_OUTPUT_LCD;
    if (g_pCS_CmdInfo) {
      WaitForSingleObject(g_hCS_Semaphore, INFINITE);
      memset(static_cast<void*>(g_pCS_CmdInfo), 0, offsetof(CS_CmdInfo, video_info));
      ReleaseSemaphore(g_hCS_Semaphore, 1, nullptr);
    }
    if (!player_video_start_server()) {
      CS_ERR("create video server process failed \n");
      return 0;
    }
    uint32_t volume = player_video_volume_argument(GetSystemMetrics(SM_ZAR_VOLUME));
    // A server that ended meanwhile (even after its answer) is no started server.
    if (!PlayerCS_SendCmdInfo(CS_CMD_SET_VOLUME, volume, nullptr, 0) || g_iCS_Server_PID <= 0) return 0;
  }
  SubtitleInit();
  return 1;
}

void player_video_deinit() {
  if (g_iCS_Server_PID > 0) player_video_end_server(0);
  zar_cpu_ckc_set(2);
  zar_bus_ckc_set(5);
  PlayerCS_Remove_HDMI_Module();
  SubtitleDeinit();
  davc_init();
  davc_set(0);
  davc_deinit();
}

DWORD Thread_WaitingUI(LPVOID now) {
  if (!now) Sleep(conQuietStartMs);
  if (g_bCS_EndWaitingForStart.load() == conStartPending) {
    for (int k = 0; g_bCS_EndWaitingForStart.load() == conStartPending; ++k) {
      if (k % 2 == 0) WaitingUIFrame(k / 2);
      Sleep(conAnimationStepMs);
    }
    WaitingUIFrame(-1);
  }
  g_bCS_EndWaitingForStart.store(conAnimationDone);
  return 0;
}

int player_video_play(HWND window, uint32_t start, int now) {
  CS_LOG("Enter \n");
  if (window) g_hwndCS_Client = window;
  g_dwCSSeekOpTime = 0;
  // The whole path (a list buffer would refuse a long one).
  LPCWSTR current = player_list_get_current(nullptr);
  if (!current) {
    CS_ERR("player_list_get_current failed \n");
    PostMessageW(g_hwndCS_Client, WM_CLOSE, 0, 0);
    return 0;
  }
  std::u16string item(current);
  g_bCS_EndWaitingForStart.store(conStartPending);
  // The output is read once: the server may follow the HDMI cable meanwhile, and the thread
  // started here must be the one waited for.
  bool animated = false;
  if (on_lcd()) {
    HANDLE thread = CreateThread(nullptr, 0, Thread_WaitingUI, now ? (LPVOID)1 : nullptr, 0, nullptr);
    if (thread) {
      animated = true;
      CloseHandle(thread);
    }
  }
  SubtittleSetVideoFileName(item.c_str());
  if (start && SubtitleIsExist()) SubtitleSeek(start);

  int result = 0;
  char path[CS_PATH_SIZE];
  if (PathVirtualToActual2(item.c_str(), path, sizeof path)) {
    result = PlayerCS_SendCmdInfo(CS_CMD_PLAY, start, path, 1);
  } else {
    // A path that does not fit the block is never cut (it would name another file): the item
    // counts as refused, so the retry and removal logic deals with it.
    CS_ERR("path of the item does not fit \n");
    PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED);
  }
  g_bVideoEOF = 0;
  if (result) {
    StartFilePlaying();
    player_list_set_current_item_status_count(PLAYER_ITEM_RETRIES);
  }
  g_bCS_EndWaitingForStart.store(conStartEnded);
  if (animated) {
    int round = 0;
    for (; round < conAnimationWaitRounds && g_bCS_EndWaitingForStart.load() == conStartEnded; ++round)
      Sleep(conAnimationWaitMs);
    if (round == conAnimationWaitRounds) CS_ERR("Wait for waiting ui thread end overtime \n");
  }
  return result;
}

int player_video_next() {
  if (!playing_or_paused()) return 0;
  replace_item(g_hwndCS_Client, true, 0, [] { return player_list_next(nullptr, 1) != nullptr; });
  return 1;
}

int player_video_prev() {
  if (!playing_or_paused()) return 0;
  replace_item(g_hwndCS_Client, true, 0, [] { return player_list_prev(nullptr, 1) != nullptr; });
  return 1;
}

void player_video_timer() {
  if (!g_pCS_VideoInfo || player_video_server_check()) return;
  if (cs_load(g_pCS_VideoInfo->end_of_file) && !g_bVideoEOF) {
    PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_EOF, 0);
    g_bVideoEOF = 1;
  }
  uint32_t output = player_video_get_output_mode();
  if (output == g_CS_OutputMode) return;
  uint32_t before = g_CS_OutputMode;
  g_CS_OutputMode = output;
  if (output == CS_OUTPUT_HDMI) {
    SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
    EnterHDMIOut();
  } else if (before == CS_OUTPUT_HDMI) {
    SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
    LeaveHDMIOut();
  }
  EnableInfrared(output != CS_OUTPUT_LCD);
}

int player_video_message_proc(HWND window, WPARAM wParam, LPARAM lParam) {
  CS_LOG("wParam = 0x%x \n", (unsigned)wParam);
  switch (wParam & 0xFFFF) {
    case PLAYER_NOTIFY_EOF:
      replace_item(window, true, conBeforeCloseMs, [] { return player_list_modified_next(nullptr) != nullptr; });
      break;
    case PLAYER_NOTIFY_ERROR: {
      if (lParam != PLAYER_ERR_PLAY_REFUSED && lParam != PLAYER_ERR_PLAY_TIMEOUT) break;
      if (player_list_get_current(nullptr)) {
        int count = player_list_get_current_item_status_count();
        if (count > 0) {
          player_list_set_current_item_status_count(--count);
          CS_ERR("Current file replay count is %d \n", count);
          Sleep(conRetryPauseMs);
        } else {
          player_list_del();
        }
      }
      replace_item(window, playing_or_paused(), 0, [] { return player_list_get_current(nullptr) != nullptr; });
      break;
    }
    default:
      break;
  }
  return 0;
}
