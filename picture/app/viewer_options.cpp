// The viewer's options menu (slide interval, wallpaper) and its options file.
#include <iterator>

#include "viewer.h"

namespace {

constexpr int conSlideRows = 3;

// The commands must stay consecutive and in the order of conSlideTimeOpTable, since OptionsCommand
// finds the row by subtraction: 502 - 500 is row 2, the third interval.
constexpr CtrlMenuItem con_mitemsSlide[conSlideRows] = {
    {IDB_MENU_SLIDE, IDS_SLIDE_2S, PICTURE_CMD_SLIDE_FIRST, 0, 0, nullptr},
    {IDB_MENU_SLIDE, IDS_SLIDE_5S, PICTURE_CMD_SLIDE_FIRST + 1, 0, 0, nullptr},
    {IDB_MENU_SLIDE, IDS_SLIDE_8S, PICTURE_CMD_SLIDE_FIRST + 2, 0, 0, nullptr},
};
constexpr CtrlMenuItem con_mitemsOptions[] = {
    {IDB_MENU_SLIDE, IDS_SLIDE_INTERVAL, PICTURE_MENU_SLIDE, conSlideRows, 0, con_mitemsSlide},
    {IDB_MENU_WALLPAPER, IDS_WALLPAPER, PICTURE_CMD_WALLPAPER, 0, 0, nullptr},
};
// The literal 2 is the number of entries in con_mitemsOptions and has to change with that table;
// no assertion checks it.
constexpr CtrlMenuItem con_mitemsHead = {IDB_MENU_SLIDE, 0, 1, 2, 0, con_mitemsOptions};
static_assert(std::size(conSlideTimeOpTable) == conSlideRows);

int interval_row() { return GetIndexMenuTable(g_PictureUI.slide.interval, conSlideTimeOpTable, conSlideRows); }

void mark_row(HWND menu, int row, bool marked) {
  LVITEMW item{};
  item.state = marked ? (UINT)LVIS_MARKED : 0u;
  // The mask limits the change to the mark, so the row's selection and focus stay as they are.
  item.stateMask = LVIS_MARKED;
  SendMessageW(GetDlgItem(menu, 1), LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

}  // namespace

void LoadOptions() {
  PictureOptions o{};
  picture_options_load(&o);
  g_PictureUI.slide.on = o.slide;
  g_PictureUI.slide.interval = o.slidetime;
}

void SaveOptions() {
  PictureOptions o{g_PictureUI.slide.on, g_PictureUI.slide.interval};
  picture_options_save(&o);
}

LRESULT OptionsPopup(HWND menu, UINT popup, const CtrlMenuItem*) {
  if (popup == PICTURE_MENU_SLIDE) mark_row(menu, interval_row(), true);
  return 0;
}

LRESULT OptionsCommand(HWND menu, UINT command, const CtrlMenuItem*) {
  if (command >= PICTURE_CMD_SLIDE_FIRST && command < PICTURE_CMD_SLIDE_FIRST + conSlideRows) {
    int row = (int)(command - PICTURE_CMD_SLIDE_FIRST);
    // The old mark has to go before the interval is overwritten, because interval_row works from
    // the stored interval.
    mark_row(menu, interval_row(), false);
    mark_row(menu, row, true);
    g_PictureUI.slide.interval = conSlideTimeOpTable[row];
  } else if (command == PICTURE_CMD_WALLPAPER) {
    SavePictureToWallpaper(menu);
  }
  return 0;
}

int Options(HWND window, HINSTANCE instance) {
  CtrlMenuParams params{};
  params.instance = instance;
  params.command = OptionsCommand;
  params.popup = OptionsPopup;
  CtrlMenuState* menu = ctrlCreateMenu(window, &con_mitemsHead, 1, &params);
  if (!menu) return 0;
  TrackPopupMenu(menu, 0, 0, 0, 0, 0, nullptr);
  ctrlDestroyMenu(menu);
  SetFocus(window);  // the keys come back to the viewer
  return 0;
}

void SavePictureToWallpaper(HWND) {
  const RenderPane& pane = g_PictureUI.pane;
  // Only a saved picture is confirmed; a failure is told in the log.
  if (!picture_wallpaper_save(pane.screen.w, pane.screen.h, render_shown_pane(&pane))) return;
  WCHAR text[PICTURE_STRING_MAX + 1] = {0};
  LoadStringW(g_PictureUI.hInstance, IDS_WALLPAPER_SET, text, PICTURE_STRING_MAX + 1);
  MessageBoxW(0, text, nullptr, 0x200000);
}
