// Metrics, timing tasks, device claims, language and power, kept in the shared state; the
// values the settings program changes persist in a file under /nand1/settings/.
#include "zarnof/zarnof_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zarnof/zarnof_window.h"
#include "zarnof_state.h"

namespace {

// Reads and changes the device-wide settings held in the shared state. Setters work under ZarLock,
// and a changed value that persists is written to the options file before the lock is released, so
// saves by different processes do not mix. options_load brings the values back, both when the
// state is first laid out and on LoadSessionOptions. Device claims are not saved; they are tied to
// the holder's pid and start time.
constexpr int conPersistedMetrics[] = {91, 92, 110, 111, 112, 113};
constexpr int conDefaultElapse[ZAR_TASKS] = {300000, 30000, -1, -1, -1, -1};
constexpr const char* conOptionsFile = "nand1/settings/zarnof.ini";

int hw_volume(int volume) {
  if (volume < 0) volume = 0;
  if (volume > 100) volume = 100;
  // Scales 0..100 to 0..126, with the added 50 rounding to the nearest step: 50 gives 63 and 33
  // gives 42.
  return (volume * 126 + 50) / 100;
}

bool valid_task(int task) { return task >= 0 && task < ZAR_TASKS; }

// Under the lock: the persisted values from the options file over the defaults.
void options_load(ZarState* s) {
  // Defaults go in first, so on a reload a key that the file lacks falls back to its default
  // instead of keeping its current value.
  for (int i = 0; i < ZAR_TASKS; ++i) s->tasks[i].elapse = conDefaultElapse[i];
  s->metrics[91] = 40;
  s->metrics[92] = 0;
  s->metrics[110] = 0;
  s->metrics[111] = 0;
  s->metrics[112] = 104;
  s->metrics[113] = 0;
  s->lang = 0;
  char path[512];
  if (zar_root_file(conOptionsFile, path, sizeof path) != 0) return;
  FILE* f = fopen(path, "r");
  if (!f) return;
  char line[128];
  int k, v;
  while (fgets(line, sizeof line, f)) {
    if (sscanf(line, "metric%d=%d", &k, &v) == 2) {
      // Only listed indexes are accepted, which also keeps a number from the file from indexing
      // outside metrics.
      for (int m : conPersistedMetrics)
        if (m == k) s->metrics[k] = v;
    } else if (sscanf(line, "elapse%d=%d", &k, &v) == 2 && valid_task(k)) {
      s->tasks[k].elapse = v;
    } else if (sscanf(line, "lang=%d", &v) == 1) {
      s->lang = v;
    }
  }
  fclose(f);
}

// Under the lock: writes the persisted values (a new file replaces the old one whole).
void options_save(ZarState* s) {
  char path[512], tmp[520];
  if (zar_root_file(conOptionsFile, path, sizeof path) != 0) return;
  // zar_root_file always puts a slash in the path, so one is found. Cutting there leaves the
  // folder name for mkdir, which creates that last level only.
  char* slash = strrchr(path, '/');
  *slash = 0;
  mkdir(path, 0755);  // the settings folder may be gone (a factory reset empties it)
  *slash = '/';
  // The temporary file sits in the same folder, so the rename stays within one file system and
  // readers see either the old file or the new one.
  snprintf(tmp, sizeof tmp, "%s.%d", path, (int)getpid());
  FILE* f = fopen(tmp, "w");
  if (!f) return;
  for (int m : conPersistedMetrics) fprintf(f, "metric%d=%d\n", m, s->metrics[m]);
  for (int i = 0; i < ZAR_TASKS; ++i) fprintf(f, "elapse%d=%d\n", i, s->tasks[i].elapse);
  fprintf(f, "lang=%d\n", s->lang);
  // fclose flushes the buffered text, so a failure there leaves the old options file in place.
  if (fclose(f) == 0) rename(tmp, path);
}

bool persisted(int index) {
  for (int m : conPersistedMetrics)
    if (m == index) return true;
  return false;
}

}  // namespace

// Called from state_init while the state file is locked and g_state is still unset, so it must
// work through s alone.
void zar_system_defaults(ZarState* s) {
  s->metrics[SM_ZAR_VOLUME] = 50;
  s->metrics[SM_ZAR_HWVOLUME] = hw_volume(50);
  options_load(s);
}

int GetSystemMetrics(int index) {
  ZarState* s = zar_state();
  if (!s || index < 0 || index >= ZAR_METRICS) return 0;
  return __atomic_load_n(&s->metrics[index], __ATOMIC_ACQUIRE);
}

// Returns the previous value; 0 may therefore be an old value or a refused call.
int SetSystemMetrics(int index, int value) {
  ZarLock s;
  if (!s || index < 0 || index >= ZAR_METRICS) return 0;
  int old = s->metrics[index];
  __atomic_store_n(&s->metrics[index], value, __ATOMIC_RELEASE);
  // The hardware level is derived from the volume and must change with it: 80 is stored next to
  // 101.
  if (index == SM_ZAR_VOLUME) __atomic_store_n(&s->metrics[SM_ZAR_HWVOLUME], hw_volume(value), __ATOMIC_RELEASE);
  if (persisted(index) && old != value) options_save(s.get());
  return old;
}

BOOL SetTimingtaskStaus(int task, int state) {
  ZarLock s;
  if (!s || !valid_task(task)) return FALSE;
  s->tasks[task].state = state;
  // Can be called with the lock held because zar_now_ms() does not take it.
  if (state == ZAR_TASK_RESTART) s->task_from[task] = zar_now_ms();  // counts from the restart
  return TRUE;
}

int GetTimingtaskStaus(int task) {
  ZarLock s;
  return s && valid_task(task) ? s->tasks[task].state : 0;
}

BOOL SetTimingtaskElapse(int task, int ms) {
  ZarLock s;
  if (!s || !valid_task(task)) return FALSE;
  // An unchanged value skips rewriting the file.
  if (s->tasks[task].elapse != ms) {
    s->tasks[task].elapse = ms;
    options_save(s.get());
  }
  return TRUE;
}

int GetTimingtaskElapse(int task) {
  ZarLock s;
  return s && valid_task(task) ? s->tasks[task].elapse : -1;
}

// Returns 0 when the claim is granted, the holder's pid when another live process has the device,
// and 0xFFFFFFFF for a bad index or no state. Claims are not counted: asking again succeeds, and
// one ReleaseDevice ends them.
DWORD RequestDevice(int device) {
  ZarLock s;
  if (!s || device < 0 || device >= ZAR_DEVICES) return 0xFFFFFFFFu;
  pid_t me = getpid();
  int32_t holder = s->claims[device];
  // A reused pid has a different start time, so it does not keep the dead holder's claim going.
  if (holder && holder != me && !zar_proc_alive(holder, s->claim_start[device])) holder = 0;
  if (holder && holder != me) return (DWORD)holder;
  s->claims[device] = me;
  s->claim_start[device] = zar_proc_start(me);
  return 0;
}

BOOL ReleaseDevice(int device) {
  ZarLock s;
  // Only the process holding the claim can give it up.
  if (!s || device < 0 || device >= ZAR_DEVICES || s->claims[device] != getpid()) return FALSE;
  s->claims[device] = 0;
  return TRUE;
}

LANGID GetSystemDefaultLangID() {
  ZarState* s = zar_state();
  return s ? (LANGID)s->lang : 0;
}

BOOL SetSystemDefaultLangID(LANGID lang) {
  ZarLock s;
  if (!s) return FALSE;
  if (s->lang != lang) {
    s->lang = lang;
    options_save(s.get());
  }
  return TRUE;
}

BOOL LoadSessionOptions(int) {
  ZarLock s;
  if (!s) return FALSE;
  options_load(s.get());
  return TRUE;
}

BOOL TouchscreenIsCalibrated() { return zar_knob("touch_calibrated", 1) != 0; }
BOOL IsKeyboardLocked() { return zar_knob("keyboard_locked", 0) != 0; }
DWORD GetSystemPowerState() { return (DWORD)zar_knob("power_state", 0); }

// Keeps the low 32 bits, so the count wraps: 4294967301 ms reads as 5.
DWORD GetTickCount() { return (DWORD)(uint64_t)zar_now_ms(); }
DWORD GetCurrentProcessId() { return (DWORD)getpid(); }
HANDLE GetCurrentProcess() { return 0xFFFFFFFFu; }  // the pseudo handle, as Win32
BOOL SetPriorityClass(HANDLE, DWORD) { return TRUE; }
HANDLE GetCurrentThread() { return 0xFFFFFFFEu; }  // the pseudo handle, as Win32
BOOL SetThreadPriority(HANDLE, int) { return TRUE; }
