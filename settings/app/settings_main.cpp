// The program's start: the menu runs until the user backs out of its top level.
#include "entry.h"
#include "settings.h"


int WinMain(HINSTANCE instance, HINSTANCE, char*, int) {
  g_hSettingsInst = instance;
  CtrlMenuParams params{};
  params.instance = instance;
  params.command = SettingsCommand;
  params.popup = SettingsPopup;
  params.other = SettingUnknown;
  CtrlMenuState* menu = ctrlCreateMenu(0, conmitemsSettingsHead, 1, &params);
  TrackPopupMenu(menu, 0, 0, 0, 0, 0, 0);
  return ctrlDestroyMenu(menu);
}
