// The accessors hand every access to the board, which translates the mapped address back to
// its physical one and runs the register window's model.
#include "sys/sys_reg.h"

#include "board/board_mem.h"

uint32_t sys_readl(const volatile void* addr) { return board_reg_read(addr); }

void sys_writel(uint32_t value, volatile void* addr) { board_reg_write(addr, value); }
