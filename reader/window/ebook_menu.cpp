// The reader's settings menu: its table, the choices it carries out and the check marks of
// its choice lists.
#include "ebook_bookmark.h"
#include "ebook_window.h"

// Describes the settings menu in constant tables and carries out its choices. Ebook_showmenu gives
// the menu control the tables and two callbacks: Ebook_SettingsPopup marks the current choice when
// a list opens, and Ebook_SettingsCommand acts on the chosen row. Choices are written to
// g_SaveFile, and work that belongs to the reader goes to the main window as a command.
// g_hMenuHwnd holds the menu's window while it is open, so that Ebook_closemenu can reach it.
constexpr uint32_t AutoTime[6] = {0, 10, 15, 20, 25, 30};
// Indexed by the row's distance from the list's first command: 1024 is row 2 and gives 104. The
// order and length must match conFontList, as AutoTime must match conAutoTimeList.
constexpr uint32_t FontSize[7] = {102, 103, 104, 105, 106, 107, 108};

namespace {

constexpr UINT conMenuHeadImage = 1917;
constexpr int conMenuListId = 1;

enum : uint16_t {
  MENU_FILES = 29,
  MENU_ADDMARK = 30,
  MENU_DELMARKS = 31,
  MENU_MARKLIST = 32,
  MENU_SEEK = 33,
  MENU_AUTOTIME = 34,
  MENU_FONT = 35,
  MENU_COLOR = 36,
  MENU_TTS = 37,
  MENU_SPEAKER = 50,
  MENU_STYLE = 51,
  MENU_EFFECT = 52,
  MENU_PITCH = 53,
  MENU_SPEED = 54,
};

// A choice list: its first command and the rows' texts from first_text on (or listed).
constexpr CtrlMenuItem row(uint16_t id, uint32_t text) { return {0, text, id, 0, 0, nullptr}; }

// Command ids must stay consecutive, because the handler subtracts the first one to get the row.
constexpr CtrlMenuItem conAutoTimeList[] = {row(1004, 6),   row(1005, 185), row(1006, 186),
                                            row(1007, 187), row(1008, 188), row(1009, 189)};
constexpr CtrlMenuItem conFontList[] = {row(1022, 201), row(1023, 202), row(1024, 203), row(1025, 204),
                                        row(1026, 205), row(1027, 206), row(1028, 207)};
constexpr CtrlMenuItem conSpeakerList[] = {row(1050, 546), row(1051, 547), row(1052, 548), row(1053, 549),
                                           row(1054, 550)};
constexpr CtrlMenuItem conStyleList[] = {row(1060, 562), row(1061, 563), row(1062, 564)};
constexpr CtrlMenuItem conPitchList[] = {row(1080, 551), row(1081, 552), row(1082, 553), row(1083, 554),
                                         row(1084, 555), row(1085, 556), row(1086, 557), row(1087, 558),
                                         row(1088, 559), row(1089, 560), row(1090, 561)};
// Shares its row texts with the pitch list but has its own commands, which is how tts_choice tells
// the two apart.
constexpr CtrlMenuItem conSpeedList[] = {row(1091, 551), row(1092, 552), row(1093, 553), row(1094, 554),
                                         row(1095, 555), row(1096, 556), row(1097, 557), row(1098, 558),
                                         row(1099, 559), row(1100, 560), row(1101, 561)};
// Kept with its commands; no row of the menu opens it.
[[maybe_unused]] constexpr CtrlMenuItem TTS_Voice_Effect[] = {row(1070, 538), row(1071, 539), row(1072, 540),
                                                              row(1073, 543), row(1074, 544), row(1075, 545),
                                                              row(1076, 538), row(1077, 539)};

// The row count is taken from the array itself, so it follows when rows are added. The entry keeps
// a pointer to the rows, so they must outlive it.
template <size_t N>
constexpr CtrlMenuItem level(uint32_t image, uint32_t text, uint16_t id, const CtrlMenuItem (&items)[N]) {
  return {image, text, id, (uint16_t)N, 0, items};
}

constexpr CtrlMenuItem TTS_Settings[] = {
    level(1903, 536, MENU_SPEAKER, conSpeakerList),
    level(1905, 537, MENU_STYLE, conStyleList),
    level(1906, 542, MENU_PITCH, conPitchList),
    level(1904, 541, MENU_SPEED, conSpeedList),
};

constexpr CtrlMenuItem conffr_mitemsSettings[] = {
    {1888, 160, MENU_FILES, 0, 0, nullptr},
    {1893, 155, MENU_ADDMARK, 0, 0, nullptr},
    {1891, 157, MENU_DELMARKS, 0, 0, nullptr},
    {1892, 156, MENU_MARKLIST, 0, 0, nullptr},
    {1907, 154, MENU_SEEK, 0, 0, nullptr},
    level(1890, 161, MENU_AUTOTIME, conAutoTimeList),
    level(1897, 162, MENU_FONT, conFontList),
    level(1912, 535, MENU_TTS, TTS_Settings),
    {1894, 163, MENU_COLOR, 0, 0, nullptr},
};
// A single head entry whose sublist is the whole settings menu.
constexpr CtrlMenuItem conffr_mitemsSettingsHead[] = {level(conMenuHeadImage, 0, 0, conffr_mitemsSettings)};

// A read-aloud choice list: where its setting lives and its first command.
struct TtsChoice {
  uint16_t popup;
  // Both ends belong to the range. The field stores the row counted from 0, not the command: 1083
  // in the pitch list is stored as 3.
  UINT first, last;
  uint32_t Ebook_SaveFile::*field;
};
// The ranges may not overlap, since tts_choice takes the first that fits, and each must agree with
// its list above.
constexpr TtsChoice conTtsChoices[] = {
    {MENU_SPEAKER, 1050, 1054, &Ebook_SaveFile::speaker}, {MENU_STYLE, 1060, 1062, &Ebook_SaveFile::style},
    {MENU_EFFECT, 1070, 1077, &Ebook_SaveFile::effect},   {MENU_PITCH, 1080, 1090, &Ebook_SaveFile::pitch},
    {MENU_SPEED, 1091, 1101, &Ebook_SaveFile::speed},
};


// The check mark on one row of the open list, taken from every other.
void mark_row(HWND menu, int row) {
  HWND list = GetDlgItem(menu, conMenuListId);
  if (!list) return;
  LVITEMW st{};
  // The state is 0 under the mark's mask and the item index is -1, meaning all rows, so this
  // clears the marks. It has to come before the new mark is set, or it would wipe that one too.
  st.stateMask = LVIS_MARKED;
  SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&st);
  st.state = LVIS_MARKED;
  SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&st);
  InvalidateRect(list, nullptr, FALSE);
}

// Sent rather than posted, so the main window has finished the command when this returns.
void to_main(UINT command, LPARAM lParam = 0) { SendMessageW(g_hParent, WM_COMMAND, command, lParam); }

bool tts_choice(HWND menu, UINT command) {
  for (const TtsChoice& c : conTtsChoices) {
    if (command < c.first || command > c.last) continue;
    // Stored before the command goes out, so whoever handles it can already read the new setting.
    g_SaveFile.*c.field = command - c.first;
    mark_row(menu, (int)(command - c.first));
    if (c.popup == MENU_EFFECT) Ebookctl_TTSsetting(nullptr, (int)command);
    else to_main(EBOOK_CMD_TTSSET, command);
    return true;
  }
  return false;
}

}  // namespace

// A value that is not in the table gives 0, the same as a match on the first entry, so an unknown
// setting shows the first row marked.
int ffr_GetIndexMenuTable(const uint32_t* table, int count, uint32_t value) {
  for (int i = 0; i < count; ++i)
    if (table[i] == value) return i;
  return 0;
}

void Ebookctl_ErroMgs(int code) {
  if (code == 1) Ebook_Messagebox(IDS_EBOOK_CANNOTOPEN, MB_ICONEXCLAMATION);
  else if (code == 2) Ebook_Messagebox(IDS_EBOOK_EMPTY, MB_ICONEXCLAMATION);
}

void Ebook_Messagebox(UINT text_id, UINT style) {
  char16_t text[129] = {};
  LoadStringW(g_instance, text_id, text, 128);
  MessageBoxW(0, text, u"", style);
}

void Ebook_closemenu() {
  // Posted, so the menu closes only after the handler now running has returned. IsWindow guards
  // against a handle whose window has already gone.
  if (g_hMenuHwnd && IsWindow(g_hMenuHwnd)) PostMessageW(g_hMenuHwnd, WM_CLOSE, 0, 0);
}

LRESULT Ebook_SettingsCommand(HWND menu, UINT command, const CtrlMenuItem*) {
  // Remembered before anything else, because the choices below, and the dialogs they open, may
  // call Ebook_closemenu.
  g_hMenuHwnd = menu;
  switch (command) {
    case MENU_FILES:
      Ebook_closemenu();
      // Posted behind the menu's own WM_CLOSE, not sent, so the reader does not leave the book
      // while still inside this menu callback.
      PostMessageW(g_hParent, WM_COMMAND, EBOOK_CMD_BACK, 0);
      return 0;
    case MENU_ADDMARK:
      to_main(EBOOK_CMD_ADDMARK);
      return 0;
    case MENU_DELMARKS:
      to_main(EBOOK_CMD_DELMARKS);
      return 0;
    case MENU_MARKLIST:
      // With no bookmarks a message takes the place of an empty list.
      if (BookMark_GetBkMarkNum(&g_SaveFile) == 0) Ebook_Messagebox(IDS_EBOOK_NOMARKS, MB_ICONHAND);
      else ShowBookMarkMenu(g_hParent, &g_SaveFile);
      return 0;
    case MENU_SEEK:
      ShowSeekPageWindow(menu);
      return 0;
    case MENU_COLOR:
      ShowSetcolorWindow(g_hParent, &g_SaveFile);
      return 0;
    case EBOOK_CMD_REARM:
      to_main(EBOOK_CMD_REARM);
      return 0;
    default:
      break;
  }
  if (command >= 1004 && command <= 1009) {
    // Command 1006 is row 2 and stores 15. Nothing is sent to the main window here, as
    // Ebook_showmenu rearms the page timer once the menu has closed.
    g_SaveFile.autotime = AutoTime[command - 1004];
    mark_row(menu, (int)(command - 1004));
  } else if (command >= 1022 && command <= 1028) {
    g_SaveFile.font = FontSize[command - 1022];
    mark_row(menu, (int)(command - 1022));
    // Unlike the page time, a new font is passed on at once, while the menu is still open.
    to_main(EBOOK_CMD_FONT);
  } else {
    // A command outside the read-aloud ranges is dropped without effect.
    tts_choice(menu, command);
  }
  return 0;
}

LRESULT Ebook_SettingsPopup(HWND menu, UINT popup, const CtrlMenuItem*) {
  g_hMenuHwnd = menu;
  // Page time and font are stored as values, so their row is looked up in the table; the
  // read-aloud settings below already hold row numbers.
  if (popup == MENU_AUTOTIME) mark_row(menu, ffr_GetIndexMenuTable(AutoTime, 6, g_SaveFile.autotime));
  else if (popup == MENU_FONT) mark_row(menu, ffr_GetIndexMenuTable(FontSize, 7, g_SaveFile.font));
  for (const TtsChoice& c : conTtsChoices)
    if (c.popup == popup) mark_row(menu, (int)(g_SaveFile.*c.field));
  return 0;
}

void Ebook_showmenu(HWND hwnd) {
  CtrlMenuParams params{};
  params.instance = g_instance;
  params.button[0].iBitmap = (int)IDB_EBOOK_DLGBACK;
  params.command = Ebook_SettingsCommand;
  params.popup = Ebook_SettingsPopup;
  params.other = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
  params.list_image[0] = params.list_image[1] = IDB_EBOOK_LISTROW;
  CtrlMenuState* menu = ctrlCreateMenu(hwnd, conffr_mitemsSettingsHead, 1, &params);
  // The toolbar's parent is the menu's window. It is noted before the menu is shown, so a close
  // request can find it from the start.
  g_hMenuHwnd = menu ? GetParent(ctrlGetMenuToolbar(menu)) : 0;
  TrackPopupMenu(menu, 0, 0, 0, 0, 0, 0);
  ctrlDestroyMenu(menu);
  // Cleared once the menu is destroyed, which makes a later Ebook_closemenu do nothing.
  g_hMenuHwnd = 0;
  // The menu closed: the page timer runs again.
  to_main(EBOOK_CMD_REARM);
  // Gives the keyboard back to the reader's window, whose procedure handles the page and volume
  // keys.
  SetFocus(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
}
