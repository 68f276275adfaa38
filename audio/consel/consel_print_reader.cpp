// The e-book reader's printers: each text unchanged.
#include "consel_debug.h"

#include "soc_log.h"

void xobj_debug_linux_tryerr(const char* text) { soc_log_error("%s", text); }

void xobj_debug_linux_trylog(const char* text) { soc_log_info("%s", text); }
