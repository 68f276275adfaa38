/*
 * Plugs the recorder into the shared console frame by passing it a UI layer and three functions
 * for start, step and end. The start sets up volume, queues, commands and hot plug before the
 * engine. A step ends at once when a message was taken; otherwise it may check free space and then
 * sleeps briefly.
 */
#include "soc_mainframe_record.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "soc_audio_enc_cmd.h"
#include "soc_audio_enc_parser.h"
#include "soc_audio_enc_ui.h"
#include "soc_cmd.h"
#include "soc_cui_hotplug.h"
#include "soc_encodeprocess.h"
#include "soc_mainframe.h"
#include "soc_mainframe_start.h"
#include "soc_message.h"
#include "soc_ui.h"
#include "sys/sys_volume.h"

namespace {

constexpr int64_t conSpaceCheckMs = 1000;  // the free-space look while recording

void exit_cmd() { SOC_Audio_Enc_Exit_CMD(); }

constexpr soc_cui_hotplug_hooks conHotplug = {SOC_UI_Audio_Enc_Exit, "SOC_Audio_Enc_Exit_CMD", exit_cmd, false,
                                              nullptr};

void ui_init() { SOC_UI_Audio_Enc_Init(); }
void ui_deinit() { SOC_UI_Audio_Enc_Deinit(); }

constexpr soc_ui_layer conLayer = {SOC_OPCODE_AUDIO_ENC, ui_init, ui_deinit, SOC_CUI_Audio_Enc_Parser,
                                   SOC_UI_Audio_Enc_Process};

// Monotonic time, so setting the wall clock cannot stretch or skip the interval.
int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int64_t g_last_space_check;

void init_soft() {
  SOC_Volume_Init();
  SOC_Init_Message_Queue();
  SOC_Init_CMD();
  SOC_Frame_Hotplug_Start(&conHotplug);
  SOC_Set_Audio_Enc_Opcode(0);
  if (SOC_Audio_Enc_Init() != 1) printf("recording engine init failed\n");
}

void process_step() {
  if (SOC_Frame_Take_Message(SOC_OPCODE_AUDIO_ENC, SOC_Audio_Enc_Process)) return;
  // Reached only when no message was taken, so 1000 ms is the least gap between checks, not a
  // fixed period.
  const int64_t now = now_ms();
  if (now - g_last_space_check >= conSpaceCheckMs) {
    g_last_space_check = now;
    SOC_Audio_Enc_Check_Space();
  }
  usleep(1);
}

void exit_process() {
  SOC_Audio_Enc_Deinit();
  sync();
  // Read before the hot-plug teardown below and acted on last, once the engine, UI and queues are
  // done.
  const int event = soc_hotplug_interrupt_get_EventValue();
  SOC_UI_Delete();
  SOC_Frame_Drain_Queues();
  soc_hotplug_interrupt_process_deinit();
  if (event != 0) soc_hotplug_interrupt_exit_process(event);
}

}  // namespace

int SOC_Record_Console_Main(int argc, const char* const* argv) {
  return SOC_Frame_Console_Main(argc, argv, {&conLayer, init_soft, process_step, exit_process});
}
