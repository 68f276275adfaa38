// The music player's printers: each text in its prefixed form.
#include "consel_debug.h"

#include "soc_log.h"

void xobj_debug_linux_tryerr(const char* text) { soc_log_error("xobj-debug error :%s \n", text); }

void xobj_debug_linux_trylog(const char* text) { soc_log_info("xobj-debug output info :%s \n", text); }
