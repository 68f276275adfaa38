// The recorder console's frame: its start (volume, queues, hot plug, the engine), the main
// loop over the process queue and the hot-plug events, and its end.
#pragma once

// The console's entry: the arguments are the start commands ("rec -f/nand2/a.mp3 and info").
// 0 after "exit", 1 when a start command does not fit (nothing started).
int SOC_Record_Console_Main(int argc, const char* const* argv);
