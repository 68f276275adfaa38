// The board's physical memory: "/dev/mem" is one sparse file in the device root whose file
// offset is the physical address. Every process maps it MAP_SHARED, so processes meet in it.
// Register windows inside it may be claimed by a block's model, which the register accessors
// run synchronously on every access.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of the sparse file: physical addresses are 32-bit.
inline constexpr uint64_t BOARD_MEM_SIZE = 1ull << 32;

// The physical layout (what "/proc/soc/..." describe and what may be mapped).
// Codec region: the pool of the video work, its last 4 MiB the scaler's work area.
inline constexpr uint32_t BOARD_VCODEC_BASE = 0x40000000u;
inline constexpr uint32_t BOARD_VCODEC_MIB = 128;
// Frame-buffer memory of the LCD controller's layers (handed out by the frame-buffer model).
inline constexpr uint32_t BOARD_FB_BASE = 0x38000000u;
inline constexpr uint32_t BOARD_FB_SIZE = 64u << 20;

// A new device root gets "/proc/soc/vcodec_addr" ("0x%x") and "/proc/soc/vcodec_size" ("%d",
// MiB) for the codec region above. Knob: rewrites them with the given texts, a null text removes
// that file. 0, or -1 with errno.
int board_mem_set_vcodec(const char* addr_text, const char* size_text);

// The knob mem.refused (board/board_knob.h, words "base+size" in hex): mappings of "/dev/mem"
// that touch [base, base + size) fail with EACCES while on (a block whose registers cannot be
// mapped). 0, or -1 with errno.
int board_mem_set_refused(uint32_t base, uint32_t size, bool on);

// A block's register window. Hooks run in the process that touches the register; reg is the
// register's word in shared memory (what every mapping of it shows). Without a read hook a read
// returns *reg; without a write hook a write stores the value.
struct board_reg_window {
  const char* name;
  uint32_t base;
  uint32_t size;
  uint32_t (*read)(uint32_t phys, volatile uint32_t* reg);
  void (*write)(uint32_t phys, uint32_t value, volatile uint32_t* reg);
};
void board_reg_window_register(const board_reg_window* window);
// One file per block model: BOARD_REG_WINDOW(scaler_window) registers it at start-up.
#define BOARD_REG_WINDOW(rec) \
  __attribute__((constructor)) static void board_reg_window_register_##rec() { board_reg_window_register(&(rec)); }

// The register accessors' board side: addr is a virtual address inside a mapping of "/dev/mem"
// (translated back to the physical one) or any other word (plain access).
uint32_t board_reg_read(const volatile void* addr);
void board_reg_write(volatile void* addr, uint32_t value);

// The physical address behind a virtual address of this process's "/dev/mem" mappings;
// false when addr lies in none.
bool board_mem_phys(const volatile void* addr, uint32_t* phys);
// A pointer to physical memory for the models (a process-wide mapping of the whole file);
// null when the root has no "/dev/mem" or the range passes 4 GiB.
void* board_mem_ptr(uint32_t phys, uint32_t size);

// Write trace: with BOARD_REG_TRACE_ENV set (in the environment of every process of the run),
// every register write appends "w <phys> <value>" (hex) to the root's "board/reg.trace".
inline constexpr const char* BOARD_REG_TRACE_ENV = "SOC_REG_TRACE";
struct board_reg_access {
  uint32_t phys;
  uint32_t value;
};
// Reads up to max entries of the trace; returns how many (0 without a trace).
size_t board_reg_trace_read(board_reg_access* out, size_t max);
