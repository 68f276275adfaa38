// The clock-control device's interface ("/dev/soc-ioctl-ckc"): raw request numbers and the
// 264-byte request record, shared by the driver and the board's model.
#pragma once

#include <cstddef>
#include <cstdint>

enum : unsigned long {
  CKC_IOCTL_SET_PERI = 0xF702,  // peripheral gate: peri_id, enable
  CKC_IOCTL_GET_PERI = 0xF703,  // peri_id -> gate_state (non-zero: enabled)
  CKC_IOCTL_GET_CPU = 0xF707,   // -> cur_cpu
  CKC_IOCTL_GET_MBUS = 0xF708,  // -> cur_mbus
  CKC_IOCTL_GET_PBUS = 0xF70C,  // pbus_id -> cur_pbus
  CKC_IOCTL_SET_CPU = 0xF70F,   // cpu_freq
  CKC_IOCTL_SET_MBUS = 0xF710,  // mbus_freq
  CKC_IOCTL_SET_PBUS = 0xF711,  // pbus_id, pbus_freq, enable
  CKC_IOCTL_SET_DDI = 0xF713,   // ddi_id, enable (the gate value)
  CKC_IOCTL_GET_DDI = 0xF714,   // ddi_id -> gate_state (zero: enabled)
  CKC_IOCTL_SET_ETC = 0xF715,   // etc_sel
};

// Frequencies in units of 100 Hz. No pointers: the same on every ABI.
struct ckc_ioctl_record {
  int32_t rsv0;
  int32_t peri_id;
  int32_t rsv1[9];
  int32_t cpu_freq;
  int32_t mbus_freq;
  int32_t enable;
  int32_t rsv2[4];
  int32_t pbus_id;
  int32_t rsv3[2];
  int32_t pbus_freq;
  int32_t ddi_id;
  int32_t etc_sel;
  int32_t rsv4[4];
  int32_t cur_mbus;
  int32_t rsv5;
  int32_t cur_cpu;
  int32_t rsv6[31];
  int32_t gate_state;
  int32_t rsv7[2];
  int32_t cur_pbus;
};
static_assert(sizeof(ckc_ioctl_record) == 0x108);
static_assert(offsetof(ckc_ioctl_record, peri_id) == 4);
static_assert(offsetof(ckc_ioctl_record, cpu_freq) == 44);
static_assert(offsetof(ckc_ioctl_record, mbus_freq) == 48);
static_assert(offsetof(ckc_ioctl_record, enable) == 52);
static_assert(offsetof(ckc_ioctl_record, pbus_id) == 72);
static_assert(offsetof(ckc_ioctl_record, pbus_freq) == 84);
static_assert(offsetof(ckc_ioctl_record, ddi_id) == 88);
static_assert(offsetof(ckc_ioctl_record, etc_sel) == 92);
static_assert(offsetof(ckc_ioctl_record, cur_mbus) == 112);
static_assert(offsetof(ckc_ioctl_record, cur_cpu) == 120);
static_assert(offsetof(ckc_ioctl_record, gate_state) == 248);
static_assert(offsetof(ckc_ioctl_record, cur_pbus) == 260);
