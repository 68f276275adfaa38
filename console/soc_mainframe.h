// The consoles' frame: the main loop's running flag and its passes over the software timers,
// the console's process step and the hot-plug events, and what is left in the queues at the end.
#pragma once

struct SOC_Frame {
  int running;  // 1 from the start until the exit command
};

void SOC_Init_Frame();
void SOC_Exit_Frame();
bool SOC_Frame_Running();
// While running: soc_timer_process, process_step, then the hot-plug event step (when given).
void SOC_Frame_Loop(void (*process_step)(), void (*hotplug_step)());
// One process step of a console: a process-queue message of opcode goes to handler (others are
// dropped); true when one was taken.
bool SOC_Frame_Take_Message(int opcode, void (*handler)(struct SOC_Message*));
// Frees the messages nobody will take any more (both queues), their payloads with them.
void SOC_Frame_Drain_Queues();
void SOC_Parsing_PreCMD();
void timer_video_cb();
