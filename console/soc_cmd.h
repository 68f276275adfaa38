// The command context the console's two threads share: the module opcode, the two queues and
// the semaphore a synchronous command waits on.
#pragma once

#include <cstdint>

#include "omx/omx_tsem.h"
#include "soc_message.h"

struct Soc_Cmd {
  int32_t opcode;
  SOC_Message_Queue* ui_queue;
  SOC_Message_Queue* process_queue;
  tsem_t* semaphore;  // start count 0; the UI thread is its one waiter
};

enum : int32_t {
  SOC_OPCODE_AUDIO_DEC = 1,
  SOC_OPCODE_AUDIO_ENC = 2,
  SOC_OPCODE_VIDEO_DEC = 3,
  SOC_OPCODE_PHOTO_DEC = 4,
  SOC_OPCODE_ISDBT_DEC = 5,
  SOC_OPCODE_DVBT_DEC = 6,
  SOC_OPCODE_TDMB_DEC = 7,
  SOC_OPCODE_DVD_DEC = 8,
  SOC_OPCODE_CAMERA_APP = 10,
};

// 0, or -1 without memory for the semaphore.
int SOC_Init_CMD();
void SOC_Deinit_CMD();
Soc_Cmd* SOC_Get_CMD();

// Each setter makes its module current and returns its opcode (the argument is ignored).
int SOC_Set_Audio_Dec_Opcode(int unused);
int SOC_Set_Audio_Enc_Opcode(int unused);
int SOC_Set_Video_Dec_Opcode(int unused);
int SOC_Set_Photo_Dec_Opcode(int unused);
int SOC_Set_Isdbt_Dec_Opcode(int unused);
int SOC_Set_Dvbt_Dec_Opcode(int unused);
int SOC_Set_Tdmb_Dec_Opcode(int unused);
int SOC_Set_DVD_Dec_Opcode(int unused);
int SOC_Set_Camera_App_Opcode(int unused);
int SOC_Get_Opcode();

int SOC_Get_UI_Message_Count();
int SOC_Get_Process_Message_Count();
SOC_Message* SOC_Get_UI_Message();
SOC_Message* SOC_Get_Process_Message();

// A message of the current module with the given fields (null without memory); the caller
// picks the queue.
SOC_Message* SOC_Set_UI_Message(int32_t type, int32_t direction, int32_t owns, int32_t length, void* payload,
                                SOC_Message_Callback callback);
SOC_Message* SOC_Set_Process_Message(int32_t type, int32_t direction, int32_t owns, int32_t length, void* payload,
                                     SOC_Message_Callback callback);
