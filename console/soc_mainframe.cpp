/*
 * Runs a console's main loop and empties the message queues when it is over. The loop goes round
 * while one atomic flag is 1; the flag starts at 0, so SOC_Init_Frame must come first or the loop
 * returns at once. A step inside the loop can end it by clearing the flag, and the pass under way
 * still finishes.
 */
#include "soc_mainframe.h"

#include <atomic>
#include <cstdio>

#include "soc_cmd.h"
#include "soc_message.h"
#include "soc_timer.h"
#include "sys/soc_mem.h"

namespace {

std::atomic<int> g_frame_running{0};

void drain(SOC_Message_Queue* queue) {
  while (SOC_Message* m = SOC_Get_Message(queue)) {
    // A command's payload that the message does not own would have gone back as the reply.
    if (m->owns != 1 && m->length > 0) SOC_free(m->payload);
    SOC_Delete_Message(m);
  }
}

}  // namespace

void SOC_Init_Frame() { g_frame_running.store(1); }
void SOC_Exit_Frame() { g_frame_running.store(0); }
bool SOC_Frame_Running() { return g_frame_running.load() == 1; }

void SOC_Frame_Loop(void (*process_step)(), void (*hotplug_step)()) {
  while (SOC_Frame_Running()) {
    soc_timer_process();
    process_step();
    if (hotplug_step) hotplug_step();
  }
}

bool SOC_Frame_Take_Message(int opcode, void (*handler)(SOC_Message*)) {
  if (SOC_Get_Process_Message_Count() <= 0) return false;
  SOC_Message* m = SOC_Get_Process_Message();
  if (!m) return false;
  if (m->opcode == opcode) {
    handler(m);
  } else {
    // SOC_Delete_Message frees only an owned payload, so a dropped message's unowned one is freed
    // here first.
    if (m->owns != 1 && m->length > 0) SOC_free(m->payload);
    SOC_Delete_Message(m);
  }
  return true;
}

void SOC_Frame_Drain_Queues() {
  drain(SOC_Get_Process_Message_Queue());
  drain(SOC_Get_UI_Message_Queue());
}

void SOC_Parsing_PreCMD() {}
void timer_video_cb() { printf("TEST TIMER VIDEO TEST GOGO\n"); }
