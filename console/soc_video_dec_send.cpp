// Queuing of the video module's commands and replies.
#include "soc_video_dec_send.h"

int soc_video_send_command(int32_t type, int32_t owns, int32_t length, void* payload, SOC_Message_Callback done,
                           soc_wait wait) {
  if (length > 0 && !payload) return -1;
  SOC_Message* m = SOC_Set_Process_Message(type, SOC_MSG_COMMAND, owns, length, payload, done);
  if (!m) {
    SOC_free(payload);
    return -1;
  }
  bool freed_with_message = owns == 1 && length > 0;
  if (SOC_Put_Message(SOC_Get_Process_Message_Queue(), m) < 0) {
    if (!freed_with_message) SOC_free(payload);
    return -1;
  }
  if (wait == soc_wait::yes) tsem_down(SOC_Get_CMD()->semaphore);
  return 0;
}

int soc_video_send_reply(int32_t type, int32_t direction, void* payload, int32_t length, tsem_t* raise) {
  int r = -1;
  SOC_Message* m = SOC_Set_UI_Message(type, direction, 1, payload ? length : 0, payload, nullptr);
  if (m) {
    r = SOC_Put_Message(SOC_Get_UI_Message_Queue(), m) < 0 ? -1 : 0;
  } else {
    SOC_free(payload);
  }
  // The waiter resumes even when the reply was refused, so the UI thread never hangs.
  if (raise) tsem_up(raise);
  return r;
}
