// The menu tree and its two callbacks: a level lists, then the current value's row is marked;
// a chosen row moves the mark and sets the value in the platform at once.
#include <iterator>

#include "settings.h"

namespace {

// Times are in milliseconds, and -1 is the choice of never. The index is the menu row: command 104
// less the base 100 is row 4, which gives 30000.
constexpr int conBacklightTime[] = {5000, 10000, 15000, 20000, 30000, -1};
constexpr int conBacklightLum[] = {0, 13, 25, 40, 55};
constexpr int conBacklightMode[] = {0, 1, 0, 0, 0};
constexpr int conLockKeyTime[] = {10000, 30000, 300000, 600000, -1};
constexpr int conAutoOffTimeOpTable[] = {180000, 300000, 600000, 900000, 1200000, -1};
constexpr int conTimeShutdownOpTable[] = {900000, 1800000, 2700000, 3600000, -1};
// Eight values stand against a level of six rows. A current font of 107 gives row 6, which a
// six-row list doesn't have, so no row is marked.
constexpr int conStockFontSize[] = {101, 102, 103, 104, 105, 106, 107, 108};

using Item = CtrlMenuItem;
constexpr Item row(uint32_t image, uint32_t text, uint16_t id) { return {image, text, id, 0, 0, nullptr}; }

// Ids run without gaps from the setting's base and in the order of its value table, because
// SettingsCommand turns an id into a table index by subtraction. Moving a row here means moving
// its value too.
constexpr Item conffr_mitemsBacklightTime[] = {row(982, 82, 100), row(982, 83, 101), row(982, 84, 102),
                                               row(982, 85, 103), row(982, 86, 104), row(982, 87, 105)};
constexpr Item conffr_mitemsBrightness[] = {row(969, 177, 200), row(969, 178, 201), row(969, 179, 202),
                                            row(969, 180, 203), row(969, 181, 204)};
constexpr Item conffr_mitemsBacklightMode[] = {row(971, 182, 300), row(971, 183, 301)};
constexpr Item conffr_mitemsDefaultFontSize[] = {row(972, 311, 8200), row(972, 312, 8201), row(972, 313, 8202),
                                                 row(972, 314, 8203), row(972, 315, 8204), row(972, 316, 8205)};
constexpr Item conffr_mitemsTheme[] = {row(981, 321, 3000), row(981, 322, 3001)};
constexpr Item conffr_mitemsTVOUT[] = {row(985, 286, 8100), row(985, 291, 8101)};
// The string ids are out of sequence but the command ids are not: the row itself is the language
// value, so 702 sets language 2 whatever its text.
constexpr Item conffr_mitemsLanguage[] = {row(976, 12, 700), row(976, 14, 701), row(976, 13, 702)};
constexpr Item conffr_mitemsLockKey[] = {row(975, 227, 400), row(975, 228, 401), row(975, 229, 402),
                                         row(975, 230, 403), row(975, 231, 404)};
constexpr Item conffr_mitemsAutoOffTime[] = {row(968, 193, 500), row(968, 194, 501), row(968, 195, 502),
                                             row(968, 196, 503), row(968, 197, 504), row(968, 198, 505)};
constexpr Item conffr_mitemsTimingShutdown[] = {row(983, 20, 2000), row(983, 21, 2001), row(983, 22, 2002),
                                                row(983, 23, 2003), row(983, 242, 2004)};

template <size_t N>
constexpr Item level(uint32_t image, uint32_t text, uint16_t id, const Item (&items)[N]) {
  return {image, text, id, (uint16_t)N, 0, items};
}

// A level's id is looked up as Setting::popup and a row's id as a command, two separate number
// spaces: popup 300 is the theme level, while command 300 is the first backlight mode.
constexpr Item conmitemsDisplay[] = {
    level(970, 57, 10, conffr_mitemsBacklightTime),   level(969, 58, 11, conffr_mitemsBrightness),
    level(971, 61, 12, conffr_mitemsBacklightMode),   level(972, 310, 820, conffr_mitemsDefaultFontSize),
    level(981, 320, 300, conffr_mitemsTheme),         level(985, 268, 801, conffr_mitemsTVOUT)};
constexpr Item conmitemsGeneral[] = {level(976, 63, 31, conffr_mitemsLanguage), level(975, 226, 22, conffr_mitemsLockKey),
                                     level(968, 192, 33, conffr_mitemsAutoOffTime),
                                     level(983, 241, 39, conffr_mitemsTimingShutdown)};
// These rows carry no value. Their ids stay below 100, the lowest setting base, so SettingsCommand
// passes them on to its switch.
constexpr Item conmitemsSystem[] = {row(984, 319, 23), row(967, 303, 20), row(978, 64, 21)};
constexpr Item conmitemsSettings[] = {level(973, 300, 1, conmitemsDisplay), level(977, 302, 3, conmitemsGeneral),
                                      level(980, 301, 6, conmitemsSystem), row(979, 11, 32)};

// A setting: the level's popup id, its commands' base, where the current value is kept, the
// values by row (none: the row is the value) and how a new value is applied.
struct Setting {
  UINT popup;
  UINT base;
  int (*current)();
  const int* values;
  int count;  // values, or the level's rows when the row is the value
  void (*apply)(int value);
};

// The task number is a template argument so that each instance is a plain function without
// parameters, which fits the pointers in Setting.
template <int Task>
int task_delay() { return GetTimingtaskElapse(Task); }
template <int Task>
void set_task_delay(int ms) {
  SetTimingtaskElapse(Task, ms);
  SetTimingtaskStaus(Task, ZAR_TASK_RESTART);
}
template <int Metric>
int metric() { return GetSystemMetrics(Metric); }
template <int Metric>
void set_metric(int value) { SetSystemMetrics(Metric, value); }
int language() { return GetSystemDefaultLangID(); }
void set_language(int row) { SetSystemDefaultLangID((LANGID)row); }
void set_theme(int row) {
  SetSystemMetrics(SM_ZAR_THEME, row);
  SetTimingtaskStaus(ZAR_TASK_2, ZAR_TASK_RESTART);
}

template <size_t N>
constexpr Setting by_table(UINT popup, UINT base, int (*current)(), const int (&values)[N], void (*apply)(int)) {
  return {popup, base, current, values, (int)N, apply};
}
constexpr Setting by_value(UINT popup, UINT base, int (*current)(), int rows, void (*apply)(int)) {
  return {popup, base, current, nullptr, rows, apply};
}

// Order is free here because the command ranges don't meet: each base owns a block of one hundred,
// such as 8100 to 8199 next to 8200 to 8299. A new setting needs an unused popup id and an unused
// block.
constexpr Setting conSettings[] = {
    by_table(10, 100, task_delay<ZAR_TASK_BACKLIGHTOFF>, conBacklightTime, set_task_delay<ZAR_TASK_BACKLIGHTOFF>),
    by_table(11, 200, metric<SM_ZAR_BACKLIGHTLUM>, conBacklightLum, set_metric<SM_ZAR_BACKLIGHTLUM>),
    by_table(12, 300, metric<SM_ZAR_BACKLIGHTMODE>, conBacklightMode, set_metric<SM_ZAR_BACKLIGHTMODE>),
    by_table(22, 400, task_delay<ZAR_TASK_KEYLOCK>, conLockKeyTime, set_task_delay<ZAR_TASK_KEYLOCK>),
    by_value(31, 700, language, (int)std::size(conffr_mitemsLanguage), set_language),
    by_table(33, 500, task_delay<ZAR_TASK_AUTOPOWEROFF>, conAutoOffTimeOpTable, set_task_delay<ZAR_TASK_AUTOPOWEROFF>),
    by_table(39, 2000, task_delay<ZAR_TASK_SHUTDOWN>, conTimeShutdownOpTable, set_task_delay<ZAR_TASK_SHUTDOWN>),
    by_value(300, 3000, metric<SM_ZAR_THEME>, (int)std::size(conffr_mitemsTheme), set_theme),
    by_value(800, 8000, metric<SM_ZAR_HDMIMODE>, 16, set_metric<SM_ZAR_HDMIMODE>),
    by_value(801, 8100, metric<SM_ZAR_TVOUTMODE>, (int)std::size(conffr_mitemsTVOUT), set_metric<SM_ZAR_TVOUTMODE>),
    by_table(820, 8200, metric<SM_ZAR_DEFAULTFONT>, conStockFontSize, set_metric<SM_ZAR_DEFAULTFONT>),
};
constexpr UINT conCommandRange = 100;  // a setting's commands are its base and the 99 after it

// The row of the current value: its index in the table (row 0 when no value is equal), or
// the value itself.
int current_row(const Setting& s) {
  // A backlight delay of 12000 ms matches no table entry and so shows as row 0; the platform's
  // value stays as it is. Without a table the value isn't checked, so theme 5 gives row 5.
  int value = s.current();
  if (!s.values) return value;
  for (int i = 0; i < s.count; ++i)
    if (s.values[i] == value) return i;
  return 0;
}

// Marks or clears a row of the menu's list; a row past the level's end is ignored by the list.
void mark(HWND menu, int row, bool on) {
  // The mask limits the change to the mark, leaving the row's other state bits alone. The list is
  // the menu's child with id 1, and the message is sent rather than posted because st lives on
  // this stack frame.
  LVITEMW st{};
  st.state = on ? (UINT)LVIS_MARKED : 0u;
  st.stateMask = LVIS_MARKED;
  SendMessageW(GetDlgItem(menu, 1), LVM_SETITEMSTATE, (WPARAM)(intptr_t)row, (LPARAM)&st);
}

}  // namespace

// WinMain sets this before the menu runs; SettingsCommand hands it to the dialogs, which load
// their strings with it.
HINSTANCE g_hSettingsInst = 0;

const CtrlMenuItem conmitemsSettingsHead[1] = {level(979, 0, 1, conmitemsSettings)};
static_assert(std::size(conmitemsSettings) == 4);

// Nothing is cleared first, so the level has to be freshly listed when this is called.
LRESULT SettingsPopup(HWND menu, UINT popup, const CtrlMenuItem*) {
  for (const Setting& s : conSettings)
    if (s.popup == popup) mark(menu, current_row(s), true);
  return 0;
}

LRESULT SettingsCommand(HWND menu, UINT command, const CtrlMenuItem*) {
  for (const Setting& s : conSettings) {
    if (command < s.base || command >= s.base + conCommandRange) continue;
    int row = (int)(command - s.base);
    if (row >= s.count) return 0;  // no such row: nothing is read past the table
    // The old row is worked out from the platform's value, so it has to be cleared before apply
    // changes that value; afterwards current_row would give the new row and the old mark would
    // stay. Choosing the current row again clears it, then marks it.
    mark(menu, current_row(s), false);
    mark(menu, row, true);
    s.apply(s.values ? s.values[row] : row);
    return 0;
  }
  switch (command) {
    case 18: WinExec("c:\\programs\\install.exe", 1); break;
    case 20: Updater(g_hSettingsInst); break;
    case 21: Recover(g_hSettingsInst); break;
    case 23: WinExec("/nand1/programs/touchcal", 1); break;
    case 32: VersionInfo(g_hSettingsInst); break;
    default: break;
  }
  return 0;
}

LRESULT SettingUnknown(HWND, UINT, WPARAM, LPARAM) { return 1; }
