// The picture console's frame: its start, the main loop over the timers, the process queue and
// the hot-plug events, and its end.
#pragma once

// The console's entry: the arguments are the start commands. 0 after "exit", 1 when a start
// command does not fit (nothing started).
int SOC_Image_Console_Main(int argc, const char* const* argv);
