/*
 * Supplies the video console's init, process step and end, which SOC_Frame_Console_Main runs in
 * that order. Init ends with the decoder, and the end begins with it, before the queues, HDMI and
 * timers go. The device-check timer's id is kept between the two.
 */
#include "soc_mainframe_video.h"

#include <unistd.h>

#include <cstdio>

#include "hdmi_output.h"
#include "soc_cmd.h"
#include "soc_cui_hotplug.h"
#include "soc_mainframe.h"
#include "soc_mainframe_start.h"
#include "soc_message.h"
#include "soc_timer.h"
#include "soc_ui.h"
#include "soc_ui_video_dec.h"
#include "soc_video_dec.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_process.h"
#include "sys/sys_device.h"
#include "sys/sys_volume.h"

namespace {

constexpr uint32_t conDeviceCheckMs = 2000;
int g_device_timer = -1;

void exit_cmd() { SOC_Video_Dec_Exit_CMD(); }

constexpr soc_cui_hotplug_hooks conHotplug = {SOC_UI_Video_Dec_Exit, "SOC_Video_Dec_Exit_CMD", exit_cmd, true,
                                              nullptr};

}  // namespace

void SOC_Init_Soft() {
  SOC_Init_Frame();
  SOC_Init_Clock();
  hdmi_init();
  soc_timer_init();
  SOC_Device_Init();
  g_device_timer = soc_timer_create();
  // Checked once directly, because the timer's first call comes only after its period.
  SOC_Device_Checking();
  soc_timer_settime(1, conDeviceCheckMs, g_device_timer, SOC_Device_Checking);
  SOC_Volume_Init();
  SOC_Init_Message_Queue();
  SOC_Init_CMD();
  SOC_Frame_Hotplug_Start(&conHotplug);
  SOC_Set_Video_Dec_Opcode(0);
  SOC_Video_Dec_Init();
}

void SOC_Process() {
  // A handled message returns at once without the sleep, so waiting messages go ahead of HDMI
  // changes.
  if (SOC_Frame_Take_Message(SOC_OPCODE_VIDEO_DEC, SOC_Video_Dec_Process)) return;
  if (hdmi_is_need_action()) {
    printf("hdmi detect\n");
    if (hdmi_get_state()) {
      hdmi_cable_in_function();
    } else {
      hdmi_cable_out_function();
    }
  }
  usleep(1);
}

void SOC_Exit_Process() {
  SOC_Video_Dec_Deinit();
  // Read before the hot-plug handler is taken down below; the value is needed after that.
  const int event = soc_hotplug_interrupt_get_EventValue();
  SOC_UI_Delete();
  SOC_Frame_Drain_Queues();
  hdmi_deinit();
  soc_timer_destroy(g_device_timer);
  g_device_timer = -1;
  SOC_Device_Init();
  soc_timer_deinit();
  soc_hotplug_interrupt_process_deinit();
  // Comes last, when the console has let go of its resources; 0 means there is no event to follow
  // up.
  if (event != 0) soc_hotplug_interrupt_exit_process(event);
}

int SOC_Video_Console_Main(int argc, const char* const* argv) {
  return SOC_Frame_Console_Main(argc, argv, {SOC_UI_Video_Dec_Layer(), SOC_Init_Soft, SOC_Process, SOC_Exit_Process});
}
