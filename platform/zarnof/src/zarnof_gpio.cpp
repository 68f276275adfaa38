// GPIO ports: the output register words live in the board's chip state, so every process of
// the device (and a test) sees the same lines.
#include <atomic>

#include "board/board_chip.h"
#include "zarnof/zarnof_chip.h"

namespace {

std::atomic<board_chip_state*> g_gpio_chip{nullptr};

}  // namespace

int gpio_init() {
  board_chip_state* chip = board_chip();
  g_gpio_chip.store(chip);
  return chip ? 0 : -1;
}

uint32_t* gpio_get_port(int port) {
  board_chip_state* chip = g_gpio_chip.load();
  if (!chip || port < BOARD_GPIO_FIRST_PORT || port >= BOARD_GPIO_FIRST_PORT + BOARD_GPIO_PORTS) return nullptr;
  return &chip->gpio[port - BOARD_GPIO_FIRST_PORT];
}

void gpio_deinit() { g_gpio_chip.store(nullptr); }
