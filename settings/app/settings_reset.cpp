// The factory reset: the other programs are closed and have ended (so none writes its options
// back), the options folder is emptied through the device shell, and the defaults reload.
#include <cstdlib>
#include <initializer_list>

#include "settings.h"
#include "soc_log.h"

void Recover(HINSTANCE instance) {
  WCHAR text[49] = {};
  LoadStringW(instance, 200, text, 49);
  if (MessageBoxW(0, text, 0, MB_YESNO) != IDYES) return;
  ExitOtherProcessWindows();
  for (const char* command : {"sync", "rm /nand1/settings/*", "sync"})
    if (system(command) != 0) SOC_WARN("failed: %s \n", command);
  LoadSessionOptions(0);
  SetTimingtaskStaus(ZAR_TASK_2, ZAR_TASK_RESTART);
}
