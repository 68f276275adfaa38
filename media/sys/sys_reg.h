// Register accessors: every register read and write of the drivers goes through this pair
// (in the manner of readl/writel), so the block behind a mapped register window sees each
// start word and write-to-clear acknowledge in the order the driver issues them.
#pragma once

#include <cstdint>

uint32_t sys_readl(const volatile void* addr);
void sys_writel(uint32_t value, volatile void* addr);
