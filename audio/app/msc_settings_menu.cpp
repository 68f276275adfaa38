// The settings popup: play mode, display, equaliser and the user equaliser, on the menu
// control; every choice takes effect at once and the current one of a level is marked.
#include "ctrl_dialogs.h"
#include "msc_gui.h"
#include "msc_gui_state.h"
#include "msc_procmd.h"
#include "music_window.h"

namespace {

constexpr UINT conListId = 1;
// Popup ids and the user equaliser command lie below 100, clear of the choice commands, which
// start at 100, 200 and 300.
enum : UINT { POPUP_PLAYMODE = 10, POPUP_DISPLAY = 11, POPUP_EQ = 12, CMD_MENU_USEREQ = 22 };

// The play mode rows, whatever the table's name says: commands 100 to 104 stand for values 0 to 4.
// The next two tables hold the display rows from 200 and the equaliser rows from 300.
constexpr CtrlMenuItem conffr_mitemsBacklightTime[] = {
    {2038, 19, 100, 0, 0, nullptr}, {2038, 20, 101, 0, 0, nullptr}, {2038, 21, 102, 0, 0, nullptr},
    {2038, 22, 103, 0, 0, nullptr}, {2038, 23, 104, 0, 0, nullptr},
};
constexpr CtrlMenuItem conffr_mitemsBrightness[] = {
    {2013, 30, 200, 0, 0, nullptr},
    {2013, 31, 201, 0, 0, nullptr},
};
constexpr CtrlMenuItem conffr_mitemsBacklightMode[] = {
    {2043, 24, 300, 0, 0, nullptr}, {2043, 25, 301, 0, 0, nullptr}, {2043, 26, 302, 0, 0, nullptr},
    {2043, 27, 303, 0, 0, nullptr}, {2043, 28, 304, 0, 0, nullptr}, {2043, 29, 305, 0, 0, nullptr},
};
// The fourth number is the row count of the table named at the end of the entry, and it has to
// agree with rows in conSettings.
constexpr CtrlMenuItem conmitemsSettings[] = {
    {2038, 15, POPUP_PLAYMODE, 5, 0, conffr_mitemsBacklightTime},
    {2013, 16, POPUP_DISPLAY, 2, 0, conffr_mitemsBrightness},
    {2043, 17, POPUP_EQ, 6, 0, conffr_mitemsBacklightMode},
    {2056, 18, CMD_MENU_USEREQ, 0, 0, nullptr},
};
constexpr CtrlMenuItem conmitemsSettingsHead = {1974, 0, 1, 4, 0, conmitemsSettings};

// A setting the menu carries: its command range and its value in the settings record.
struct MenuSetting {
  UINT popup;
  UINT first;
  int rows;
  int32_t MSC_MusicInfo::*value;
  void (*apply)(int32_t index);
};

void apply_play_mode(int32_t index) { MSC_ProCmd_Set_PlayMode(index); }
void apply_display(int32_t) {}  // the window applies it when the menu closes
// Value 5 is the user equaliser: the band values are sent instead of a preset number.
void apply_eq(int32_t index) {
  if (index == 5) MSC_ProCmd_Set_UserEq(g_MusicInfo.user_eq);
  else MSC_ProCmd_Set_EqMode(index);
}

constexpr MenuSetting conSettings[] = {
    {POPUP_PLAYMODE, 100, 5, &MSC_MusicInfo::play_mode, apply_play_mode},
    {POPUP_DISPLAY, 200, 2, &MSC_MusicInfo::display_mode, apply_display},
    {POPUP_EQ, 300, 6, &MSC_MusicInfo::eq_mode, apply_eq},
};

// stateMask limits the change to the mark, so a row's other state bits stay.
void set_mark(HWND menu, int row, bool on) {
  LVITEMW state{};
  state.state = on ? UINT(LVIS_MARKED) : 0u;
  state.stateMask = LVIS_MARKED;
  SendMessageW(GetDlgItem(menu, conListId), LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&state);
}

// Marks the row of the current value in the level given by popup; row numbers and setting values
// are the same numbers.
LRESULT SettingsPopup(HWND menu, UINT popup, const CtrlMenuItem*) {
  for (const MenuSetting& s : conSettings)
    if (s.popup == popup) set_mark(menu, g_MusicInfo.*s.value, true);
  return 0;
}

LRESULT SettingsCommand(HWND menu, UINT command, const CtrlMenuItem*) {
  for (const MenuSetting& s : conSettings) {
    // Each setting owns a block of 100 commands. 304 falls in the block from 300 and gives index
    // 4; 203 gives index 3 in a block of two rows and is ignored.
    if (command < s.first || command >= s.first + 100) continue;
    int index = int(command - s.first);
    if (index >= s.rows) return 0;
    // Unmark before mark: choosing the row that is already current then leaves it marked. The old
    // value must still be in the record here.
    set_mark(menu, g_MusicInfo.*s.value, false);
    set_mark(menu, index, true);
    g_MusicInfo.*s.value = index;
    s.apply(index);
    return 0;
  }
  if (command == CMD_MENU_USEREQ) SendMessageW(g_hMainWnd, WM_COMMAND, CMD_USEREQ, 0);
  return 0;
}

LRESULT SettingUnknown(HWND, UINT, WPARAM, LPARAM) { return 1; }

}  // namespace

void ShowMenu(HINSTANCE instance, HWND) {
  CtrlMenuParams params{};
  params.instance = instance;
  params.button[0].iBitmap = 1993;
  params.button[1].iBitmap = 1972;
  params.background = 1958;
  params.command = SettingsCommand;
  params.popup = SettingsPopup;
  params.other = SettingUnknown;
  params.list_image[0] = 1996;
  params.list_image[1] = 1995;
  CtrlMenuState* menu = ctrlCreateMenu(0, &conmitemsSettingsHead, 1, &params);
  if (!menu) return;
  TrackPopupMenu(menu, 0, 0, 0);
  ctrlDestroyMenu(menu);
}
