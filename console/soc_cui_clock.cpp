/*
 * Maps a clock command code to one of three clock setters through a constant table. The matching
 * row names the kind of clock, the bus number and the line to print; the item typed after -c is
 * range-checked for that kind before anything is set. No state is kept between calls.
 */
#include "soc_cui_clock.h"

#include <cstdio>
#include <iterator>

#include "soc_cui_display.h"
#include "soc_cui_input.h"
#include "soc_cui_words.h"
#include "sys/sys_ckc.h"

namespace {

enum class ClockKind { cpu, memory_bus, peripheral_bus };

struct ClockWord {
  int32_t code;
  ClockKind kind;
  int bus;  // peripheral bus number, 0 for the others
  const char* shown;
};

constexpr ClockWord conClockWords[] = {
    {SOC_CUI_CMD_CCLK, ClockKind::cpu, 0, "SOC_CUI_Set_CORECLOCK %d \n"},
    {SOC_CUI_CMD_MCLK, ClockKind::memory_bus, 0, "SOC_CUI_Set_MEMORYCLOCK %d \n"},
    {SOC_CUI_CMD_FGIO, ClockKind::peripheral_bus, 6, "SOC_CUI_Set_FGIOCLOCK %d \n"},
    {SOC_CUI_CMD_FVBUS, ClockKind::peripheral_bus, 2, "SOC_CUI_Set_FVBUSCLOCK %d \n"},
    {SOC_CUI_CMD_FCODEC, ClockKind::peripheral_bus, 3, "SOC_CUI_Set_FCODECCLOCK %d \n"},
    {SOC_CUI_CMD_FDDI, ClockKind::peripheral_bus, 4, "SOC_CUI_Set_FDDICLOCK %d \n"},
    {SOC_CUI_CMD_FSMU, ClockKind::peripheral_bus, 5, "SOC_CUI_Set_FSMUCLOCK %d \n"},
    {SOC_CUI_CMD_FGRP, ClockKind::peripheral_bus, 1, "SOC_CUI_Set_FGRPCLOCK %d \n"},
};

bool in_table(ClockKind kind, int32_t item) {
  switch (kind) {
    case ClockKind::cpu: return item >= 0 && item < static_cast<int32_t>(std::size(FcoreItemValue));
    case ClockKind::memory_bus: return item >= 0 && item < static_cast<int32_t>(std::size(FmbusItemValue));
    // Peripheral items count from 1, so the upper bound is inclusive. A line without -c parses as
    // item 0: refused here, but the first row for the CPU and memory clocks.
    case ClockKind::peripheral_bus: return item >= 1 && item <= static_cast<int32_t>(std::size(FbusItemValue));
  }
  return false;
}

}  // namespace

int SOC_CUI_Set_Clock(int32_t code, const char* line) {
  for (const ClockWord& word : conClockWords) {
    if (word.code != code) continue;
    int32_t item = 0;
    SOC_CUI_Parse_CLOCK(line, &item);
    if (!in_table(word.kind, item)) {
      SOC_CUI_Display_Invalid_Command();
      return 0;
    }
    // The row's text is the format itself and must keep exactly one %d.
    printf(word.shown, item);
    if (word.kind == ClockKind::cpu) {
      cpu_ckc_set(item);
    } else if (word.kind == ClockKind::memory_bus) {
      bus_ckc_set(item);
    } else {
      // The bus setter takes the item's address as an unsigned char, hence the local copy.
      unsigned char bus_item = static_cast<unsigned char>(item);
      fbus_ckc_set(&bus_item, word.bus);
    }
    return 1;
  }
  return -1;
}
