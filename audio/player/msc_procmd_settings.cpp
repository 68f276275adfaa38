// The command layer's A-B points, volume, equaliser and favourites, and the file check of the
// play and browse dialogs.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "consel_favo.h"
#include "msc_playlist.h"
#include "msc_procmd.h"
#include "soc_log.h"
#include "zarnof/zarnof.h"

namespace {

// Passes A-B points, volume, equaliser settings and favourites on to the player, the system
// metrics and the favourites file. The player calls go through haudioctl, and favourites through
// the handle kept here, which lives from MSC_ProCmd_Init_Favor to MSC_ProCmd_Deinit_Favor. Setting
// the A point only stores it; setting B sends both to the player, so A has to be set first.
ConselFavo* hfavor = nullptr;

}  // namespace

void MSC_ProCmd_Set_AB_Start(int32_t ms) { MSC_AB_Info.a = ms; }

void MSC_ProCmd_Set_AB_End(int32_t ms) {
  MSC_AB_Info.b = ms;
  consel_audio_setab(haudioctl, MSC_AB_Info.a, MSC_AB_Info.b);
}

void MSC_ProCmd_Clear_AB() { consel_audio_clrab(haudioctl); }
int MSC_ProCmd_Process_AB() { return consel_audio_processab(haudioctl); }

void MSC_ProCmd_Set_Volume(int32_t volume) {
  SetSystemMetrics(SM_ZAR_VOLUME, volume);
  // Read after the volume is set, because the mixer gets the system's hardware level and not the 0
  // to 100 value.
  consel_audio_setvolumn(haudioctl, GetSystemMetrics(SM_ZAR_HWVOLUME));
}

void MSC_ProCmd_Set_EqMode(int32_t mode) {
  if (mode == 5) return;  // the user bands come with MSC_ProCmd_Set_UserEq
  consel_audio_seteqmode(haudioctl, mode, nullptr, 1);
}

void MSC_ProCmd_Set_UserEq(const int32_t bands[5]) {
  uint8_t bytes[SOC_AUDIO_USER_BANDS];
  char line[128] = "";
  for (int i = 0; i < SOC_AUDIO_USER_BANDS; ++i) {
    snprintf(line + strlen(line), sizeof line - strlen(line), "eq%d = %d ", i, int(bands[i]));
    // Only the low 8 bits are kept: 300 becomes 44.
    bytes[i] = uint8_t(bands[i]);
  }
  soc_log_info("%s\n", line);
  consel_audio_seteqmode(haudioctl, 5, bytes, 1);
}

int MSC_ProCmd_Get_EqMode() { return consel_audio_geteqmode(haudioctl, nullptr); }

void MSC_ProCmd_Init_Favor() {
  hfavor = consel_favo_open();
  consel_favo_play(hfavor, u"D:\\FAVO.BIN");
}

void MSC_ProCmd_Set_Favor(int32_t index) {
  const int32_t total = MSC_Playlist_Get_TotalNum();
  if (total <= 0 || index >= total) return;
  // A negative index means the current track; others count from 0 while the list counts from 1, so
  // 0 asks for track 1.
  const char16_t* path = MSC_Playlist_Get_PathFromIndex(index < 0 ? MSC_Playlist_Get_CurrentNum() : index + 1);
  if (path) consel_favo_addfile(hfavor, path, 1);
}

void MSC_ProCmd_Deinit_Favor() {
  consel_favo_close(hfavor);
  hfavor = nullptr;
}

int dlgGetFileNameIsExist(const char16_t* path) {
  char actual[CONSEL_AUDIO_PATH_SIZE];
  struct stat st;
  bool found = PathVirtualToActual(reinterpret_cast<LPCWSTR>(path), actual, sizeof actual) && stat(actual, &st) == 0;
  soc_log_info(found ? "%s is exit!\n" : "%s is not exit!\n", actual);
  return found ? 1 : 0;
}
