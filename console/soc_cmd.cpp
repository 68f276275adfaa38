// The command context and the module opcode setters.
#include "soc_cmd.h"

#include <atomic>

#include "sys/soc_mem.h"

namespace {

Soc_Cmd g_cmd;
// Set by the main loop, read by the UI thread while it builds messages.
std::atomic<int32_t> g_opcode;

int set_opcode(int32_t opcode) {
  g_opcode.store(opcode);
  g_cmd.opcode = opcode;
  return opcode;
}

SOC_Message* build(int32_t type, int32_t direction, int32_t owns, int32_t length, void* payload,
                   SOC_Message_Callback callback) {
  SOC_Message* m = SOC_Creat_Message();
  if (!m) return nullptr;
  *m = SOC_Message{g_opcode.load(), type, direction, owns, length, payload, callback};
  return m;
}

}  // namespace

int SOC_Init_CMD() {
  set_opcode(0);
  g_cmd.ui_queue = SOC_Get_UI_Message_Queue();
  g_cmd.process_queue = SOC_Get_Process_Message_Queue();
  g_cmd.semaphore = static_cast<tsem_t*>(SOC_malloc(sizeof(tsem_t)));
  if (!g_cmd.semaphore) return -1;
  tsem_init(g_cmd.semaphore, 0);
  return 0;
}

void SOC_Deinit_CMD() {
  if (g_cmd.semaphore) {
    tsem_deinit(g_cmd.semaphore);
    SOC_free(g_cmd.semaphore);
  }
  set_opcode(0);
  g_cmd = Soc_Cmd{};
}

Soc_Cmd* SOC_Get_CMD() { return &g_cmd; }

int SOC_Set_Audio_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_AUDIO_DEC); }
int SOC_Set_Audio_Enc_Opcode(int) { return set_opcode(SOC_OPCODE_AUDIO_ENC); }
int SOC_Set_Video_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_VIDEO_DEC); }
int SOC_Set_Photo_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_PHOTO_DEC); }
int SOC_Set_Isdbt_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_ISDBT_DEC); }
int SOC_Set_Dvbt_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_DVBT_DEC); }
int SOC_Set_Tdmb_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_TDMB_DEC); }
int SOC_Set_DVD_Dec_Opcode(int) { return set_opcode(SOC_OPCODE_DVD_DEC); }
int SOC_Set_Camera_App_Opcode(int) { return set_opcode(SOC_OPCODE_CAMERA_APP); }
int SOC_Get_Opcode() { return g_opcode.load(); }

int SOC_Get_UI_Message_Count() { return SOC_Get_Message_Count(SOC_Get_UI_Message_Queue()); }
int SOC_Get_Process_Message_Count() { return SOC_Get_Message_Count(SOC_Get_Process_Message_Queue()); }
SOC_Message* SOC_Get_UI_Message() { return SOC_Get_Message(SOC_Get_UI_Message_Queue()); }
SOC_Message* SOC_Get_Process_Message() { return SOC_Get_Message(SOC_Get_Process_Message_Queue()); }

SOC_Message* SOC_Set_UI_Message(int32_t type, int32_t direction, int32_t owns, int32_t length, void* payload,
                                SOC_Message_Callback callback) {
  return build(type, direction, owns, length, payload, callback);
}

SOC_Message* SOC_Set_Process_Message(int32_t type, int32_t direction, int32_t owns, int32_t length, void* payload,
                                     SOC_Message_Callback callback) {
  return build(type, direction, owns, length, payload, callback);
}
