// Display-order bookkeeping of a hardware decoder's pictures: the record that came with each
// decoded frame-buffer index is handed back when that index is displayed, with its time stamp
// corrected for the container (input order), RealVideo or MPEG-2.
#pragma once

#include <cstdint>

inline constexpr int CDK_DISP_SLOTS = 32;

struct cdk_pic_record_t {
  int32_t pic_type;
  int32_t timestamp;      // ms
  int32_t temporal_ref;   // RealVideo TR; on hand-back the RealVideo display time
  int32_t pic_structure;  // 3 = frame or field pair
  int32_t mpeg2_flag;
  int32_t mpeg2_fields;   // duration in fields
  int32_t extra;
};
static_assert(sizeof(cdk_pic_record_t) == 28);

struct cdk_disp_ctrl_t {
  int32_t index;  // frame-buffer index to push or pop
  int32_t codec;
  int32_t ring_mode;
};
static_assert(sizeof(cdk_disp_ctrl_t) == 12);

struct cdk_disp_table_t {
  int32_t ring_mode;  // 1: time stamps handed out in input order (MP4, AVI, FLV)
  int32_t codec;
  int32_t count;
  int32_t index[CDK_DISP_SLOTS];  // -1 = free
  cdk_pic_record_t* record[CDK_DISP_SLOTS];
  int32_t ring_write;
  int32_t ring_read;
  int32_t ring[CDK_DISP_SLOTS];
};

enum cdk_disp_op_t : int { CDK_DISP_INIT = 0, CDK_DISP_PUSH = 1, CDK_DISP_POP = 2, CDK_DISP_RESET = 3 };

// op INIT and RESET: pic is the caller's store of CDK_DISP_SLOTS records; PUSH: the record
// to store; POP: a cdk_pic_record_t* cell that receives the record to show (null when none).
int disp_pic_info(int op, cdk_disp_table_t* table, void* pic, const cdk_disp_ctrl_t* ctrl);
// frame_rate in frames per 1000 s.
void SOC_CDK_InitMpeg2PTSCtrl(int frame_rate);
// 1 I, 2 P, 3 B, 4 packed B (MPEG-4), 0 other.
int get_frame_type_for_frame_skipping(int codec, int pic_type, int pic_structure);
