// The entry glue of the window programs.
#include "entry.h"

#include <cstdio>
#include <cstring>

#include "zarnof/zarnof_session.h"

char g_szCmdline[ENTRY_CMDLINE_SIZE];
static_assert(sizeof g_szCmdline == 1036);

int entry_main(int argc, char** argv) {
  if (!sysUserSessionLocalInit(argc > 0 ? argv[0] : "")) {
    printf("%s(%d) : error : ", "main", __LINE__);
    printf("sysUserSessionLocalInit failed \n");
    return 0;
  }
  // The length is known before anything is written, so a refused line leaves the buffer alone.
  size_t len = 1;
  for (int i = 1; i < argc; ++i) len += strlen(argv[i]) + (i > 1 ? 1 : 0);
  if (len > (size_t)ENTRY_CMDLINE_SIZE) {
    printf("%s(%d) : error : ", "main", __LINE__);
    printf("Command-line number greater than %d characters \n", ENTRY_CMDLINE_SIZE);
    return 0;
  }
  char* p = g_szCmdline;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) *p++ = ' ';
    size_t n = strlen(argv[i]);
    memcpy(p, argv[i], n);
    p += n;
  }
  *p = 0;
  int result = WinMain(GetInstanceHandle(), 0, g_szCmdline, 1);
  return sysUserSessionLocalClose(result);
}
