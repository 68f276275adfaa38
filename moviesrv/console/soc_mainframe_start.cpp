/*
 * Carries a console from its arguments to its end and holds the clock and hot-plug start steps
 * that a console's init can call. The start commands are built before anything is started, so a
 * failure there can return with nothing to undo. After that the order is frame, console init, UI
 * thread, main loop, console end.
 */
#include "soc_mainframe_start.h"

#include <cstdio>
#include <cstring>

#include "soc_cui_hotplug.h"
#include "soc_mainframe.h"
#include "soc_ui.h"

#include "sys/sys_ckc.h"

namespace {

constexpr unsigned char conBusItems[6] = {4, 10, 10, 3, 24, 6};  // buses 1 to 6
constexpr int conPeripheralsOff[] = {0,  1,  2,  4,  5,  6,  9,  10, 12, 13, 14, 15, 16,
                                     17, 18, 19, 20, 21, 22, 25, 26, 28, 29, 30, 32, 33};
constexpr int conDisplayGatesOff[] = {0, 1, 2, 5, 6, 8};
constexpr int conMemoryItem = 20, conCpuItem = 22;

// Appends the arguments [from, to) and a line end to out; false when they do not fit.
bool join(const char* const* argv, int from, int to, char* out) {
  size_t length = 0;
  for (int i = from; i < to; ++i) {
    const size_t n = strlen(argv[i]);
    // Text of 1022 characters still fits, since 1022 + 2 = 1024.
    if (length + n + 2 > SOC_START_COMMAND_MAX) return false;  // room for "\n" and the terminator
    memcpy(out + length, argv[i], n);
    length += n;
  }
  out[length++] = '\n';
  out[length] = '\0';
  return true;
}

}  // namespace

int SOC_Frame_Start_Commands(int argc, const char* const* argv, SOC_Start_Commands* out) {
  out->first[0] = out->second[0] = '\0';
  if (argc <= 0) return 0;
  int split = argc;
  for (int i = 0; i < argc; ++i) {
    // Only the first "and" splits; later ones are joined into the second command as text.
    if (strcmp(argv[i], "and") == 0) {
      split = i;
      break;
    }
  }
  bool ok = join(argv, 0, split, out->first);
  // Skips the "and" itself. When it is the last argument, the second command is just a line end.
  if (ok && split < argc) ok = join(argv, split + 1, argc, out->second);
  if (!ok) out->first[0] = out->second[0] = '\0';
  return ok ? 0 : -1;
}

int SOC_Frame_Console_Main(int argc, const char* const* argv, const SOC_Frame_Console& console) {
  SOC_Start_Commands start{};
  if (SOC_Frame_Start_Commands(argc, argv, &start) != 0) {
    printf("start commands too long\n");
    return 1;
  }
  SOC_Init_Frame();
  console.init();
  // A failed UI thread asks for the exit instead of returning, so control still reaches
  // console.end and what init set up is taken down.
  if (SOC_UI_Create(console.layer, start.first, start.second) != 1) SOC_Exit_Frame();
  SOC_Frame_Loop(console.step, soc_hotplug_interrupt_event_process);
  console.end();
  return 0;
}

void SOC_Frame_Hotplug_Start(const soc_cui_hotplug_hooks* hooks) {
  // The hooks are bound before the handler is started and triggered, so they are in place for the
  // first event.
  soc_cui_hotplug_bind(hooks);
  soc_hotplug_interrupt_process_init();
  soc_hotplug_device_init();
  soc_hotplug_interrupt_execute_trigger();
}

void SOC_Init_Clock() {
  for (int bus = 1; bus <= 6; ++bus) {
    // fbus_ckc_set takes a pointer to non-const, hence the local copy of the table entry.
    unsigned char item = conBusItems[bus - 1];
    fbus_ckc_set(&item, bus);
  }
  for (int clock : conPeripheralsOff) peri_ckc_off(clock);
  for (int gate : conDisplayGatesOff) ddi_ckc_set(gate, 0);
  bus_ckc_set(conMemoryItem);
  cpu_ckc_set(conCpuItem);
  etc_ckc_on(0);
}

void SOC_DeInit_Clock() {}
