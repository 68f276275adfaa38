// The chip services of the platform that need no user session: the CPU clock reading, the
// core voltage, the GPIO ports and the digital volume attenuator.
#pragma once

#include <cstdint>

// The current frequency of clock 0 (the CPU) in units of 100 Hz; 0 when it cannot be read.
int zar_cur_ckc_get_freq(int clock);
// Sets the core voltage preset (0 to 2); 1 on success, 0 for another level.
int SetChipCoreVoltageLevel(int level);

// Ports are numbered by their letter: 'A' (65) to 'H' (72); the LCD power is bit 24 of 'E' (69).
int gpio_init();
// The port's 32-bit output register word, read and written in place; null before gpio_init
// and for a port the chip does not have.
uint32_t* gpio_get_port(int port);
void gpio_deinit();

// The digital volume attenuator: level 0 (none) to 10, or 16 (mute), set between init and
// deinit. Each returns 0 on success, -1 otherwise.
inline constexpr int DAVC_LEVEL_MUTE = 16;
int davc_init();
int davc_set(int level);
int davc_deinit();
