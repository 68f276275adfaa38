#include "soc_mainframe_image.h"

#include <unistd.h>

#include <cstdio>

#include "hdmi_transmitter.h"
#include "lcdc_ctrl.h"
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

// A cable in: the transmitter at the sink's mode (the video server's rule), the LCD off while
// it runs; a cable out: the LCD on again. Then the picture stops for the HDMI set, which moves
// its frame to the mode's size and back.
void hdmi_action() {
  printf("hdmi detect\n");
  if (!hdmi_get_state()) {
    hdmi_transmitter_stop();
    tc_lcdc_set_lcdconoff("/dev/fb0", 1);
  } else if (hdmi_transmitter_start()) {
    tc_lcdc_set_lcdconoff("/dev/fb0", 0);
  }
  SOC_Image_Dec_StopInd_CMD(SOC_IMAGE_PENDING_HDMI_SET, nullptr);
}

void init_soft() {
  hdmi_init();
  soc_timer_init();
  SOC_Init_Message_Queue();
  SOC_Init_CMD();
  SOC_Frame_Hotplug_Start(&conHotplug);
  SOC_Set_Photo_Dec_Opcode(0);
  if (SOC_Image_Dec_Init() != 1) printf("image decoder init failed\n");
}

void process_step() {
  if (SOC_Frame_Take_Message(SOC_OPCODE_PHOTO_DEC, SOC_Image_Dec_Process)) return;
  if (hdmi_is_need_action()) hdmi_action();
  usleep(1);
}

void exit_process() {
  SOC_Image_Dec_Deinit();
  const int event = soc_hotplug_interrupt_get_EventValue();
  SOC_UI_Delete();
  SOC_Frame_Drain_Queues();
  hdmi_deinit();
  soc_timer_deinit();
  soc_hotplug_interrupt_process_deinit();
  if (event != 0) soc_hotplug_interrupt_exit_process(event);
}

}  // namespace

int SOC_Image_Console_Main(int argc, const char* const* argv) {
  return SOC_Frame_Console_Main(argc, argv, {SOC_UI_Image_Dec_Layer(), init_soft, process_step, exit_process});
}
