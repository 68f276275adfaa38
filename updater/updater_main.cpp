// The updater's entry: updater PACK LANGUAGE. Whatever happens, the device powers off.
#include <cstdlib>

#include "soc_log.h"
#include "updater.h"

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) SOC_LOG("%s \n", argv[i]);
  Sleep(2000);
  HANDLE animation = 0;
  if (argc < 3) {
    soc_log_info("no pak file \n");
  } else {
    g_iLanguage = atoi(argv[2]);
    DWORD id = 0;
    animation = CreateThread(nullptr, 0, Thread_Animate, nullptr, 0, &id);
    while (animation && !g_bThreadAnimateReady) Sleep(1);
    g_bUpdateFailed = DecodePack(argv[1]) == 0;
    g_bUpdated = true;
  }
  Sleep(2000);
  if (animation) {
    WaitForSingleObject(animation, INFINITE);  // its last pan, to the finished or failed screen
    CloseHandle(animation);
  }
  fflush(stdout);  // the power-off ends the process without flushing
  system("poweroff");
  return 0;
}
