// The video console's start: the two start commands built from the program arguments, and the
// clock presets it sets before anything else.
#pragma once

#include <cstddef>

inline constexpr size_t SOC_START_COMMAND_MAX = 1024;  // line end and terminator included

struct SOC_Start_Commands {
  char first[SOC_START_COMMAND_MAX];   // empty when there is none
  char second[SOC_START_COMMAND_MAX];
};

// The arguments up to a lone "and" joined without separators, then those after it, each with a
// line end. 0, or -1 (both empty) when a command does not fit.
int SOC_Frame_Start_Commands(int argc, const char* const* argv, SOC_Start_Commands* out);

struct soc_ui_layer;
struct soc_cui_hotplug_hooks;

// What a console's entry runs.
struct SOC_Frame_Console {
  const soc_ui_layer* layer;  // its UI thread's layer
  void (*init)();             // its start (the frame flag set first)
  void (*step)();             // one process step of the main loop
  void (*end)();              // its end, after the loop
};
// The consoles' entry: the start commands, init, the UI thread, the main loop (timers, step,
// hot-plug events) until the exit command, end. 0, or 1 when a start command does not fit
// ("start commands too long", nothing started).
int SOC_Frame_Console_Main(int argc, const char* const* argv, const SOC_Frame_Console& console);
// The hot-plug handler bound with the console's exits, started, and the devices announced.
void SOC_Frame_Hotplug_Start(const soc_cui_hotplug_hooks* hooks);

// Peripheral buses 1-6 to items 4, 10, 10, 3, 24, 6; the unused peripheral clocks and display
// gates off; memory bus item 20, CPU item 22, the other group's clock 0 on.
void SOC_Init_Clock();
void SOC_DeInit_Clock();
