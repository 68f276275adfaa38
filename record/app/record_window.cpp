// The recorder's window: start-up with the codec claim, the child windows, commands, keys, the
// timer with the minute guard, and closing.
#include "record_window.h"

#include "player_record.h"
#include "soc_log.h"

// State shared by the window procedures, the timer and the painting. armed is 1 while recordpath
// and the encoder settings are ready for a recording that has not started yet.
RecordUI g_RecordUI;

namespace {

constexpr DWORD conChildStyle = 0x50000000;  // child, visible
// Has no visible bit, so the main window appears only at ShowWindow, after its children are made.
constexpr DWORD conMainStyle = 0xCF0000;
constexpr int conCodecMp3 = 1;
constexpr int conBitrateIndex = 3;
constexpr int conFrequency = 16000;
constexpr DWORD conPriorityClass = 256;
constexpr UINT conMsgDeviceQuery = 0x218;

// Reads g_RecordUI.instance, so WinMain must set that first.
void register_class(const char16_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = proc;
  wc.hInstance = g_RecordUI.instance;
  wc.hbrBackground = GetStockObject(0);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// The audio codec for this program: a holder is asked to close once.
void EnvironmentInit() {
  // 0 means the codec is ours; another value is the id of the process that holds it.
  DWORD holder = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  if (holder != 0) {
    soc_log_info("%s(%d) :", "EnvironmentInit", __LINE__);
    soc_log_info("process (id=%d) hold codec \n", int(holder));
    DestroyProcessWindow(holder);
    // Gives the closed process time to let go before the second and last request. If that fails
    // too, it is logged and start-up goes on.
    Sleep(100);
    holder = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
    if (holder != 0) {
      soc_log_info("%s(%d) : error : ", "EnvironmentInit", __LINE__);
      soc_log_info("process (id=%d) don't release codec \n", int(holder));
    }
  }
  HANDLE process = GetCurrentProcess();
  SetPriorityClass(process, conPriorityClass);
  CloseHandle(process);
}

void show_no_space(HWND main) {
  // One unit more than LoadStringW may fill, and zeroed, so the text stays terminated even when
  // the string is missing.
  WCHAR text[22] = {};
  LoadStringW(g_RecordUI.instance, IDS_RECORD_NO_SPACE, text, 21);
  MessageBoxW(main, text, u"", 0);
}

// Stops a recording or a paused one; the power-off task runs again.
void stop_any() {
  int state = player_record_get_state();
  // The state is read once, before the stop changes it. A paused recording needs no restart of the
  // power-off task, because on_record did that when it paused.
  if (state == PLAYER_RECORD_RECORDING) SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  if (state == PLAYER_RECORD_RECORDING || state == PLAYER_RECORD_PAUSED) player_record_stop();
}

// The record button's three uses: pause while recording, resume while paused, otherwise start. The
// power-off task is suspended only while sound is being recorded, so the device does not switch
// off in the middle.
void on_record(HWND main) {
  switch (player_record_get_state()) {
    case PLAYER_RECORD_RECORDING:
      player_record_pause();
      SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
      SetRecordButtonImage(main, IDB_RECORD_READY);
      return;
    case PLAYER_RECORD_PAUSED:
      player_record_resume();
      SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
      SetRecordButtonImage(main, IDB_RECORD_RECORDING);
      return;
    default:
      break;
  }
  // Start-up has normally armed the first recording already; later ones are prepared here, on the
  // press.
  if (!g_RecordUI.armed && !ReayRecord(main)) return;
  if (!g_RecordUI.armed) return;
  if (player_record_start()) {
    // The time window and the file name may still show the previous recording.
    InvalidateRect(g_RecordUI.timewnd, nullptr, TRUE);
    InvalidateRect(main, nullptr, TRUE);
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
    SetRecordButtonImage(main, IDB_RECORD_RECORDING);
  } else {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
    SetRecordButtonImage(main, IDB_RECORD_READY);
  }
  // Cleared after a failed start too, so the next press goes through ReayRecord and picks a name
  // again instead of reusing this path.
  g_RecordUI.armed = 0;
}

void OnCommand(HWND main, WPARAM wParam) {
  // Only a high word of 0, a plain click, is a command; other notifications of the controls are
  // dropped.
  if (HIWORD(wParam) != 0) return;
  switch (LOWORD(wParam)) {
    case ID_RECORD_PLAY:
      on_record(main);
      break;
    case ID_RECORD_STOP:
      if (player_record_get_state() == PLAYER_RECORD_STOPPED) break;
      stop_any();
      SetRecordButtonImage(main, IDB_RECORD_READY);
      break;
    case CMD_RECORD_EXIT:
      stop_any();
      PostMessageW(main, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// Runs every 100 ms but works only while recording, so a pause freezes both the lips and the time.
void OnTimer(HWND main) {
  if (player_record_get_state() != PLAYER_RECORD_RECORDING) return;
  g_RecordUI.lipframe = (g_RecordUI.lipframe + 1) % RECORD_LIP_FRAMES;
  zarglFlushLipperFrame(main);
  // Lets through about one tick in three, which spares the encoder queries: tick count 12345 gives
  // 123, divisible by 3, and passes; 12445 gives 124 and returns.
  if ((GetTickCount() / 100) % 3 != 0) return;
  int32_t seconds = int32_t(player_record_get_current_time());
  if (seconds != g_RecordUI.shownsec) {
    g_RecordUI.shownsec = seconds;
    InvalidateRect(g_RecordUI.timewnd, nullptr, TRUE);
  }
  if (player_record_get_remain_time() <= RECORD_MIN_SECONDS) {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
    // Stopped before the box opens: the box runs its own message loop, so timer messages keep
    // coming, and while the state was still recording each could open another box.
    player_record_stop();
    show_no_space(main);
    PostMessageW(main, WM_CLOSE, 0, 0);
  }
}

void OnKeyup(HWND main, WPARAM key) {
  if (key == 27) PostMessageW(main, WM_CLOSE, 0, 0);
  // The bare id has a high word of 0, so the key passes OnCommand's test just like a click.
  if (key == 250) OnCommand(main, ID_RECORD_PLAY);
}

void add_toolbar(HWND main) {
  HWND bar = CreateWindowExW(0, u"ToolbarWindow32", u"record tool", conChildStyle, 0, 0, 180, 480, main,
                             (HMENU)ID_RECORD_TOOLBAR, g_RecordUI.instance, nullptr);
  if (!bar) return;
  SetWindowLayer(bar, 1);
  TBBUTTON buttons[2] = {};
  buttons[0].iBitmap = int(IDB_RECORD_TOOL_EXIT);
  buttons[0].idCommand = CMD_RECORD_EXIT;
  buttons[1].iBitmap = int(IDB_RECORD_TOOL_32);
  buttons[1].idCommand = CMD_RECORD_32;
  // The 2 must match the length of buttons, which the toolbar reads through the pointer.
  SendMessageW(bar, TB_ADDBUTTONS, 2, (LPARAM)buttons);
  ZarToolbarImages images{g_RecordUI.instance, {180, 160, 0, 0}, {0, 0, 0, 0}, 2, {{50, 0, 120, 155}, {20, 312, 142, 480}}};
  SendMessageW(bar, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
}

void add_button(HWND main, int id, int x, UINT image) {
  HWND b = CreateWindowExW(0, u"Button", u"", conChildStyle, x, 343, 59, 59, main, (HMENU)id, g_RecordUI.instance, nullptr);
  if (!b) return;
  SetWindowLayer(b, 1);
  ZarButtonImages images{g_RecordUI.instance, image, {0, 0}};
  SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
}

}  // namespace

void CreateRecordChildren(HWND main) {
  // The class must exist before the window below is created from it.
  register_class(u"Time", WndTimeProc);
  g_RecordUI.timewnd = CreateWindowExW(0, u"Time", u"Time", conMainStyle | WS_CHILD | WS_VISIBLE, 400, 62, 144, 64,
                                       main, (HMENU)ID_RECORD_TIME, g_RecordUI.instance, nullptr);
  if (g_RecordUI.timewnd) SetWindowLayer(g_RecordUI.timewnd, 1);
  add_toolbar(main);
  add_button(main, ID_RECORD_PLAY, 399, IDB_RECORD_READY);
  add_button(main, ID_RECORD_STOP, 496, IDB_RECORD_STOP);
}

// Prepares a recording without starting it: path, encoder settings, then the space check. Returns
// 1 with armed set, or 0. Too little space also shows the box and closes the program, while a path
// failure only returns.
int ReayRecord(HWND main) {
  if (!GetRecordFilename(g_RecordUI.recordpath)) return 0;
  char actual[RECORD_PATH_SIZE];
  if (!PathVirtualToActualA(g_RecordUI.recordpath, actual, sizeof actual) || player_record_set_filepath(actual) < 0) {
    soc_log_info("%s(%d) : error : ", "ReayRecord", __LINE__);
    soc_log_info("player_record_set_filepath %s \n", actual);
    return 0;
  }
  player_record_set_input(PLAYER_RECORD_MIC);
  player_record_set_codec(conCodecMp3);
  player_record_set_bitrate(conBitrateIndex);
  player_record_set_frequency(conFrequency);
  // Refreshes the figure that the check below reads; 59 seconds left is refused, 60 is accepted.
  player_record_update_remain_time();
  g_RecordUI.shownsec = 0;
  // OnPaint draws the file name from recordpath, which has just changed.
  InvalidateRect(main, nullptr, TRUE);
  if (player_record_get_remain_time() >= RECORD_MIN_SECONDS) {
    g_RecordUI.armed = 1;
    return 1;
  }
  show_no_space(main);
  PostMessageW(main, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT WndTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    WndTimeOnPaint(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
    case WM_NOTIFY:
    case WM_KEYDOWN:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_CLOSE:
      // Close ends the timer and any recording, then falls through to DefWindowProcW. That
      // destroys the window, WM_DESTROY posts the quit message, and WinMain's loop ends.
      KillTimer(hwnd, RECORD_TIMER_ID);
      stop_any();
      break;
    case WM_KEYUP:
      OnKeyup(hwnd, wParam);
      return 0;
    case WM_COMMAND:
      OnCommand(hwnd, wParam);
      return 0;
    case WM_TIMER:
      OnTimer(hwnd);
      return 0;
    case conMsgDeviceQuery:
      if (wParam == 4) return 1;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT OnNotify(HWND, WPARAM, LPARAM) { return 0; }
LRESULT OnKeydown(HWND, WPARAM, LPARAM) { return 0; }
void EnvironmentDeinit() { ReleaseDevice(ZAR_DEVICE_AUDIOCODEC); }
void LoadDataToCache() { GetStockObject(108); }

int WinMain(HINSTANCE instance, HINSTANCE, char*, int show) {
  g_RecordUI = RecordUI{};
  g_RecordUI.instance = instance;
  EnvironmentInit();
  register_class(u"Record", WndProc);
  HWND main = CreateWindowExW(0, u"Record", u"Record", conMainStyle, 0, 0, 800, 480, 0, 0, instance, nullptr);
  if (!main) {
    soc_log_error("%s CreateWindow failed\n", __func__);
    ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
    return 0;
  }
  SetWindowLayer(main, 1);
  CreateRecordChildren(main);
  // No timer message is handled until messages are pumped, which first happens after
  // player_record_init below.
  SetTimer(main, RECORD_TIMER_ID, RECORD_TIMER_MS, nullptr);
  ShowWindow(main, show);
  UpdateWindow(main);
  player_record_init();
  // Arms the first recording so its name and time left can be shown; nothing is recorded until the
  // button is pressed.
  ReayRecord(main);
  MSG msg{};
  // Ends on the quit message (0) and also on an error (-1), which a plain truth test would take
  // for a message.
  while (GetMessageW(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The encoder is shut down before the codec is given up to other programs.
  player_record_deinit();
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
  return int(msg.wParam);
}
