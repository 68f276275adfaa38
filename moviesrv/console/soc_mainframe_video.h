// The video console's frame inside moviesrv: its start, its main loop's process step and its end.
#pragma once

// Clocks, HDMI, timers, device checks, volume, queues, hot plug and the decoder state record.
void SOC_Init_Soft();
// A process-queue message to the process layer, else the HDMI hot-plug follow-up.
void SOC_Process();
void SOC_Exit_Process();
// The console's entry: start, UI thread with the start commands from the arguments, main loop,
// end. The exit status (0; 1 when the start commands do not fit).
int SOC_Video_Console_Main(int argc, const char* const* argv);
