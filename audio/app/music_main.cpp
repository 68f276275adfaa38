// The music program's start: its classes, the main window with its 23 children, the files of
// the command line (or the media browser) and the message loop.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctl_controls.h"
#include "ctrl_dialogs.h"
#include "entry.h"
#include "msc_gui.h"
#include "msc_gui_state.h"
#include "msc_procmd.h"
#include "music_window.h"
#include "soc_log.h"
#include "soc_ui_window.h"

HINSTANCE g_hInstance;
// Each handle is filled by music_create_children through conChildren and is null if its child
// fails. Two names differ from their use: g_hTurnDisp holds the user equaliser button and
// g_hUseEQBotton the playlist button.
HWND g_hMainWnd, g_hToolbar, g_hVolbar, g_hTrackbar, g_hStaticMusicName, g_hStaticAlbumName, g_hStaticArtistName,
    g_hStaticIndex, g_hNowVol, g_hMaxVol, g_hTimeNow, g_hTimeTotal, g_hLrc, g_hFreq, g_hImg, g_hTurnEQ, g_hTurnAB,
    g_hTurnDisp, g_hTurnRand, g_hVolBotton, g_hRewBotton, g_hPPBotton, g_hFFBotton, g_hUseEQBotton;

// The 69 units are 68 characters and the end unit. MSC_GUI_Show_Menu copies the list by its
// sizeof, so the declared size has to match the text.
const char16_t contcMusicFileSpec[69] = u"*.mp3;*.mp2;*.wav;*.ogg;*.wma;*.aac;*.ape;*.flac;*.ac3;*.bsac;*.cdda";

namespace {

constexpr DWORD conChildStyle = 0x50000000;
constexpr DWORD conRecordSize = 80;
constexpr DWORD conExplorerFlags = 0x3000220;

const CtrlClassEntry WndClass[] = {{u"Mainwindow", WndProc}, {nullptr, nullptr}};

constexpr uint32_t nums_9x14[] = {1944, 1945, 1946, 1947, 1948, 1949, 1950, 1951, 1952, 1953, 1954};

// A count followed by that many image ids in one block of memory. The count is written by hand and
// has to equal N.
template <int N>
struct TurnImages {
  uint32_t count;
  uint32_t image[N];
};

const ZarToolbarImages conToolbarLayout = {
    0, {0, 0, 0, 0}, {0, 0, 0, 0}, 3, {{40, 0, 113, 165}, {25, 214, 130, 304}, {15, 337, 140, 462}}};
const UtrackImages conVolumeBar = {0, 2052, 2021, 2055, 58, 30, {0, 0, 0, 0}};
const UtrackImages conPositionBar = {0, 2052, 2021, 2051, 58, 30, {0, 0, 0, 0}};
const UtimeImages conDigits = {9, 14, nums_9x14};
const UfreqImages conSpectrum = {45, 8, 5, 101, 2025, 2049};
const uint32_t conNoPicture[8] = {};
// One image per equaliser mode, 0 to 5, since eq_mode is handed straight to ctlTurnSetButton;
// conTurnMode likewise has five for play modes 0 to 4.
const TurnImages<6> conTurnEq = {6, {2016, 2019, 2015, 2014, 2018, 2020}};
const TurnImages<3> conTurnAb = {3, {2002, 2001, 2003}};
const TurnImages<1> conTurnUserEq = {1, {2054}};
const TurnImages<5> conTurnMode = {5, {2047, 2048, 2007, 2008, 2046}};
const UbuttonImages conBtnVolume = {0, 1909, 1910, 1910, 0};
const UbuttonImages conBtnPrev = {0, 2041, 2042, 2042, 0};
const UbuttonImages conBtnPlay = {0, 2033, 2034, 2035, 2036};
const UbuttonImages conBtnNext = {0, 2023, 2024, 2024, 0};
const UbuttonImages conBtnList = {0, 2030, 2031, 2031, 0};

// One row per child window. setup is untyped because the record's layout depends on the class, so
// a row must pair a class with its own record type.
struct ChildSpec {
  int id;
  const char16_t* cls;
  const char16_t* title;
  int x, y, w, h;
  DWORD extra;
  const void* setup;  // the WM_SETCTRLIMAGES record, or 0
  HWND* handle;
};

// In the order they are created.
const ChildSpec conChildren[] = {
    {IDC_TOOLBAR, u"ToolbarWindow32", u"Toolbar", 0, 0, 165, 480, 3, nullptr, &g_hToolbar},
    {IDC_VOLBAR, u"Utrack", u"Normal", 275, 330, 402, 30, 0, &conVolumeBar, &g_hVolbar},
    {IDC_POSBAR, u"Utrack", u"Normal", 275, 330, 402, 30, 0, &conPositionBar, &g_hTrackbar},
    {IDC_NAME, u"Ustatic", u"aaaa.mp3", 200, 55, 350, 25, 0, nullptr, &g_hStaticMusicName},
    {IDC_ALBUM, u"Ustatic", u"BBBB", 315, 93, 160, 24, 0, nullptr, &g_hStaticAlbumName},
    {IDC_ARTIST, u"Ustatic", u"AAAAAA", 200, 93, 100, 24, 0, nullptr, &g_hStaticArtistName},
    {IDC_INDEX, u"Ustatic", u"11/13", 485, 93, 90, 24, 0, nullptr, &g_hStaticIndex},
    {IDC_VOL_NOW, u"Utime", u"", 185, 338, 77, 14, UTS_NUMBER, &conDigits, &g_hNowVol},
    {IDC_VOL_MAX, u"Utime", u"", 688, 338, 77, 14, UTS_NUMBER, &conDigits, &g_hMaxVol},
    {IDC_TIME_NOW, u"Utime", u"", 185, 338, 77, 14, 0, &conDigits, &g_hTimeNow},
    {IDC_TIME_TOTAL, u"Utime", u"", 688, 338, 77, 14, 0, &conDigits, &g_hTimeTotal},
    {IDC_LRC, u"Ulrc", u"", 185, 128, 368, 142, 0, nullptr, &g_hLrc},
    {IDC_FREQ, u"Ufreq", u"", 185, 133, 368, 142, 0, &conSpectrum, &g_hFreq},
    {IDC_IMG, u"Uimg", u"", 560, 48, 210, 272, 0, conNoPicture, &g_hImg},
    {IDC_TURN_EQ, u"Uturn", u"", 190, 285, 85, 30, 2, &conTurnEq, &g_hTurnEQ},
    {IDC_TURN_AB, u"Uturn", u"", 280, 285, 85, 30, 0, &conTurnAb, &g_hTurnAB},
    {IDC_TURN_USEREQ, u"Uturn", u"", 370, 285, 85, 30, 0, &conTurnUserEq, &g_hTurnDisp},
    {IDC_TURN_MODE, u"Uturn", u"", 460, 285, 85, 30, 0, &conTurnMode, &g_hTurnRand},
    {IDC_VOL_BUTTON, u"Ubutton", u"", 186, 370, 114, 44, 0, &conBtnVolume, &g_hVolBotton},
    {IDC_PREV, u"Ubutton", u"", 300, 370, 114, 44, 0, &conBtnPrev, &g_hRewBotton},
    {IDC_PLAYPAUSE, u"Ubutton", u"", 414, 370, 114, 44, 2, &conBtnPlay, &g_hPPBotton},
    {IDC_NEXT, u"Ubutton", u"", 528, 370, 114, 44, 0, &conBtnNext, &g_hFFBotton},
    {IDC_PLAYLIST, u"Ubutton", u"", 642, 370, 114, 44, 0, &conBtnList, &g_hUseEQBotton},
};
static_assert(std::size(conChildren) == 23);

constexpr int conLyricsCreateParam = 5;

void setup_toolbar(HWND toolbar) {
  TBBUTTON buttons[3] = {};
  const int images[3] = {1993, 2044, 1992}, commands[3] = {CMD_BROWSER, CMD_SETTINGS, CMD_FAVOURITE};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = images[i];
    buttons[i].idCommand = commands[i];
  }
  SendMessageW(toolbar, TB_ADDBUTTONS, 3, (LPARAM)buttons);
  // A copy, because the instance is known only at run time and the table is constant.
  ZarToolbarImages layout = conToolbarLayout;
  layout.instance = (uint32_t)(uintptr_t)g_hInstance;
  SendMessageW(toolbar, WM_SETCTRLIMAGES, 0, (LPARAM)&layout);
}

}  // namespace

// Creates the children in table order. A failed child is logged and skipped, its handle null, and
// the rest are still made. The volume and position children share rectangles, so which of them
// lies in front is settled at the end.
void music_create_children(HWND main) {
  for (const ChildSpec& c : conChildren) {
    LPVOID param = c.id == IDC_LRC ? (LPVOID)(intptr_t)conLyricsCreateParam : nullptr;
    HWND h = CreateWindowExW(0, c.cls, c.title, conChildStyle | c.extra, c.x, c.y, c.w, c.h, main, (HMENU)c.id,
                             g_hInstance, param);
    *c.handle = h;
    if (!h) {
      SOC_ERR("child %d not created \n", c.id);
      continue;
    }
    SetWindowLayer(h, 1);
    if (c.id == IDC_TOOLBAR) setup_toolbar(h);
    else if (c.setup) SendMessageW(h, WM_SETCTRLIMAGES, 0, (LPARAM)c.setup);
  }
  // The volume displays were set before the children existed; the position bar starts in front.
  MSC_GUI_Set_MaxVolume(conMusicMaxVolume);
  // LoadOptions ran while the main window was being created, so this is the stored or default
  // volume.
  MSC_GUI_Set_NowVolume(g_MusicInfo.volume);
  // Raised directly rather than through hide_volume: g_volume_shown is still 0 at this point.
  BringWindowToTop(g_hTrackbar);
  BringWindowToTop(g_hTimeNow);
  BringWindowToTop(g_hTimeTotal);
}

// Fills the track list from the command line's path, or opens the browser when the lookup fails.
// start_flag records which: 0 for the path, 1 for the browser. The buffer is freed before
// returning, so it serves FillTracklist for the length of that call.
void msc_loadfromexplorer(const char* cmdline) {
  char16_t* buffer = music_result_buffer();
  if (!buffer) return;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = conRecordSize;
  ofn.lpstrFilter = contcMusicFileSpec;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = conMusicResultUnits;
  ofn.Flags = conExplorerFlags;
  // The line reaches the dialog's path lookup only, which takes it as one path on the device.
  std::u16string line(ENTRY_CMDLINE_SIZE, 0);
  // -1 converts the text with its end unit. A line that does not fit or convert gives 0 and is
  // treated as empty.
  if (MultiByteToWideChar(CP_UTF8, 0, cmdline ? cmdline : "", -1, line.data(), (int)line.size()) <= 0) line[0] = 0;
  if (GetOpenFileNameByFilePath(line.c_str(), &ofn)) {
    g_MusicInfo.start_flag = 0;
    MSC_ProCmd_FillTracklist(buffer, g_MusicInfo.play_mode);
    // The index refers to the list just filled, so it is set afterwards.
    MSC_ProCmd_Set_IndexNum(ofn.nFileIndex);
    // Posted, so playing starts in the message loop, once WinMain has shown the window.
    PostMessageW(g_hMainWnd, WM_COMMAND, CMD_PLAY, 0);
  } else {
    g_MusicInfo.start_flag = 1;
    // Sent, so the browser runs to its end inside this call, before WinMain shows the window. If
    // the user backs out past its root, the main window is already destroyed on return.
    SendMessageW(g_hMainWnd, WM_COMMAND, CMD_BROWSER, 0);
  }
  free(buffer);
}

int WinMain(HINSTANCE instance, HINSTANCE, char* cmdline, int show) {
  g_hInstance = instance;
  // Both class tables have to be registered before a window of theirs is created.
  myRegisterWindow(WndClass);
  myRegisterControl(ControlClass);
  HWND main = CreateWindowExW(0, u"Mainwindow", u"The Music Program", 0xcf0000, 0, 0, 800, 480, 0, 0, instance,
                              nullptr);
  if (!main) {
    SOC_ERR("main window not created \n");
    return 0;
  }
  SetWindowLayer(main, 0);
  music_create_children(main);
  // The buttons need their handles from music_create_children and the options loaded during
  // WM_CREATE.
  ctlTurnSetButton(g_hTurnEQ, g_MusicInfo.eq_mode);
  ctlTurnSetButton(g_hTurnRand, g_MusicInfo.play_mode);
  MSC_GUI_Set_DisplayMode(g_MusicInfo.display_mode);
  msc_loadfromexplorer(cmdline);
  ShowWindow(main, show);
  UpdateWindow(main);
  return soc_ui_message_loop();
}
