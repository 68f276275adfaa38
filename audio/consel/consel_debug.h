// The two debug printers of the consel_ modules. Each program links one variant
// (audio_consel_print_audio or audio_consel_print_reader); the texts begin with the function's
// name and a colon.
#pragma once

void xobj_debug_linux_tryerr(const char* text);
void xobj_debug_linux_trylog(const char* text);
