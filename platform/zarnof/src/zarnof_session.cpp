// The user session: a program's entry in the process table, opened before WinMain.
#include "zarnof/zarnof_session.h"

#include <unistd.h>

#include <cstring>

#include "board/board.h"
#include "zarnof_text.h"
#include "zarnof_win.h"

namespace {

HINSTANCE g_instance = 0;

// The path the program is known by: its actual device path when it runs from the device's
// file system (a host path inside the root loses the root), else the name as given.
void program_path(const char* given, char* out, size_t size) {
  const char* root = board_root();
  size_t n = strlen(root);
  if (n && strncmp(given, root, n) == 0 && given[n] == '/') given += n;
  if (!zar_path_actual(given, out, size)) snprintf(out, size, "%s", given);
}

const char* base_name(const char* path) {
  const char* s = strrchr(path, '/');
  return s ? s + 1 : path;
}

}  // namespace

BOOL sysUserSessionLocalInit(const char* program_path_given) {
  if (!program_path_given) return FALSE;
  char path[ZAR_PATH_LEN];
  program_path(program_path_given, path, sizeof path);
  if (zar_knob_has("session_fail", base_name(path))) return FALSE;
  ZarLock s;
  if (!s) return FALSE;
  zar_reclaim_dead(s.get());
  pid_t me = getpid();
  ZarProcEntry* e = zar_proc_find(s.get(), me);
  if (!e) e = zar_proc_find(s.get(), 0);
  if (!e) return FALSE;
  memset(e, 0, sizeof *e);
  e->pid = me;
  e->start = zar_proc_start(me);
  e->session = 1;
  snprintf(e->path, sizeof e->path, "%s", path);
  g_instance = 0x00400000u + (HINSTANCE)(e - s->procs);
  return TRUE;
}

int sysUserSessionLocalClose(int code) {
  zar_drop_process_windows();
  ZarLock s;
  if (s) {
    pid_t me = getpid();
    for (int d = 0; d < ZAR_DEVICES; ++d)
      if (s->claims[d] == me) s->claims[d] = 0;
    if (ZarProcEntry* e = zar_proc_find(s.get(), me)) memset(e, 0, sizeof *e);
    if (s->foreground_pid == me) s->foreground_pid = 0;
  }
  return code;
}

HINSTANCE GetInstanceHandle() { return g_instance; }
