#include "soc_mainframe_image.h"

#include <unistd.h>

#include <cstdio>

#include "soc_cmd.h"
#include "soc_cui_hotplug.h"
#include "soc_image_dec_cmd.h"
#include "soc_imageprocess.h"
#include "soc_mainframe.h"
#include "soc_mainframe_start.h"
#include "soc_message.h"
#include "soc_timer.h"
#include "soc_ui.h"
#include "soc_ui_image_dec.h"

namespace {

void exit_cmd() { SOC_Image_Dec_Exit_CMD(); }

constexpr soc_cui_hotplug_hooks conHotplug = {SOC_UI_Image_Dec_Exit, "SOC_Image_Dec_Exit_CMD", exit_cmd, true, nullptr};

void init_soft() {
  SOC_Init_Frame();
  soc_timer_init();
  SOC_Init_Message_Queue();
  SOC_Init_CMD();
  soc_cui_hotplug_bind(&conHotplug);
  soc_hotplug_interrupt_process_init();
  soc_hotplug_device_init();
  soc_hotplug_interrupt_execute_trigger();
  SOC_Set_Photo_Dec_Opcode(0);
  if (SOC_Image_Dec_Init() != 1) printf("image decoder init failed\n");
}

void process_step() {
  if (SOC_Frame_Take_Message(SOC_OPCODE_PHOTO_DEC, SOC_Image_Dec_Process)) return;
  usleep(1);
}

void exit_process() {
  SOC_Image_Dec_Deinit();
  const int event = soc_hotplug_interrupt_get_EventValue();
  SOC_UI_Delete();
  SOC_Frame_Drain_Queues();
  soc_timer_deinit();
  soc_hotplug_interrupt_process_deinit();
  if (event != 0) soc_hotplug_interrupt_exit_process(event);
}

}  // namespace

int SOC_Image_Console_Main(int argc, const char* const* argv) {
  SOC_Start_Commands start{};
  if (SOC_Frame_Start_Commands(argc, argv, &start) != 0) {
    printf("start commands too long\n");
    return 1;
  }
  init_soft();
  if (SOC_UI_Create(SOC_UI_Image_Dec_Layer(), start.first, start.second) != 1) SOC_Exit_Frame();
  SOC_Frame_Loop(process_step, soc_hotplug_interrupt_event_process);
  exit_process();
  return 0;
}
