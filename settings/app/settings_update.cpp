// The software update: the pack "D:\PV-K20.pak" is checked (magic, version, battery, digest)
// and the device reboots into the updater.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "pack_check.h"
#include "settings.h"
#include "soc_log.h"

namespace {

constexpr int conTextMax = 49;

void notice(HINSTANCE instance, UINT id) {
  WCHAR text[conTextMax] = {};
  LoadStringW(instance, id, text, conTextMax);
  MessageBoxW(0, text, 0, MB_OK);
}

// Joins src at the end of dst (capacity units with the terminator), cut to fit.
void append(WCHAR* dst, size_t capacity, const char16_t* src) {
  size_t at = 0;
  while (at < capacity && dst[at]) ++at;
  while (*src && at + 1 < capacity) dst[at++] = *src++;
  if (at < capacity) dst[at] = 0;
}

void append_ascii(WCHAR* dst, size_t capacity, const char* src) {
  char16_t wide[16] = {};
  for (size_t i = 0; src[i] && i + 1 < std::size(wide); ++i) wide[i] = (char16_t)(unsigned char)src[i];
  append(dst, capacity, wide);
}

// Whether the pack is newer than the refused version.
bool offered(unsigned major, unsigned minor) {
  if (major != SETTINGS_PACK_REFUSED_MAJOR) return major > SETTINGS_PACK_REFUSED_MAJOR;
  return minor > SETTINGS_PACK_REFUSED_MINOR;
}

// The bar's reading; 0 without a bar (or with no battery), both refused.
constexpr UINT conBatteryAskMs = 1000;

int battery_mv() {
  HWND bar = FindWindowW(0, u"Notifybar");
  if (!bar) return 0;
  // A bar that is alive but never answers must not hold the menu: no answer reads as 0 (refused).
  DWORD_PTR answer = 0;
  int mv = SendMessageTimeoutW(bar, WM_GETBATTERYVOLTAGE, 0, 0, SMTO_ABORTIFHUNG, conBatteryAskMs, &answer)
               ? (int)answer
               : 0;
  soc_log_info("%s(%d) :", "Updater", __LINE__);
  soc_log_info("Voltage = %d \n", mv);
  return mv;
}

}  // namespace

DWORD Thread_CheckSoftwarePack(LPVOID record) {
  auto* check = (SettingsPackCheck*)record;
  check->result = 0;
  // The digest's place comes from the file's length, never from its content.
  if (fseeko(check->file, 0, SEEK_END) == 0) {
    off_t size = ftello(check->file);
    if (size >= (off_t)PACK_MIN_BYTES && pack_digest_ok(check->file, (uint64_t)size)) check->result = 1;
  }
  PostMessageW(check->busy, WM_CLOSE, 0, 0);
  return 0;
}

void Updater(HINSTANCE instance) {
  char path[780];
  FILE* file = nullptr;
  if (PathVirtualToActualA("D:\\PV-K20.pak", path, (int)sizeof path)) file = fopen(path, "rb");
  if (!file) {
    notice(instance, 306);
    return;
  }
  // A short header or a file without room for the digest is a bad pack.
  PackHeader header{};
  bool whole = fread(&header, 1, sizeof header, file) == sizeof header && fseeko(file, 0, SEEK_END) == 0 &&
               ftello(file) >= (off_t)PACK_MIN_BYTES;
  if (!whole || memcmp(header.magic, conPackMagic, sizeof conPackMagic) != 0) {
    fclose(file);
    notice(instance, 307);
    return;
  }
  if (!offered(header.major, header.minor)) {
    fclose(file);
    notice(instance, 305);
    return;
  }
  // String 304, " V", the version (the minor with at least two digits), a line feed, string 233.
  WCHAR text[2 * conTextMax + 12] = {};
  LoadStringW(instance, 304, text, conTextMax);
  char version[16];
  snprintf(version, sizeof version, " V%u.%02u\n", (unsigned)header.major, (unsigned)header.minor);
  append_ascii(text, std::size(text), version);
  WCHAR tail[conTextMax] = {};
  LoadStringW(instance, 233, tail, conTextMax);
  append(text, std::size(text), tail);
  if (MessageBoxW(0, text, 0, MB_YESNO) != IDYES) {
    fclose(file);
    return;
  }
  if (battery_mv() < SETTINGS_MIN_BATTERY_MV) {
    fclose(file);
    notice(instance, 308);
    return;
  }
  WCHAR busy_text[conTextMax] = {};
  LoadStringW(instance, 309, busy_text, conTextMax);
  SettingsPackCheck check{CreateBusyBox(0, busy_text, 0, 0), file, 0};
  HANDLE thread = CreateThread(nullptr, 0, Thread_CheckSoftwarePack, &check, 0, nullptr);
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  if (thread) {
    DoBusyBox(check.busy);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  fclose(file);
  if (check.result == 1) {
    ExitWindowsEx(EWX_ZAR_UPDATE, 0);
    return;
  }
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
  notice(instance, 307);
}
