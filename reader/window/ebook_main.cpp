// The reader's start: the window, then the book named on the command line or the file dialog,
// and the message loop.
#include <cstdio>

#include "entry.h"
#include "ebook_window.h"
#include "soc_ui_window.h"

int WinMain(HINSTANCE instance, HINSTANCE, char* cmdline, int) {
  printf("%s(%d) :", "main", __LINE__);
  printf("g_szCmdline=%s*\n", cmdline ? cmdline : "");
  g_instance = instance;
  if (!Ebookctl_RegisterClass(instance)) return 0;
  HWND main = Ebookctl_CreateMain(instance);
  Ebook_Window* w = main ? Ebookctl_record(main) : nullptr;
  if (!w) return 0;

  // The line reaches the dialog's path lookup only, never a shell; a path that does not fit
  // the book path is refused whole.
  char16_t line[ENTRY_CMDLINE_SIZE] = {};
  if (!cmdline || MultiByteToWideChar(CP_UTF8, 0, cmdline, -1, line, ENTRY_CMDLINE_SIZE) <= 0) line[0] = 0;
  bool fits = lstrlenW(line) < conEbookPathUnits;
  if (fits && line[0] && GetOpenFileNameByFilePath(line, &w->ofn)) {
    w->nofile = 0;
    PostMessageW(main, WM_COMMAND, EBOOK_CMD_OPEN, 0);
  } else {
    w->nofile = 1;
    w->bookpath[0] = 0;
    PostMessageW(main, WM_COMMAND, EBOOK_CMD_EXPLORE, 0);
  }
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  return soc_ui_message_loop();
}
